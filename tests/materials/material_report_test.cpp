// The material table set-up and report from small decks read by deck pass 2:
// the "[ MATERIAL PROPERTIES ]" lines, the ordering by user ID, the input
// errors and the plausibility warnings, and the rules that complete the
// parameter blocks.
#include "materials/material_report.h"

#include <gtest/gtest.h>

#include <string>

#include "materials/material_report_fixture.h"
#include "model/run_controls.h"

namespace material_report_test {

// The elastic card is read first but has ID 3, so the steel with ID 1 becomes material 1 and heads
// the report. The parameter checks at the end therefore look at the steel although its card comes
// second.
TEST_F(MaterialReportTest, ElasticAndMetalEntriesAsGolden) {
  // Curves must be set before run(), which turns them into records after the deck is parsed and
  // before the report resolves the IDs.
  curves_ = {{9, {{0.0, 200e6}, {1.0, 600e6}}}};
  run("*MAT_ELASTIC\n\"rubber-ish\"\n3, 1000, 2.0e9, 0.3, 0, 0, 0, 0\n0.1, 0.2, 0, 0, 0, -5.0\n"
      "*MAT_METAL\n\"steel\"\n1, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n9, 0.5, 0.4\n");
  // The complete report is pinned, so a changed label, column, number format or blank line fails
  // here. The metal lines after tresca belong to fields its card does not give and show their
  // defaults, such as 1.0 for eps0 and 1.0000E+20 for Tm.
  const std::string expected =
      "[ MATERIAL PROPERTIES ]\n"
      "\n"
      "  MATERIAL ID                 1\n"
      "  TITLE                       steel\n"
      "  Type                        metal\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.1000E+11\n"
      "  Poisson's ratio             0.3\n"
      "  lcid                        9\n"
      "  xi                          0.5\n"
      "  tresca                      0\n"
      "  C                           0.0\n"
      "  eps0                        1.0\n"
      "  m                           0.0\n"
      "  T0                          0.0\n"
      "  Tm                          1.0000E+20\n"
      "  s0                          1.0000E+20\n"
      "  s1                          0.0\n"
      "  Thermal softening limit     0.0\n"
      "  Plastic strain limit        1.0000E+20\n"
      "\n"
      "  MATERIAL ID                 3\n"
      "  TITLE                       rubber-ish\n"
      "  Type                        elastic\n"
      "  Density                     1000.0\n"
      "  Young's modulus             2.0000E+09\n"
      "  Poisson's ratio             0.3\n"
      "  a                           0.1\n"
      "  b                           0.2\n"
      "  c                           0.0\n"
      "  cdec                        0.0\n"
      "  pc                         -5.0\n"  // the minus sign takes the last label column
      "\n";
  // run() closes the report files before it returns, so the buffered text is on disk when it is
  // read back.
  EXPECT_EQ(read_file("kestova.info"), expected);
  // The report prints the user ID 9, while slot 7 holds 1, the position of the only curve record.
  EXPECT_EQ(parameter(1, 7), 1.0) << "the curve ID became its record index";
  // Shear modulus E / (2 (1 + nu)): with nu = 0.3 the divisor is 2.6, giving about 8.08e10.
  EXPECT_DOUBLE_EQ(parameter(1, 43), 2.1e11 / 2.6);
  // Bulk modulus E / (3 (1 - 2 nu)): with nu = 0.3 the divisor is 1.2, giving 1.75e11.
  EXPECT_DOUBLE_EQ(parameter(1, 44), 2.1e11 / 1.2);
}

// The cards come as 7, 2, 5, neither ascending nor descending, so that neither keeping nor
// reversing the deck order could pass.
TEST_F(MaterialReportTest, MaterialsAreStoredInAscendingOrderOfTheirIDs) {
  run("*MAT_ELASTIC\n7, 1000, 1e9, 0.3, 0, 0, 0, 0\n"
      "*MAT_ELASTIC\n2, 1000, 1e9, 0.3, 0, 0, 0, 0\n"
      "*MAT_ELASTIC\n5, 1000, 1e9, 0.3, 0, 0, 0, 0\n");
  // Index 0 from the segment's start is material 1; the entry holds the user ID belonging to that
  // internal number.
  EXPECT_EQ(ia[ip_mat_i2u], 2);
  EXPECT_EQ(ia[ip_mat_i2u + 1], 5);
  EXPECT_EQ(ia[ip_mat_i2u + 2], 7);
  // The long gap in the search text ties the digit to the ID's value column, so digits elsewhere
  // in the report do not match.
  const std::string report = read_file("kestova.info");
  EXPECT_LT(report.find("ID                 2"), report.find("ID                 5"));
  EXPECT_LT(report.find("ID                 5"), report.find("ID                 7"));
}

// Each deck is run through failing_run(), which parses it in this process and runs the report in a
// death-test child that must exit with code 1. The message is then looked up in the error file the
// child leaves behind.
TEST_F(MaterialReportTest, InputErrorsStopTheRun) {
  struct Case {
    std::string deck;
    std::string message;
    const char* why;
  };
  // Poisson's ratio 0.5 must be refused because the bulk modulus divides by 1 - 2 nu, which is
  // then zero. In the heat capacity case the sixth field of the Johnson-Cook card names thermal
  // property 4, whose 450 contradicts the 460 on the material's last card.
  const std::vector<Case> cases = {
      {"*MAT_ELASTIC\n5, 1000, 1e9, 0.3, 0, 0, 0, 0\n*MAT_ELASTIC\n5, 1000, 1e9, 0.3, 0, 0, 0, 0\n",
       "Multiply defined material ID", "a second ID 5"},
      {"*MAT_ELASTIC\n5, 1000, 1e9, 0.5, 0, 0, 0, 0\n", "Invalid Poisson's ratio",
       "nu = 0.5 exactly"},
      {"*PROP_THERMAL\n\"th\"\n4, 1e-5, 450, 0, 0, 293, 0, 1\n"
       "*MAT_JC\n5, 7850, 2.1e11, 0.3, 0, 4, 0, 0\n3e8, 0, 1, 0, 0, 0, 1000, 0\n460, 0.9\n",
       "Different heat capacities", "Cp 460 against 450 of the thermal property"},
      {"*MAT_REBAR\n5, 100, 1e7, 0.1, 0, 0, 0, 0\n", "", "a type this build lacks"},
  };
  for (const Case& c : cases) {
    // The test framework has already called SetUp() once and will call TearDown() once more after
    // the body, so each pass tears down first and then sets up, which keeps the calls paired.
    TearDown();
    SetUp();
    const std::string errors = failing_run(c.deck);
    // An empty message means that only the exit code is checked, which failing_run() has done
    // already.
    if (!c.message.empty()) {
      EXPECT_NE(errors.find(c.message), std::string::npos) << c.why << "\n" << errors;
    }
  }
}

// The powder grains' material switches powder burn on and holds its
// burn-rate curve as a curve record.
TEST_F(MaterialReportTest, PowderBurnSwitchesPowderBurnOn) {
  curves_ = {{7, {{0.0, 10.0}, {1.0, 10.0}}}};
  // This fixture's SetUp() and TearDown() leave the flag alone, so it is cleared here to make sure
  // a 1 comes from this run, and again at the end so that later tests do not inherit it.
  powder_burn_active = 0;
  run("*MAT_POWDER_BURN\n5, 1600, 0, 0, 0, 0, 0, 0\n718, 1.25, 4e6, 1, 7, 300, 0\n");
  EXPECT_EQ(powder_burn_active, 1);
  EXPECT_EQ(parameter(1, 11), 1.0) << "the first curve record";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find("  Type                        powder burn\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  e0                          4.0000E+06\n"), std::string::npos) << report;
  powder_burn_active = 0;
}

// Both materials have the same stiffness and differ only in density. The speed sqrt(E / rho) is
// about 5.2e3 for 7850 but about 1.6e5 for 7.85, so the one wrong density makes two quantities
// implausible.
TEST_F(MaterialReportTest, SteelWithADensityInTheWrongUnitWarnsTwice) {
  // The unit system has to be chosen before init_unit_systems() and before the run; TearDown()
  // puts it back to 0.
  model_unit_system = 1;
  init_unit_systems();
  run("*MAT_ELASTIC\n1, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n"
      "*MAT_ELASTIC\n2, 7.85, 2.1e11, 0.3, 0, 0, 0, 0\n");
  const std::string attention = read_file("kestova.att");
  EXPECT_EQ(attention.find("id              1"), std::string::npos) << "the SI steel is plausible";
  EXPECT_NE(attention.find("Unusual density of material with id"), std::string::npos);
  EXPECT_NE(attention.find("Unusual speed-of-sound in material with id"), std::string::npos);
  // SetUp() zeroes all the warning flags, so the 1 was set by this run.
  EXPECT_EQ(warning_flags[9], 1);
}

// The deck leaves the reference rate out, so the default must be expressed in the run's own units:
// 1.0 in system 1 and 1e-6 in system 3, just as a rate of 1 per second is 1e-6 per microsecond.
TEST_F(MaterialReportTest, JohnsonCookReferenceRateDependsOnTheUnitSystem) {
  struct Case {
    int32_t system;
    double eps0;
  };
  for (const Case& c : {Case{1, 1.0}, Case{3, 1e-6}}) {
    TearDown();
    SetUp();
    // This has to follow TearDown(), which resets the unit system to 0.
    model_unit_system = c.system;
    init_unit_systems();
    // The elastic material with ID 1 takes the first place, so the Johnson-Cook block is material
    // 2, and its completion is checked away from the start of the segment.
    run("*MAT_ELASTIC\n1, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n"
        "*MAT_JC\n5, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n3e8, 0, 1, 0, 0, 0, 1000, 0\n");
    EXPECT_EQ(parameter(2, 14), c.eps0) << "unit system " << c.system;
    // Unlike eps0, this default is the same number in both unit systems.
    EXPECT_EQ(parameter(2, 16), 0.9) << "k defaults to 0.9";
  }
}

// The counterpart of the differing heat capacities among the input errors: here the material's
// card gives none, so the 450 of thermal property 4 is taken over without a conflict.
TEST_F(MaterialReportTest, JohnsonCookTakesTheHeatCapacityOfItsThermalProperty) {
  run("*PROP_THERMAL\n\"th\"\n4, 1e-5, 450, 0, 0, 293, 0, 1\n"
      "*MAT_JC\n5, 7850, 2.1e11, 0.3, 0, 4, 0, 0\n3e8, 0, 1, 0, 0, 0, 1000, 0\n");
  // The material is number 1 although the thermal property precedes it in the deck; thermal
  // properties do not count as materials.
  EXPECT_EQ(parameter(1, 15), 450.0);
  EXPECT_NE(read_file("kestova.info").find("[ THERMAL PROPERTIES ]"), std::string::npos);
}

// ---- further metal models ---------------------------------------------------

const char* const thermal_4 = "*PROP_THERMAL\n\"th\"\n4, 1e-5, 450, 0, 0, 293, 0, 1\n";

// The zeros given for l and for the last field, e0, are both replaced by 1.0 in the report,
// whereas the other values appear as entered.
TEST_F(MaterialReportTest, ZerilliArmstrongLinesAndDefaults) {
  run(std::string(thermal_4) +
      "*MAT_ZA\n\"za\"\n2, 7850, 2e11, 0.3, 0, 4, 0, 0\n"
      "1e8, 2e5, 0, 2e8, 0.5, 5e8, 3e8, 0\n0.001, 1e-5, 0.002, 1e-4, 0\n");
  const std::string expected =
      "  MATERIAL ID                 2\n"
      "  TITLE                       za\n"
      "  Thermal property ID         4\n"
      "  Type                        Zerilli-Armstrong\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.0000E+11\n"
      "  Poisson's ratio             0.3\n"
      "  sig_g                       1.0000E+08\n"
      "  k_h                         2.0000E+05\n"
      "  l                           1.0\n"
      "  K                           2.0000E+08\n"
      "  n                           0.5\n"
      "  B                           5.0000E+08\n"
      "  B0                          3.0000E+08\n"
      "  alpha_0                     0.001\n"
      "  alpha_1                     0.00001\n"
      "  beta_0                      0.002\n"
      "  beta_1                      0.0001\n"
      "  e0                          1.0\n";
  // The text is searched for rather than compared whole, because the report also holds the section
  // of the thermal property.
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 72), 450.0) << "the thermal property is attached";
}

// System 0, the value TearDown() leaves when no unit system is chosen, must give the same
// reference rate as system 1.
TEST_F(MaterialReportTest, ZerilliArmstrongReferenceRateInTheRunsUnits) {
  struct Case {
    int32_t system;
    double e0;
  };
  for (const Case& c : {Case{0, 1.0}, Case{1, 1.0}, Case{3, 1e-6}}) {
    TearDown();
    SetUp();
    model_unit_system = c.system;
    init_unit_systems();
    // The second card stops after its first value and the third is absent, so e0 has to come from
    // the default.
    run(std::string(thermal_4) + "*MAT_ZA\n2, 7850, 2e11, 0.3, 0, 4, 0, 0\n1e8\n");
    EXPECT_DOUBLE_EQ(parameter(1, 19), c.e0) << "unit system " << c.system;
  }
}

TEST_F(MaterialReportTest, VoceViscosityCurveBecomesItsRecord) {
  // Curve 3 is not used by the deck. It takes the first record, so that curve 8 lands in the
  // second and its ID, its record and the number 1 all differ.
  curves_ = {{3, {{0.0, 1.0}, {1.0, 2.0}}}, {8, {{0.0, 10.0}, {1e3, 10.0}}}};
  run("*MAT_VISCO_PLASTIC\n\"vp\"\n6, 7850, 2e11, 0.3, 0, 0, 0, 0\n"
      "3e8, 2e8, 20, 1e8, 2, 8, 1e-5, 0\n0.5, 1, 300, 1700\n");
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find("  Type                        visco-plastic\n"), std::string::npos);
  EXPECT_NE(report.find("  lcv                         8\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  Tm                          1700.0\n"), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 12), 2.0) << "the second record";
  // For this isotropic material C44 is the shear modulus, 2e11 / 2.6 or about 7.69e10.
  EXPECT_DOUBLE_EQ(parameter(1, 42), 2e11 / 2.6) << "C44";
}

TEST_F(MaterialReportTest, FieldJohnsonCookLinesAndFunctionRecords) {
  // The function the card names as fcn(5) is supplied as a curve record as well; curve 3 before it
  // makes its record number 2.
  curves_ = {{3, {{0.0, 1.0}, {1.0, 2.0}}}, {5, {{0.0, 3e8}, {1.0, 3e8}}}};
  run("*MAT_JC_FIELD\n\"graded\"\n4, 7850, 2e11, 0.3, 0, 0, 0, 0\n"
      "fcn(5), 5e8, 0.3, 0, 0, 300, 1800, 0\n0, 0, 0, 0, 0, 2\n");
  const std::string expected =
      "  Type                        Johnson-Cook (field version)\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.0000E+11\n"
      "  Poisson's ratio             0.3\n"
      "  A (function)                5\n"
      "  B                           5.0000E+08\n"
      "  n                           0.3\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_NE(report.find("  c2                          0.0\n  erode                       2\n"),
            std::string::npos)
      << report;
  // Offset 6 is slot 7 of the first material. Function records are kept in this integer segment,
  // apart from the real parameters.
  EXPECT_EQ(ia[ip_mat_fcn + 6], 2) << "function ID 5 became record 2";
  EXPECT_EQ(parameter(1, 14), 1.0) << "eps0 defaults to the reference rate";
  EXPECT_EQ(parameter(1, 81), 2.0) << "the erosion flag of slot 20";
}

// A field takes either a number or crv(ID). With a curve the report's label gains "(curve ID)" and
// shows the user ID, while a separate slot keeps the record number.
TEST_F(MaterialReportTest, CreepCurvesOverTemperature) {
  curves_ = {{3, {{0.0, 1.0}, {1.0, 2.0}}}, {12, {{0.0, 1.8e11}, {1000.0, 0.9e11}}}};
  run("*MAT_CREEP\n\"hot\"\n8, 7850, crv(12), 0.3, 0, 0, 0, 0\n1e8, 2e8, 0.4, crv(3), 1e9\n");
  const std::string expected =
      "  Type                        creep\n"
      "  Density                     7850.0\n"
      "  Young's modulus (curve ID)  12\n"
      "  Poisson's ratio             0.3\n"
      "  A                           1.0000E+08\n"
      "  B                           2.0000E+08\n"
      "  n                           0.4\n"
      "  c0 (curve ID)               3\n"
      "  c1                          1.0000E+09\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 22), 2.0) << "the E curve's record";
  // Poisson's ratio is a plain number on the card, and a record number of 0 marks a property
  // without a curve.
  EXPECT_EQ(parameter(1, 23), 0.0) << "no nu curve";
  EXPECT_EQ(parameter(1, 30), 1.0) << "the c0 curve's record";
  // The curve falls from 1.8e11 at 0 to 0.9e11 at 1000; the elastic constants are completed from
  // its value at temperature 0.
  EXPECT_DOUBLE_EQ(parameter(1, 43), 1.8e11 / 2.6) << "G from E at temperature 0";
}

// The hardening curve is named by a bare ID because that field holds nothing but a curve, whereas
// the R-value field can also be a number and needs crv(4).
TEST_F(MaterialReportTest, LankfordLinesAndCurves) {
  curves_ = {{3, {{0.0, 200e6}, {1.0, 600e6}}}, {4, {{0.0, 1.0}, {1.0, 1.5}}}};
  run("*MAT_FORMING_R\n\"sheet\"\n9, 7850, 2e11, 0.3, 0, 0, 0, 0\n3, 0.2, crv(4), 1.2, 0.9, 0.3, 0.5\n");
  const std::string expected =
      "  Type                        forming with R-values\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.0000E+11\n"
      "  Poisson's ratio             0.3\n"
      "  lcid                        3\n"
      "  xi                          0.2\n"
      "  lc00                        4\n"
      "  R45                         1.2\n"
      "  R90                         0.9\n"
      "  s0                          0.3\n"
      "  s1                          0.5\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 7), 1.0) << "the hardening curve's record";
  EXPECT_EQ(parameter(1, 25), 2.0) << "the R00 curve's record";
  // xi is the constant 0.2 here, so its curve slot stays 0.
  EXPECT_EQ(parameter(1, 24), 0.0) << "no xi curve";
}

TEST_F(MaterialReportTest, FormingLines) {
  curves_ = {{3, {{0.0, 200e6}, {1.0, 600e6}}}};
  run("*MAT_FORMING\n\"texture\"\n7, 7850, 2e11, 0.3, 0, 0, 0, 0\n3, 0.5, 1, 2, 0, 0, 0, 0\n"
      "0.01, 0, 0, 1e7\n");
  // e11 follows a1 directly: the four zeros that end the second card get no lines between them.
  const std::string expected =
      "  Type                        forming\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.0000E+11\n"
      "  Poisson's ratio             0.3\n"
      "  lcid                        3\n"
      "  xi                          0.5\n"
      "  a0                          1.0\n"
      "  a1                          2.0\n"
      "  e11                         0.01\n"
      "  e22                         0.0\n"
      "  e33                         0.0\n"
      "  s11                         1.0000E+07\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 7), 1.0);
}

TEST_F(MaterialReportTest, HssLinesAndCurvesOverTemperature) {
  curves_ = {{3, {{0.0, 1.9e11}, {1000.0, 1.0e11}}}};
  run("*MAT_HSS\n\"hss\"\n11, 7850, crv(3), 0.3, 0, 0, 0, 0\n4e8, 2e8, 0.5, 100, 1e-5, 0, 7\n"
      "1e3, 0.01, 50, 0.5\n");
  const std::string expected =
      "  Type                        HSS\n"
      "  Density                     7850.0\n"
      "  Young's modulus (curve ID)  3\n"
      "  Poisson's ratio             0.3\n"
      "  A                           4.0000E+08\n"
      "  B                           2.0000E+08\n"
      "  n                           0.5\n"
      "  c                           100.0\n"
      "  c_dec                       0.00001\n"
      "  triax                       0.0\n"
      "  hosford                     7.0\n"
      "  edot_soft                   1000.0\n"
      "  eps0_soft                   0.01\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(parameter(1, 31), 1.0) << "the E curve's record";
  // The curve's value replaces the modulus in slot 2 itself, so code reading E from there finds
  // 1.9e11 and not a curve ID.
  EXPECT_EQ(parameter(1, 2), 1.9e11) << "E at temperature 0";
  EXPECT_DOUBLE_EQ(parameter(1, 43), 1.9e11 / 2.6);
}

TEST_F(MaterialReportTest, TripLinesFlagsAndKineticsCurve) {
  curves_ = {{3, {{0.0, 1.0}, {1.0, 2.0}}}, {6, {{0.0, 0.0}, {1000.0, 1.0}}}};
  // Both switches are globals that this fixture does not reset, so they are cleared before the run
  // and again after the checks.
  trip_material_present = thermal_solution_active = 0;
  run("*MAT_TRIP\n\"trip\"\n12, 7850, 2e11, 0.3, 0, 0, 0, 0\n2e8, 1e9, 0, 500, crv(3)\n"
      "1e9, 2e9, 0.5, 500, 1e-5\n700, 0.01, 0, 1, 1, 6\n");
  // The blank line straight after Poisson's ratio is part of the check: for this type the report
  // ends with the elastic lines and leaves out the model's own parameters.
  const std::string expected =
      "  Type                        TRIP\n"
      "  Density                     7850.0\n"
      "  Young's modulus             2.0000E+11\n"
      "  Poisson's ratio             0.3\n"
      "\n";
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(trip_material_present, 1);
  EXPECT_EQ(thermal_solution_active, 1);
  EXPECT_EQ(parameter(1, 34), 1.0) << "the austenite expansion curve's record";
  // The kinetics curve is given by the bare ID 6 and the expansion curve as crv(3); both forms end
  // up as record numbers.
  EXPECT_EQ(parameter(1, 28), 2.0) << "the kinetics curve's record";
  trip_material_present = thermal_solution_active = 0;
}

TEST_F(MaterialReportTest, TervaneLinesAndBurgersCurve) {
  curves_ = {{4, {{0.0, 2.5e-10}, {3000.0, 2.6e-10}}}};
  run("*MAT_TERVANE\n\"al\"\n13, 2700, 7e10, 0.33, 0, 0, 0, 0\n"
      "5e7, 0.3, 3.06, 1e-7, 1e-3, 5e-5, 1, 1\n30, 5, 0, 1e-3, 1e3, 1e4, 1e-5, 2e5\n"
      "1.1e5, 0, 1e12, 1e10, 4, 0.3, 1, 1e-4\n");
  const std::string report = read_file("kestova.info");
  EXPECT_NE(report.find("  Type                        Tervane\n"), std::string::npos);
  EXPECT_NE(report.find("  Young's modulus             7.0000E+10\n"), std::string::npos);
  // The three lines are searched for as one text, which also fixes their order and puts the curve
  // between its neighbours from the last card.
  EXPECT_NE(report.find("  rho_rec0                    1.0000E+10\n"
                        "  Burgers vector (curve ID)   4\n"
                        "  gamma_gb                    0.3\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(parameter(1, 27), 1.0) << "the Burgers-vector curve's record";
}

// failing_run() adds no curves, so a curve or function ID named in these decks cannot be found,
// even a small one such as the 3 of the forming cards.
TEST_F(MaterialReportTest, FurtherMetalInputErrors) {
  struct Case {
    std::string deck;
    std::string message;
    const char* why;
  };
  // In "deck.k#3,2#" the numbers are the line and the field: crv(8) is the second value on the
  // deck's third line. The last case has T0 = Tm = 300, for which the Johnson-Cook temperature
  // ratio (T - T0) / (Tm - T0) would divide by zero.
  const std::vector<Case> cases = {
      {"*MAT_ZA\n2, 7850, 2e11, 0.3, 0, 0, 0, 0\n1e8\n", "Thermal property command ID is missing",
       "the Zerilli-Armstrong model heats"},
      {"*MAT_VISCO_PLASTIC\n6, 7850, 2e11, 0.3, 0, 0, 0, 0\n3e8, 0, 0, 0, 0, 99\n",
       "Invalid curve/function ID", "no curve 99"},
      {"*MAT_JC_FIELD\n4, 7850, 2e11, 0.3, 0, 0, 0, 0\nfcn(77), 5e8, 0.3, 0, 1, 300, 1800\n",
       "Invalid curve/function ID", "a graded parameter naming no function"},
      {"*MAT_FORMING\n7, 7850, 2e11, 0.3, 0, 0, 0, 0\n3\n", "Invalid curve/function ID",
       "the forming hardening curve is required"},
      {"*MAT_HSS\n11, 7850, 2e11, 0.3, 0, 0, 0, 0\n4e8, 0, 0, 0, 1e-5\n0, 0.01, 50, 0.5\n",
       "Invalid value", "softening with no localisation rate"},
      {"*MAT_HSS\n11, 7850, 2e11, 0.3, 0, 0, 0, 0\n4e8, crv(8)\n",
       "deck.k#3,2#Invalid curve/function ID", "a missing curve at the material's own card"},
      {"*MAT_TRIP\n12, 7850, 2e11, 0.3, 0, 0, 0, 0\n2e8\n1e9\n700, 0.01, 0, 1, 1, 66\n",
       "Invalid curve/function ID", "a kinetics curve that does not exist"},
      {"*MAT_TERVANE\n13, 2700, 7e10, 0.33, 0, 0, 0, 0\n5e7\n", "Invalid curve/function ID",
       "the Burgers-vector curve is required"},
      {"*MAT_FORMING_R\n9, 7850, 2e11, 0.3, 0, 0, 0, 0\n3\n", "Invalid curve/function ID",
       "the hardening curve is required"},
      {"*MAT_CREEP\n8, 7850, 2e11, 0.3, 0, 0, 0, 0\n1e8, 2e8, 0.4, crv(44)\n",
       "Invalid curve/function ID", "a creep curve that does not exist"},
      {"*MAT_JC_FIELD\n4, 7850, 2e11, 0.3, 0, 0, 0, 0\n3e8, 5e8, 0.3, 0, 1, 300, 300\n",
       "Reference temperature (T0) must not be higher", "softening with Tm = T0"},
  };
  for (const Case& c : cases) {
    // Every deck starts from zeroed counts and freshly opened report files, so a case does not
    // depend on the ones before it.
    TearDown();
    SetUp();
    const std::string errors = failing_run(c.deck);
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.why << "\n" << errors;
  }
}

}  // namespace material_report_test
