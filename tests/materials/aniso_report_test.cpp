// The material report's rules for the anisotropic, composite, foam, fabric,
// laminate, rubber, cable and tissue materials: the values they leave in the
// parameter block for the set-up and update, and their input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "materials/material_report_fixture.h"

namespace aniso_report_test {

TEST_F(MaterialReportTest, RubberAndTissueElasticConstants) {
  run("*MAT_MOONEY_RIVLIN\n1, 1100, 1e9\n0.4e6, 0.1e6\n"
      "*MAT_BERGSTROM_BOYCE\n2, 1100, 2e9\n1e6, 3, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 1\n"
      "*MAT_TISSUE_DISPERSED\n3, 1000, 1e4\n0.1, 0.5, 1e6, 0, 0, 0, 0, 0\n1, 0.2, 0.05, 3e4\n");
  // C1 + C2 = 0.5e6 gives E = 3e6. With the card's bulk modulus K = 1e9, Poisson's ratio follows
  // from E = 3K (1 - 2 nu) as 0.4995, so both constants are results and not input.
  const double e = 3e6, k = 1e9, nu = (3.0 * k - e) / (6.0 * k);
  EXPECT_DOUBLE_EQ(parameter(1, 2), e) << "Mooney-Rivlin: E = 6 (C1 + C2) written back";
  EXPECT_DOUBLE_EQ(parameter(1, 3), nu);
  EXPECT_DOUBLE_EQ(parameter(1, 43), e / (2.0 * (1.0 + nu)));
  EXPECT_DOUBLE_EQ(parameter(1, 44), k) << "the bulk modulus the model reads";
  EXPECT_DOUBLE_EQ(parameter(2, 2), 3e6) << "eight-chain: 3 mu";
  // Not derived from the moduli: E = 3e6 with K = 2e9 would give 0.49975, so recomputing nu from
  // slots 2 and 44 does not reproduce this value.
  EXPECT_DOUBLE_EQ(parameter(2, 3), 0.49);
  EXPECT_DOUBLE_EQ(parameter(2, 43), 1e6);
  EXPECT_DOUBLE_EQ(parameter(2, 44), 2e9);
  EXPECT_DOUBLE_EQ(parameter(2, 81), 1.0) << "erode as the failure type";
  // 2 mu = 2e4 is below the fibre value Ef = 3e4, so the fibres decide and the slot holds 1.5e4.
  EXPECT_DOUBLE_EQ(parameter(3, 43), 3e4 / 2.0) << "tissue: max(2 mu, Ef) / 2";
  EXPECT_DOUBLE_EQ(parameter(3, 44), 1e6) << "kappa";
  const std::string report = read_file("kestova.info");
  for (const char* line : {"  Type                        Mooney-Rivlin", "  Bulk modulus                1.0000E+09",
                           "  Type                        Bergstrom-Boyce", "  bulk                        2.0000E+09",
                           "  Type                        tissue dispersed", "  Number of fibers            0"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST_F(MaterialReportTest, OrthotropicAndLayeredRules) {
  run("*MAT_ORTHOTROPIC\n1, 1600, 140e9, 10e9, 5e9, 0.3, 0.4\n0, 0, 1.5e9, 0, 50e6, 0, 0, 0\n2, 0.1, 5, 6, 7\n"
      "*MAT_ORTHOTROPIC\n2, 1600, 140e9, 10e9, 5e9, 0.3, 0.4\n0, 0, 0, 0, 0, 0, 0, 0\n1\n"
      "*MAT_MULTILAYER_ORTHOTROPIC\n3, 1500, 60e9, 20e9, 5e9, 0.3, 0\n10e9, 4e9, 4e9, 0.25, 0.3, -0.01, 0.02, 1\n"
      "2, 0, 90\n");
  // Slots 80 and 81 belong together: erode 2 leaves 8 and 3 for this type, erode 1 on the second
  // material leaves 0 and 1. The last card's 5, 6, 7 start at slot 83.
  EXPECT_EQ(parameter(1, 80), 8.0) << "erode 2: brittle damage on the fibre strength";
  EXPECT_EQ(parameter(1, 81), 3.0);
  EXPECT_EQ(parameter(1, 82), 1.5e9);
  EXPECT_EQ(parameter(1, 83), 5.0);
  EXPECT_EQ(parameter(1, 85), 7.0);
  EXPECT_EQ(parameter(2, 81), 1.0) << "erode 1 is the failure type";
  EXPECT_EQ(parameter(2, 80), 0.0);
  // The card gives -0.01 and 0.02, both with the wrong sign on purpose, so values copied unchanged
  // would fail here.
  EXPECT_EQ(parameter(3, 12), 0.01) << "eps_t made positive";
  EXPECT_EQ(parameter(3, 13), -0.02) << "eps_c made negative";
  // The second ply's 90 degrees. Only the stored angle is converted; the report still has to print
  // the angle as it was given.
  EXPECT_NEAR(parameter(3, 17), 3.14159265358979 / 2.0, 1e-12) << "ply angle in radians";
  EXPECT_EQ(parameter(3, 81), 1.0);
  EXPECT_DOUBLE_EQ(parameter(3, 43), 60e9 / 2.6) << "E the largest modulus, nu pr12";
  EXPECT_NE(read_file("kestova.info").find("  dir2                        90.0"), std::string::npos)
      << "printed in degrees";
}

TEST_F(MaterialReportTest, CompositeAndFoamRules) {
  // The only curve has ID 4 and is therefore record 1. The two foams refer to it by ID, and their
  // slots must hold 1 and not 4.
  curves_ = {{4, {{0.0, 1e6}, {1.0, 2e6}}}};
  run("*MAT_COMPOSITE\n1, 1600, 130e9, 9e9, 9e9\n0.02, 0.02, 0.4, 5e9, 3e9, 5e9, 2e9, 1.5e9\n"
      "0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 2\n"
      "*MAT_VISCOUS_FOAM\n2, 50, 20e6, 0.2\n0.6, 4, 0, 0, 0, 1\n"
      "*MAT_FOAM\n3, 100, 1e8, 0.25\n4, 1e6, 0.1\n");
  EXPECT_EQ(parameter(1, 26), 1.0) << "a reference rate of 0 takes the run's default";
  EXPECT_EQ(parameter(1, 80), 0.0);
  // Unlike the orthotropic type, erode 2 here leaves slot 80 at 0, so the two slots have to be
  // checked per type.
  EXPECT_EQ(parameter(1, 81), 3.0) << "erode 2 keeps failed elements";
  EXPECT_EQ(parameter(2, 8), 1.0) << "crush curve ID as its record";
  EXPECT_EQ(parameter(2, 9), 0.0) << "no viscous curve";
  EXPECT_EQ(parameter(2, 11), 1e20) << "no tensile limit given";
  EXPECT_EQ(parameter(3, 7), 1.0);
}

TEST_F(MaterialReportTest, InconsistentInputOfTheNewTypes) {
  struct Case {
    std::string deck;
    std::string message;
  };
  // Each deck breaks one rule. K = 0.5e6 with E = 3e6 would need nu = -0.5; the first two fabrics
  // put a later strain below an earlier one (0.01 after 0.02, 0.03 after 0.05); the foam asks for
  // curve 9, which is not defined.
  const std::vector<Case> cases = {
      {"*MAT_MOONEY_RIVLIN\n1, 1100, 0.5e6\n0.4e6, 0.1e6\n", "Inconsistent elastic properties"},
      {"*MAT_FABRIC\n1, 1200, 1e7, 0.3\n50e9, 0.02, 0.01, 0.03, 0, 0, 0, 0\n",
       "must not be smaller than the locking strain"},
      {"*MAT_FABRIC\n1, 1200, 1e7, 0.3\n50e9, 0.01, 0.05, 0.03, 0, 0, 0, 0\n",
       "Failure strain (eps_f) must not be smaller"},
      {"*MAT_FABRIC\n1, 1200, 1e7, 0.3\n50e9, 0.01, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0\n0, 0.5\n",
       "Compressive fiber strength can not be combined"},
      {"*MAT_FOAM\n3, 100, 1e8, 0.25\n9, 1e6, 0.1\n", "Invalid curve/function ID"},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp once, so tearing down first keeps the calls paired,
    // and its own TearDown ends the last case.
    TearDown();
    SetUp();
    const std::string errors = failing_run(c.deck);
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.deck << "\n" << errors;
  }
}

}  // namespace aniso_report_test
