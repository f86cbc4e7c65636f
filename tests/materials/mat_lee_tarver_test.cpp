// The reactive explosive: no reaction below the ignition compression, a burn
// fraction that never passes 1, phase pressures in equilibrium in a mixed
// state, the bulk stiffness of the phases, and the stop of the run when the
// equilibrium does not converge.
#include "materials/mat_lee_tarver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "brittle_point.h"
#include "report/output_units.h"
#include "materials/damage_models.h"

namespace mat_lee_tarver_test {

constexpr double rho = 1842.0, g = 3.54e9, e0 = 8.5e9;

// Unreacted explosive and products with the pressure law A e^(-R1 V) +
// B e^(-R2 V) + ohm e of each phase.
BrittlePoint explosive(double a_burn, double ignition, double growth) {
  BrittlePoint x(46);
  x.at(1) = rho;
  x.at(7) = 0.2e9;  // yield A
  x.at(10) = 7.781e13;
  x.at(11) = -5.031e9;
  x.at(12) = 11.3;
  x.at(13) = 1.13;
  x.at(14) = 0.8938;
  x.at(15) = 8.524e11;
  x.at(16) = 1.802e10;
  x.at(17) = 4.6;
  x.at(18) = 1.3;
  x.at(19) = 0.38;
  x.at(20) = e0;
  x.at(23) = a_burn;
  x.at(24) = 0.667;  // b
  x.at(25) = 0.667;  // c
  x.at(26) = 0.333;  // d
  x.at(29) = ignition;
  x.at(30) = 4.0;    // x
  x.at(31) = 2.0;    // y
  x.at(33) = 0.3;    // F1
  x.at(34) = 1.0;    // F2
  x.at(35) = 1.0;    // F3
  x.at(36) = growth * 1e-18;  // G1 (pressure in Pa squared)
  const double eur0 = lee_tarver_zero_pressure_energy(x.prm.data());
  const double k = lee_tarver_jwl_pressure(7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 1.0, eur0, 0.0);
  x.moduli(g, k);
  x.setup(1e-6);
  return x;
}

// Runs in a temporary folder: the equilibrium diagnostics go to a file of
// the output folder.
class LeeTarverTest : public BrittlePointTest {
 protected:
  void SetUp() override {
    BrittlePointTest::SetUp();
    original_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kestova_lt_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    close_output_unit(lee_tarver_diag_unit, false);
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(folder_);
    BrittlePointTest::TearDown();
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path original_, folder_;
};

TEST_F(LeeTarverTest, SetUpStartsAtZeroPressureWithTheReportedStiffness) {
  BrittlePoint x = explosive(0.05, 0.0, 0.0);
  const double eur0 = lee_tarver_zero_pressure_energy(x.prm.data());
  EXPECT_DOUBLE_EQ(x.at(39), eur0);
  EXPECT_DOUBLE_EQ(x.h(5), eur0);
  EXPECT_DOUBLE_EQ(x.h(9), 1.0);
  EXPECT_DOUBLE_EQ(x.h(10), 1.0);
  EXPECT_DOUBLE_EQ(x.h(13), 0.01);  // cube root of the element volume 1e-6
  x.step({0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(x.pressure(), 0.0, 1e-3);
  EXPECT_DOUBLE_EQ(x.k2, x.at(44));
}

TEST_F(LeeTarverTest, BelowTheIgnitionCompressionNothingReacts) {
  struct Case {
    double strain;
    bool reacts;
  };
  for (const Case c : {Case{-0.04 / 3.0, false}, Case{-0.12 / 3.0, true}}) {
    SCOPED_TRACE(c.strain);
    BrittlePoint x = explosive(0.05, 1e12, 1.0);
    x.path(hydrostatic(c.strain), 20);
    for (int i = 0; i < 20; ++i) x.step({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(x.h(4), c.reacts ? 1.0 : 0.0);
    if (c.reacts) EXPECT_GT(x.h(2), 0.0);
    else EXPECT_DOUBLE_EQ(x.h(2), 0.0);
  }
}

TEST_F(LeeTarverTest, BurnFractionStopsAtOneAndCarriesNoShear) {
  BrittlePoint x = explosive(0.01, 1e14, 1e6);
  x.path({-0.05, -0.05, -0.05, 0.01, 0, 0}, 10);
  double largest = 0.0;
  for (int i = 0; i < 200 && x.h(2) < 1.0; ++i) {
    x.step({0, 0, 0, 0, 0, 0});
    largest = std::max(largest, x.h(2));
  }
  EXPECT_DOUBLE_EQ(x.h(2), 1.0);
  EXPECT_LE(largest, 1.0);
  x.step({0, 0, 0, 1e-3, 0, 0});
  EXPECT_DOUBLE_EQ(x.h(2), 1.0);
  EXPECT_DOUBLE_EQ(x.sig[3], 0.0);
  EXPECT_NEAR(x.sig[0], x.sig[1], 1e-6 * std::fabs(x.sig[0]));
  // All products: the stiffness is that of the products at their state.
  const double vp = x.h(10), ep = x.h(6) / vp;
  const double pp = lee_tarver_phase_pressure(8.524e11, 1.802e10, 4.6, 1.3, 0.38, vp, ep);
  x.step({0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(x.k2, lee_tarver_jwl_pressure(8.524e11, 1.802e10, 4.6, 1.3, 0.38, vp, ep, pp),
              1e-9 * x.k2);
}

TEST_F(LeeTarverTest, MixedPhasesEndInPressureEquilibrium) {
  BrittlePoint x = explosive(0.01, 1e7, 1e2);
  x.path(hydrostatic(-0.03), 6);
  bool mixed = false;
  for (int i = 0; i < 400 && !mixed; ++i) {
    x.step({0, 0, 0, 0, 0, 0});
    mixed = x.h(2) > 0.05 && x.h(2) < 0.95;
  }
  ASSERT_TRUE(mixed);
  x.step({0, 0, 0, 0, 0, 0});
  const double pu = x.h(7), pp = x.h(8);
  EXPECT_LE(std::fabs(pu - pp), 0.01 * (0.001 * e0 + std::max(std::fabs(pu), std::fabs(pp))));
  EXPECT_NEAR(x.h(15), 1.0 - x.h(9) * (1.0 - x.h(2)) - x.h(10) * x.h(2), 1e-15);
}

// Pressures that only follow the energies, with no chemical energy: the
// unreacted pressure shrinks pass by pass but the residual measured against
// it stays 1, so the equilibrium never converges.
BrittlePoint stuck() {
  BrittlePoint x(46);
  x.at(1) = rho;
  x.at(14) = 0.5;  // unreacted: p = 0.5 e
  x.moduli(g, 1e9);
  x.setup(1e-6);
  x.h(2) = 0.5;
  x.h(5) = 1e6;
  x.h(6) = 1e6;
  return x;
}

TEST_F(LeeTarverTest, NonConvergedEquilibriumStopsTheRunWithAnErrorLine) {
  BrittlePoint x = stuck();
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        x.step({0, 0, 0, 0, 0, 0});
      },
      testing::ExitedWithCode(1),
      "Error: no pressure equilibrium of the reactive explosive in element 1, integration "
      "point 1: F = 0\\.50000E\\+00, residual = [0-9.]+E[-+][0-9]+");
}

TEST_F(LeeTarverTest, InsideTheMaterialLoopTheStopWaitsForItsElement) {
  BrittlePoint x = stuck();
  damage_defer_stop = 1;
  x.step({0, 0, 0, 0, 0, 0});
  damage_defer_stop = 0;
  ASSERT_TRUE(lee_tarver_stop.requested);
  // Passes 51 to 100 wrote their diagnostics, six lines each.
  close_output_unit(lee_tarver_diag_unit, false);
  const std::string diagnostics = read_file(lee_tarver_diag_name);
  size_t lines = 0, volume_lines = 0;
  for (size_t at = 0; (at = diagnostics.find('\n', at)) != std::string::npos; ++at) ++lines;
  for (size_t at = 0; (at = diagnostics.find("dV:", at)) != std::string::npos; ++at) ++volume_lines;
  EXPECT_EQ(lines, 6u * 50u);
  EXPECT_EQ(volume_lines, 50u);
  EXPECT_EQ(lee_tarver_stop.element, 1);
  EXPECT_DOUBLE_EQ(lee_tarver_stop.burn_fraction, 0.5);
  lee_tarver_stop_if_due(2);  // another element: nothing happens
  EXPECT_TRUE(lee_tarver_stop.requested);
  EXPECT_EXIT(lee_tarver_stop_if_due(1), testing::ExitedWithCode(1), "");
  lee_tarver_stop = LeeTarverStop{};
}

}  // namespace mat_lee_tarver_test
