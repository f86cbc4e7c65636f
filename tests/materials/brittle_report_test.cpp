// The report rules of the pressure-dependent, brittle and reactive models and
// the fluid: derived constants and defaults written back into the parameter
// block, the consistency checks of the concrete and the ceramic, and the
// parameters the updates divide by, refused with the field named.
#include "materials/brittle_material_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/mat_lee_tarver.h"
#include "materials/material_report_fixture.h"

namespace brittle_report_test {

// Each test hands a short deck to run() or failing_run(), then compares the parameter block, the
// printed report or the error text with values worked out by hand. The first index of parameter()
// counts the materials in deck order from 1, whatever their ids, and the second is the slot in the
// block. Slot 7 holds the first field of a command's third line and slot 15 the first field of its
// fourth. A test that needs another deck calls TearDown() and SetUp() in between, so that no two
// decks share a run.
class BrittleReportTest : public MaterialReportTest {};

TEST_F(BrittleReportTest, ConcreteDerivesItsElasticConstantsAndStrengthLine) {
  // G 12e9, K_0 14e9, p_0 30e6, f_t 4e6, f_c 40e6; xi and r_p left 0.
  run("*MAT_CONCRETE\n7, 2300, 12e9, 0, 0, 0, 0, 0\n"
      "14e9, 30e9, 30e6, 500e6, 0.05, 1.6, 4e6, 40e6\n0, 0, 0.001, 0.01, 0, 0, 0, 0\n0\n");
  // The constants follow from G and K: nu = (3K - 2G) / (6K + 2G) = 18/108 and E = 2G(1 + nu) =
  // 28e9. The slope is eta = 3 (f_c/2 - f_t) / (f_c + f_t) = 3 * 16/44, about 1.09.
  const double nu = 18.0 / 108.0, e = 24e9 * (1.0 + nu), eta = 3.0 * 16.0 / 44.0;
  EXPECT_NEAR(parameter(1, 3), nu, 1e-15);
  EXPECT_NEAR(parameter(1, 2), e, 1e-3);
  EXPECT_NEAR(parameter(1, 43), 12e9, 1e-3);
  EXPECT_NEAR(parameter(1, 44), 14e9, 1e-3);
  EXPECT_DOUBLE_EQ(parameter(1, 12), 2.0);          // n rounded
  EXPECT_NEAR(parameter(1, 21), 40.0 / 60.0, 1e-15);  // xi = f_c / 2 p_0
  EXPECT_DOUBLE_EQ(parameter(1, 16), 1.0);          // r_p
  EXPECT_NEAR(parameter(1, 32), eta, 1e-15);
  // With eta = 48/44 the divisor is 96e6, so the expected value is -5e6.
  EXPECT_NEAR(parameter(1, 31), -3.0 * 4e6 * 40e6 / (44e6 * 2.0 * eta), 1e-6);
  EXPECT_DOUBLE_EQ(parameter(1, 81), 3.0);
  EXPECT_DOUBLE_EQ(parameter(1, 80), 0.0);  // no K_c: no brittle damage attached
  const std::string report = read_file("kestova.info");
  // The search includes the padding between name and value, so a change of the report's column
  // width fails here as well.
  EXPECT_NE(report.find("  Type                        concrete\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  r_p "), std::string::npos);
}

TEST_F(BrittleReportTest, ConcreteChecksStopBothTypesUnderTheConcreteCommand) {
  struct Case {
    const char* keyword;
    const char* strengths;  // p_0 ... f_c on line 2 from p_0
    const char* message;
  };
  // In the first two cases p_0 is 10e6 against f_c/2 = 20e6. In the third p_0 is large enough, but
  // f_t = 30e6 exceeds f_c/2, which would turn the slope eta negative.
  const Case cases[] = {
      {"CONCRETE", "10e6, 500e6, 0.05, 0, 4e6, 40e6", "p0 must be equal to or larger than fc/2"},
      {"CONCRETE_2018", "10e6, 500e6, 0.05, 0, 4e6, 40e6", "p0 must be equal to or larger than fc/2"},
      {"CONCRETE", "30e6, 500e6, 0.05, 0, 30e6, 40e6", "Invalid relationship between ft and fc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    // GoogleTest has already called SetUp() before the body starts, so each pass first tears that
    // state down. The state set up last is left for the framework to tear down.
    TearDown();
    SetUp();
    const std::string errors = failing_run(std::string("*MAT_") + c.keyword +
                                           "\n7, 2300, 12e9, 0, 0, 0, 0, 0\n14e9, 30e9, " +
                                           c.strengths + "\n");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_NE(errors.find("#E#MAT_CONCRETE#deck.k#3,3#"), std::string::npos) << errors;
  }
  // f_c = 2.1 p_0 passes.
  TearDown();
  SetUp();
  run("*MAT_CONCRETE\n7, 2300, 12e9, 0, 0, 0, 0, 0\n14e9, 30e9, 20e6, 500e6, 0.05, 0, 4e6, 42e6\n"
      "0, 0, 0.001, 0.01\n");
  // The same slope with f_c/2 = 21e6 and f_t = 4e6 gives 3 * (21 - 4) / (42 + 4). It shows that
  // the run went on to derive its constants.
  EXPECT_NEAR(parameter(1, 32), 3.0 * 17.0 / 46.0, 1e-15);
}

// Parameters an update divides by (or that lie outside their range) stop the
// run at the report, which names the field.
TEST_F(BrittleReportTest, ParametersTheModelsDivideByAreRefused) {
  struct Case {
    const char* what;
    std::string deck;
    const char* position;  // file line and field of the refused parameter
  };
  const std::string hjc_1 = "*MAT_HJC_CONCRETE\n3, 2440, 14.86e9, 0, 0, 0, 0, 0\n";
  // Each case spoils one parameter. Some are plain zeros, others only vanish in a difference: ul =
  // uc empties the divisor of (pl - pc) / (ul - uc), and K1 = 16e9 equals pc/uc = 16e6 / 0.001.
  // Where two fields are involved, the position fixes which of them is blamed.
  const std::vector<Case> cases = {
      {"type 21 uc = 0", hjc_1 + "0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1, 0.01\n"
                                 "7, 16e6, 0, 800e6, 0.1, 0.04, 1, 85e9\n",
       "#4,3#"},
      {"type 21 ul = uc", hjc_1 + "0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1, 0.01\n"
                                  "7, 16e6, 0.001, 800e6, 0.001, 0.04, 1, 85e9\n",
       "#4,5#"},
      {"type 21 fc = 0", hjc_1 + "0.79, 1.6, 0.61, 0.007, 0, 4e6, 1, 0.01\n"
                                 "7, 16e6, 0.001, 800e6, 0.1, 0.04, 1, 85e9\n",
       "#3,5#"},
      {"type 21 T = 0", hjc_1 + "0.79, 1.6, 0.61, 0.007, 48e6, 0, 1, 0.01\n"
                                "7, 16e6, 0.001, 800e6, 0.1, 0.04, 1, 85e9\n",
       "#3,6#"},
      {"type 21 K1 = pc/uc", hjc_1 + "0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1, 0.01\n"
                                     "7, 16e6, 0.001, 800e6, 0.1, 0.04, 1, 16e9\n",
       "#4,8#"},
      {"type 20 hel = 0", "*MAT_JH_CERAMIC\n3, 3700, 90e9, 0, 0, 0, 0, 0\n"
                          "0.93, 0.31, 0, 0.6, 0.6, 1, 0.2e9, 0\n0, 0, 1, 0.005, 1, 130e9\n",
       "#4,1#"},
      {"type 31 eps_fail = 0", "*MAT_CERAMIC\n3, 3800, 150e9, 0, 0, 0, 0, 0\n"
                               "2e9, 1, 0.2e9, 1, 0, 0.3e9, 0, 1\n200e9\n",
       "#3,5#"},
      {"type 49 kappa = 0", "*MAT_MCC\n3, 1900, 0.3, 0, 0, 0, 0, 0\n1.2, 0.2, 0, 1, 1e6, 2e5\n",
       "#3,3#"},
      {"type 49 lambda = kappa", "*MAT_MCC\n3, 1900, 0.3, 0, 0, 0, 0, 0\n1.2, 0.05, 0.05, 1, 1e6, 2e5\n",
       "#3,2#"},
      {"type 49 K_min = 0", "*MAT_MCC\n3, 1900, 0.3, 0, 0, 0, 0, 0\n1.2, 0.2, 0.05, 1, 0, 2e5\n",
       "#3,5#"},
      {"type 42 D above 1", "*MAT_HOEK_BROWN\n3, 2600, 30e9, 0.25, 0, 0, 0, 0\n100e6, 10, 60, 1.5\n",
       "#3,4#"},
      {"type 47 sig_c = 0", "*MAT_GLASS\n3, 2500, 70e9, 0.22, 0, 0, 0, 0\n0, 0, 0, 0.75e6, 0, 1\n",
       "#3,3#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string errors = failing_run(c.deck);
    EXPECT_NE(errors.find("Invalid material parameter"), std::string::npos) << errors;
    // The message is the same for every case, so only the position shows that the intended
    // parameter was the one refused.
    EXPECT_NE(errors.find(c.position), std::string::npos) << errors;
  }
}

TEST_F(BrittleReportTest, CeramicElasticLimitPressureIsComputedOrChecked) {
  const std::string head = "*MAT_JH_CERAMIC\n3, 3700, 90.16e9, 0, 0, 0, 0, 0\n"
                           "0.93, 0.31, 0, 0.6, 0.6, 0, 0.2e9, 0\n2.79e9, ";
  run(head + "0, 1, 0.005, 1, 130.95e9\n");
  const double phel = parameter(1, 16);
  EXPECT_NEAR(phel, 1.46e9, 0.02e9);
  // Under uniaxial strain the axial stress is the pressure plus two thirds of the equivalent
  // stress. The latter is therefore 1.5 (HEL - phel), about 2e9 here.
  EXPECT_NEAR(parameter(1, 25), 1.5 * (2.79e9 - phel), 1.0);
  EXPECT_DOUBLE_EQ(parameter(1, 12), 1.0);  // eps0
  TearDown();
  SetUp();
  run(head + "1.5e9, 1, 0.005, 1, 130.95e9\n");  // within 5 %
  // A given phel inside the tolerance is kept as entered and not replaced by the computed 1.46e9.
  EXPECT_DOUBLE_EQ(parameter(1, 16), 1.5e9);
  TearDown();
  SetUp();
  // 1.8e9 lies more than 20 % above the computed pressure, so the run has to stop.
  const std::string errors = failing_run(head + "1.8e9, 1, 0.005, 1, 130.95e9\n");
  EXPECT_NE(errors.find("phel is inconsistent with HEL"), std::string::npos) << errors;
}

TEST_F(BrittleReportTest, FluidCeramicAndExplosiveCompleteTheirBlocks) {
  // The deck ids are 1, 3 and 4, but the blocks are read as materials 1, 2 and 3.
  run("*MAT_FLUID\n1, 1000, 2.2e9, 1e-3, 0, 0, 0, 0\n50\n"
      "*MAT_CERAMIC\n3, 3800, 150e9, 0, 0, 0, 0, 0\n2e9, 1, 0.2e9, 1, 0.02, 0, 0, 1\n200e9\n"
      "*MAT_LEE_TARVER\n4, 1842, 3.54e9, 0, 0, 0, 0, 0\n0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, "
      "1.13, 0.8938\n8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9\n");
  // Fluid: cut-off -1e20, G = artificial shear stiffness, K = bulk modulus.
  EXPECT_DOUBLE_EQ(parameter(1, 4), -1e20);
  EXPECT_DOUBLE_EQ(parameter(1, 43), 50.0);
  EXPECT_DOUBLE_EQ(parameter(1, 44), 2.2e9);
  // Ceramic: defaults and the spall damage.
  EXPECT_DOUBLE_EQ(parameter(2, 12), 1e9);
  // Slot 19 is the fifth field of the ceramic's fourth line, which the deck leaves out, so a
  // missing field gets its default just as a zero does.
  EXPECT_DOUBLE_EQ(parameter(2, 19), 1e20);
  EXPECT_DOUBLE_EQ(parameter(2, 80), 8.0);
  EXPECT_DOUBLE_EQ(parameter(2, 84), 0.0);
  EXPECT_NEAR(parameter(2, 44), 200e9, 1.0);
  // Explosive: K from the unreacted equation of state at V = 1, E and nu.
  const double eur0 = -(7.781e13 * std::exp(-11.3) - 5.031e9 * std::exp(-1.13)) / 0.8938;
  // eur0, about 7.4e8, is the energy at which the two exponential terms and 0.8938 * eur0 cancel
  // at V = 1. The expected K comes from the model's own function, so this checks the arguments the
  // report passes and not the function itself.
  const double k = lee_tarver_jwl_pressure(7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 1.0, eur0, 0.0);
  EXPECT_NEAR(parameter(3, 44), k, 1e-6 * k);
  EXPECT_NEAR(parameter(3, 43), 3.54e9, 1.0);
  const double nu = (3.0 * k - 2.0 * 3.54e9) / (6.0 * k + 2.0 * 3.54e9);
  EXPECT_NEAR(parameter(3, 3), nu, 1e-12);
  EXPECT_NEAR(parameter(3, 2), 2.0 * 3.54e9 * (1.0 + nu), 1.0);
  // Besides its own block, the explosive has to set this global flag.
  EXPECT_EQ(reactive_material_present, 1);
}

// The glass fractures by node splitting: its report attaches the brittle
// damage (type 8, failure type 5: node splitting) with K_c, t_c and a_c.
TEST_F(BrittleReportTest, GlassAttachesItsBrittleDamageForNodeSplitting) {
  run("*MAT_GLASS\n2, 2500, 70e9, 0.22, 0, 0, 0, 0\n0, 0, 50e6, 0.75e6, 1e-6, 2\n");
  EXPECT_DOUBLE_EQ(parameter(1, 80), 8.0);
  EXPECT_DOUBLE_EQ(parameter(1, 81), 5.0);
  // K_c, t_c and a_c are entered in slots 10 to 12 and must appear again in slots 83 to 85, next
  // to the damage and failure types.
  EXPECT_DOUBLE_EQ(parameter(1, 83), 0.75e6);
  EXPECT_DOUBLE_EQ(parameter(1, 84), 1e-6);
  EXPECT_DOUBLE_EQ(parameter(1, 85), 2.0);
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find("  sig_c                       5.0000E+07\n"), std::string::npos) << report;
}

TEST_F(BrittleReportTest, SuspiciousCrushModulusGoesToTheAttentionFile) {
  // K1 is 8e9 while pc/uc is 16e9. Unlike the equal values refused above, this only draws a
  // warning and the run completes, so the defaults can be checked too.
  run("*MAT_HJC_CONCRETE\n3, 2440, 3e9, 0, 0, 0, 0, 0\n"
      "0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 0, 0.01\n7, 16e6, 0.001, 800e6, 0.1, 0, 0, 8e9\n");
  const std::string attention = read_file("kestova.att");
  EXPECT_NE(attention.find("Suspicious material parameters in *MAT_JHC_CONCRETE with material id"),
            std::string::npos)
      << attention;
  EXPECT_EQ(warning_flags[9], 1);
  EXPECT_DOUBLE_EQ(parameter(1, 20), 1e20);  // D1 with D1 = D2 = 0
  EXPECT_DOUBLE_EQ(parameter(1, 13), 1.0);   // eps0
  // The slope between the crush and the compaction point is 784e6 / 0.099, about 7.92e9.
  EXPECT_NEAR(parameter(1, 27), (800e6 - 16e6) / (0.1 - 0.001), 1e-3);
}

TEST_F(BrittleReportTest, GranularCurvesBecomeRecordsAndAMissingOneStops) {
  // The ids 11 and 12 stand first and second in this list, so the block must hold 1 and 2 in their
  // place, while an id of 0 stays 0.
  curves_ = {{11, {{0.0, 0.0}, {0.1, 1e8}}}, {12, {{0.0, 1e5}, {1e9, 5e8}}}};
  run("*MAT_GRANULAR\n3, 1800, 10e9, 0.3, 0, 0, 0, 0\n11, 12, 0, 0, 0.01\n");
  EXPECT_DOUBLE_EQ(parameter(1, 7), 1.0);
  EXPECT_DOUBLE_EQ(parameter(1, 8), 2.0);
  EXPECT_DOUBLE_EQ(parameter(1, 9), 0.0);
  // The printed report still shows the ids of the deck, not the record numbers that replaced them
  // in the block.
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find("  lcid1                       11\n  lcid2                       12\n"), std::string::npos)
      << report;
  TearDown();
  SetUp();
  // No curve 99 is defined, so the lookup must stop the run instead of storing a record.
  const std::string errors = failing_run("*MAT_GRANULAR_CAP\n3, 1800, 10e9, 0.3, 0, 0, 0, 0\n99\n");
  EXPECT_NE(errors.find("Invalid curve/function ID"), std::string::npos) << errors;
}

}  // namespace brittle_report_test
