// Faults of the material library seen through the whole program:
//   - the deck material_faults.k: the equation-of-state laws of solid parts
//     (Gruneisen, polynomial, Tait on Johnson-Cook, metal, fluid and
//     Zerilli-Armstrong, in compression and expansion), the anisotropic
//     damage of a Johnson-Cook metal along the global axes, a
//     Zerilli-Armstrong metal that starts at its reference temperature, and
//     a hardening curve extrapolated below 0, each against its closed form;
//   - one-cube decks that must stop at a card: equation-of-state pairings
//     the pressure update does not define, and
//     input the models would divide by or run away with;
//   - the field Johnson-Cook with its density and modulus as functions,
//     which runs with the critical step of its point density.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace material_faults_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The last row of point 1 of each element in "element.out": time, element,
// point, six stresses, six strains, volume, plastic strain, damage.
std::map<int, std::vector<double>> last_rows(const std::string& text) {
  std::map<int, std::vector<double>> rows;
  for (const auto& v : kestova_run::number_rows(text))
    if (v.size() >= 18 && static_cast<int>(v[2]) == 1) rows[static_cast<int>(v[1])] = v;
  return rows;
}

double mean_pressure(const std::vector<double>& row) { return -(row[3] + row[4] + row[5]) / 3.0; }

// Bulk moduli E / (3 (1 - 2 nu)) of the deck's cards.
constexpr double k_copper = 1.24e11 / (3.0 * (1.0 - 0.68));
constexpr double k_steel = 2.0e11 / (3.0 * (1.0 - 0.6));
constexpr double k_water = 2.2e9;

class MaterialFaultsRun : public KestovaRun {
 protected:
  // A deck of one 10 mm cube of part 1 (material, equation of state) after
  // the cards of head, which start at line 1; set up and run for 1 us.
  RunResult run_cube(const std::string& head, int material, int eos = 0) {
    std::string deck = head;
    deck += "*NODE\n1, 0, 0, 0\n2, 0.01, 0, 0\n3, 0.01, 0.01, 0\n4, 0, 0.01, 0\n"
            "5, 0, 0, 0.01\n6, 0.01, 0, 0.01\n7, 0.01, 0.01, 0.01\n8, 0, 0.01, 0.01\n"
            "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n\"cube\"\n1, " +
            std::to_string(material) + (eos != 0 ? ", " + std::to_string(eos) : std::string()) +
            "\n*TIME\n1.0e-6, 0.9, 0.0, 2.0e-7\n*END\n";
    write("deck.k", deck);
    return run({"i=deck.k"});
  }
  std::string error_file() { return read(folder_ / "kestova.err"); }

  // A deck that must stop: its cards (part 1 of material 1 with equation of
  // state eos) and the error record it must leave.
  struct Stop {
    std::string cards;
    std::string record;
    const char* why;
  };
  void expect_stops(const std::vector<Stop>& stops, int eos = 0) {
    for (const Stop& c : stops) {
      SCOPED_TRACE(c.why);
      const RunResult r = run_cube(c.cards, 1, eos);
      EXPECT_EQ(r.exit_code, 1) << r.output;
      EXPECT_NE(error_file().find(c.record), std::string::npos) << error_file();
    }
  }
};

TEST_F(MaterialFaultsRun, CubesAtRestMatchTheirClosedForms) {
  copy_deck("material_faults.k", "materials");
  const RunResult r = run({"i=material_faults.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto rows = last_rows(read(folder_ / "element.out"));
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& [element, row] : rows) ASSERT_GT(row[0], 5e-5) << element << ": held";

  // Equation-of-state laws at the relative volume v = 0.99 (odd cubes) or
  // 1.01 (even cubes); the energy terms are off.
  const double mu_g = 0.01;            // 1 - v of the Gruneisen compression
  const double shock = 1.0 - 1.5 * mu_g;
  struct Law {
    int element;
    double pressure;
    const char* why;
  };
  const Law laws[] = {
      {1, k_copper * mu_g / (shock * shock), "Johnson-Cook, Gruneisen: K mu / (1 - S mu)^2"},
      {2, -k_steel * 0.01, "metal, Gruneisen from its card, expansion: K mu"},
      {3, k_water * (1.0 / 0.99 - 1.0) + 1.4e11 * std::pow(1.0 / 0.99 - 1.0, 2),
       "fluid, polynomial: K mu + A mu^2"},
      {4, k_steel * (1.0 / 1.01 - 1.0) + 1.4e11 * std::pow(1.0 / 1.01 - 1.0, 2),
       "Zerilli-Armstrong, polynomial, expansion"},
      {5, k_copper / 7.0 * (std::pow(0.99, -7.0) - 1.0), "Johnson-Cook, Tait"},
      {6, k_water / 7.0 * (std::pow(1.01, -7.0) - 1.0), "fluid, Tait, expansion"},
  };
  for (const Law& law : laws) {
    const std::vector<double>& row = rows[law.element];
    EXPECT_NEAR(row[15], law.element % 2 == 1 ? 0.99 * 1.25e-7 : 1.01 * 1.25e-7, 1e-12) << law.why;
    EXPECT_NEAR(mean_pressure(row), law.pressure, 1e-4 * std::fabs(law.pressure)) << law.why;
  }

  // Cube 7: anisotropic Cockcroft-Latham with equal critical works W over
  // the global axes: D = sum of dep sigma_1 / W over the 200 steps, with
  // dep = 2/3 of the log-strain increment once yielding (perfect
  // plasticity, A = 3e8) and sigma_1 = 2A/3 + K eps after each step.
  {
    const double a = 3e8, g = 2e11 / 2.6, w = 1.2e7, yield = a / (2.0 * g);
    double d = 0.0, e_old = 0.0;
    for (int n = 1; n <= 200; ++n) {
      const double e = std::log(1.0 + 0.01 * n / 200.0);
      if (e > yield) d += 2.0 / 3.0 * (e - std::max(e_old, yield)) * (2.0 * a / 3.0 + k_steel * e) / w;
      e_old = e;
    }
    const std::vector<double>& row = rows[7];
    EXPECT_NEAR(row[17], d, 2e-4 * d) << "damage along the global axes";
    EXPECT_LT(row[17], 1.0);
  }

  // Cube 8: Zerilli-Armstrong at 293 K, the reference temperature, perfectly
  // plastic and rate-free: sigma_11 - sigma_22 = sigma_a + B exp(-beta_0 T).
  {
    const double flow = 1.12e8 + 1.033e9 * std::exp(-0.00698 * 293.0);
    const std::vector<double>& row = rows[8];
    EXPECT_NEAR(row[3] - row[4], flow, 1e-3 * flow) << "flow stress of 293 K, not of 0 K";
  }

  // Cube 9: past a plastic strain of 0.003 the extrapolated curve is below 0
  // and the flow stress stays 0: no deviatoric stress, the pressure K eps,
  // and all the deviatoric strain is plastic, 2/3 of the axial one (the
  // plastic strain ran away to its limit, and the point failed, before).
  {
    const std::vector<double>& row = rows[9];
    EXPECT_NEAR(row[16], 2.0 / 3.0 * std::log(1.01), 1e-4 * std::log(1.01));
    EXPECT_EQ(row[17], 0.0) << "not failed";
    for (int i = 3; i < 9; ++i) ASSERT_TRUE(std::isfinite(row[i])) << i;
    EXPECT_NEAR(row[3] - row[4], 0.0, 1e-4 * row[3]);
    EXPECT_NEAR(mean_pressure(row), -k_steel * std::log(1.01), 1e-4 * k_steel * 0.01);
  }
}

// A solid part's equation of state that the pressure update has no law for,
// or on a material that keeps its own pressure, stops the set-up at the
// *EOS card; so does a Tait exponent of 0 (the law divides by it).
TEST_F(MaterialFaultsRun, EquationOfStatePairingsWithoutALawStopAtTheCard) {
  const std::string jc = "*MAT_JC\n1, 7850, 2e11, 0.3, 0, 0, 0, 0\n3e8, 0, 1, 0, 0, 300, 1800, 1\n";
  const std::string elastic = "*MAT_ELASTIC\n1, 7850, 2e11, 0.3, 0, 0, 0, 0\n";
  expect_stops(
      {{"*EOS_JWL\n8, 3.7e11, 3.2e9, 4.15, 0.95, 0.3, 7e9\n" + jc,
        "#E#EOS#deck.k#2,1#Equation-of-state type not defined for solid elements", "JWL"},
       {"*EOS_TILLOTSON\n8, 0.5, 1.5, 1e11, 5e10, 5, 5, 4e6\n" + jc,
        "#E#EOS#deck.k#2,1#Equation-of-state type not defined for solid elements", "Tillotson"},
       {"*EOS_GRUNEISEN\n8, 1.5, 2.0, 0\n" + elastic,
        "#E#EOS#deck.k#2,1#The material of a solid part with this equation of state takes none",
        "an elastic material keeps its own pressure"},
       {"*EOS_TAIT\n8, 0\n" + jc, "#E#EOS#deck.k#2,2#Invalid value#", "Tait with gamma 0"}},
      8);
}

// A glued laminate whose glue gap strain is 1 or more has no gap for its
// glue law (-ln(1 - eps_gap)): the set-up stops at the field.
TEST_F(MaterialFaultsRun, AGlueGapStrainOfOneOrMoreStopsAtItsField) {
  const std::string head = "*MAT_HYBRIX\n1, 2000.0, 70e9, 0.3, 0, 0, 0, 0\n50e9, ";
  const std::string tail = ", 1, 0.5, 0.002, 0.02, 0.2, 0.5\n";
  expect_stops({{head + "1.0" + tail, "#Invalid value#", "gap strain 1"},
                {head + "-0.1" + tail, "#Invalid value#", "gap strain below 0"}});
  EXPECT_NE(error_file().find("deck.k#3,2#"), std::string::npos) << error_file();
  const RunResult r = run_cube(head + "0.001" + tail, 1);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

// Node splitting runs: the glass (its own failure type 5), and the damage
// failure types 0 to 4 of a Johnson-Cook metal.
TEST_F(MaterialFaultsRun, NodeSplittingMaterialsRun) {
  const RunResult glass = run_cube("*MAT_GLASS\n1, 2500, 70e9, 0.22, 0, 0, 0, 0\n0, 0, 50e6, 0.75e6, 1e-6, 2\n", 1);
  EXPECT_EQ(glass.exit_code, 0) << glass.output;
  const std::string jc = "*MAT_JC\n1, 7850, 2e11, 0.3, 5, 0, 0, 0\n3e8, 0, 1, 0, 0, 300, 1800, 1\n";
  for (const std::string damage : {"*PROP_DAMAGE_JC\n5, 1, 0, 0, 0\n0.5, 0, 0, 0, 0, 1, 300, 1800\n",
                                   "*PROP_DAMAGE_JC\n5, 2, 0, 0, 0\n0.5, 0, 0, 0, 0, 1, 300, 1800\n",
                                   "*PROP_DAMAGE_CL\n5, 4, 0, 0, 0\n1e8\n"}) {
    const RunResult run = run_cube(damage + jc, 1);
    EXPECT_EQ(run.exit_code, 0) << damage << run.output;
  }
}

// Values the models divide by, or with which their stress runs away, stop
// at their card and field.
TEST_F(MaterialFaultsRun, InputTheModelsCannotTakeStopsAtItsField) {
  const std::string m = "#Invalid material parameter: the model divides by it or it lies out of range#";
  const std::string orthotropic_tail = ", 0\n0, 0, 0, 0, 0, 0, 0, 0\n";
  expect_stops({
      {"*MAT_JC\n1, 7850, 2e11, 0.3, 0, 0, 0, 0\n-3e8, 5e8, 1, 0, 0, 300, 1800, 1\n",
       "#E#MAT_JC#deck.k#3,1" + m, "Johnson-Cook A < 0"},
      {"*MAT_LEE_TARVER\n1, 1842, 3.54e9, 0, 0, 0, 0, 0\n0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, "
       "1.13, 0\n8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9\n",
       "#E#MAT_LEE_TARVER#deck.k#3,8" + m, "explosive omega_ur = 0"},
      {"*MAT_ORTHOTROPIC\n1, 1600, 140e9, 0, 5e9, 0.3, 0.4" + orthotropic_tail,
       "#E#MAT_ORTHOTROPIC#deck.k#2,4" + m, "orthotropic E2 = 0"},
      {"*MAT_ORTHOTROPIC\n1, 1600, 140e9, 10e9, 5e9, 0.3, 0.99" + orthotropic_tail,
       "#E#MAT_ORTHOTROPIC#deck.k#2,7" + m, "orthotropic compliance not positive (pr23 = 0.99)"},
      {"*MAT_FLUID\n1, 1000, 2.2e9, -1e-3, 0, 0, 0, 0\n", "#E#MAT_FLUID#deck.k#2,4" + m,
       "fluid viscosity < 0"},
      {"*MAT_ZA\n1, 7850, 2e11, 0.3, 0, 7, 0, 0\n1.12e8, 1e4, -1e-4, 0, 0.5, 1.033e9, 0, 0\n"
       "0, 0, 0.00698, 0, 0\n*PROP_THERMAL\n7, 0, 0, 0, 0.9, 293, 0, 1\n",
       "#E#MAT_ZA#deck.k#3,3" + m, "Zerilli-Armstrong grain size l < 0"},
  });
}

// A titled material entry counts its title card: the error names the line
// of the data card, in the shared checks, the model rules and the
// set-up checks of the models alike.
TEST_F(MaterialFaultsRun, TitledEntriesNameTheLineOfTheirDataCard) {
  const std::string m = "#Invalid material parameter: the model divides by it or it lies out of range#";
  expect_stops({
      {"*MAT_ELASTIC\n\"Steel\"\n1, -7850, 2.1e11, 0.3\n",
       "#E#MAT_ELASTIC#deck.k#3,2#Invalid density#", "shared check of the density"},
      {"*MAT_JC\n\"Steel\"\n1, 7850, 2e11, 0.3, 0, 0, 0, 0\n-3e8, 5e8, 1, 0, 0, 300, 1800, 1\n",
       "#E#MAT_JC#deck.k#4,1" + m, "model rule on the second data card"},
      {"*MAT_FLUID\n\"Water\"\n1, 1000, 2.2e9, -1e-3, 0, 0, 0, 0\n", "#E#MAT_FLUID#deck.k#3,4" + m,
       "model rule on the first data card"},
  });
}

// The field Johnson-Cook with its density and Young's modulus as functions
// of the position (here constant curves) is exempt from the checks of slots
// 1 to 3 and runs; its critical step comes from the point density, the
// same as with the constant card.
TEST_F(MaterialFaultsRun, FieldJohnsonCookWithFunctionsRunsWithItsPointDensity) {
  const std::string curves = "*CURVE\n2\n0.0, 8960.0\n1.0, 8960.0\n*CURVE\n3\n0.0, 1.24e11\n1.0, 1.24e11\n";
  const std::string strength = "9e7, 2.92e8, 0.31, 0, 0, 300, 1356, 1\n";
  std::string steps[2];
  const std::string cards[2] = {"*MAT_JC_FIELD\n1, 8960, 1.24e11, 0.34, 0, 0, 0, 0\n" + strength,
                                "*MAT_JC_FIELD\n1, fcn(2), fcn(3), 0.34, 0, 0, 0, 0\n" + strength};
  for (int k = 0; k < 2; ++k) {
    const RunResult r = run_cube(cards[k] + curves, 1);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string report = read(folder_ / "kestova.info");
    const size_t at = report.find("[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]");
    ASSERT_NE(at, std::string::npos) << report;
    steps[k] = report.substr(at, 120);
  }
  EXPECT_NE(steps[0].find("0.1"), std::string::npos) << steps[0];
  EXPECT_EQ(steps[1], steps[0]);
}

}  // namespace material_faults_run_test
