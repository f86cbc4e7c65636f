// The pressure-dependent, brittle and reactive models and the fluid through
// the set-up and stress-update dispatch of one linear tetrahedron: the
// stiffness values each type leaves for the critical time step, the element
// failure of the concrete with the crush law, and the stop of the explosive
// named by the element's own user ID.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "element_model.h"
#include "materials/mat_lee_tarver.h"
#include "materials/material_setup.h"
#include "materials/stress_update.h"
#include "report/output_file_names.h"
#include "platform/full_teams.h"

#include <omp.h>

namespace brittle_dispatch_test {

// Each test fills the model in the same order: material, family, finish, init_materials, then
// history or strain, then the stress update. The clock and the output names are globals that
// outlive the fixture, so TearDown puts them back.
class BrittleDispatchTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    step_clock.step = 1e-6;
    step_clock.time = 1e-3;
    output_file_names.folder = file("x").parent_path().string() + "/";
  }
  void TearDown() override {
    close_output_unit(lee_tarver_diag_unit, false);
    output_file_names.folder.clear();
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    ElementModelTest::TearDown();
  }
  // Looked up through the segment table on each call, so the pointer is right again after a case
  // has rebuilt the model.
  static double* stiffness() { return ra + *family_segments[family_tetl].stiffness; }
  static double* history() { return ra + *family_segments[family_tetl].history; }
  // A hydrostatic strain step of the single point.
  static void compress(double e) {
    // Both the increment and the total strain are set, as the update does not get one from the
    // other here. The volumetric step is 3 e: -1e-7 gives -3e-7.
    for (int i = 0; i < 3; ++i) {
      deps(1, 1, 1)[i] = e;
      strain(1, 1, 1)[i] += e;
    }
  }
};

// Indices count from 0 and slots from 1: p[42] and p[43] are slots 43 and 44, the shear and bulk
// modulus.
std::vector<double> block(double rho, double g, double k) {
  std::vector<double> p(100, 0.0);
  p[0] = rho;
  p[42] = g;
  p[43] = k;
  return p;
}

struct Case {
  int32_t type;
  std::function<void(std::vector<double>&)> parameters;
  double step;  // hydrostatic strain increment
  std::vector<std::pair<int, double>> after_setup, after_step;  // slot (from 1), value
};

TEST_F(BrittleDispatchTest, StiffnessValuesOfEachType) {
  const double g = 12e9, k = 14e9;
  const double e_concrete = 28e9, s3_concrete = 1e5 / std::sqrt(2.0 * e_concrete * 2300.0);
  // The expected slots are 1 shear modulus, 2 bulk modulus, 3 a damping value c / sqrt(2 E rho),
  // and 4 a decay factor for the types that set one.
  const std::vector<Case> cases = {
      {34,
       [&](std::vector<double>& p) {
         p[1] = e_concrete;
         const std::vector<double> deck = {14e9, 30e9, 30e6, 500e6, 0.05, 0, 4e6, 40e6, 0, 1,
                                           0.001, 0.01, 1e5};
         for (size_t i = 0; i < deck.size(); ++i) p[6 + i] = deck[i];
         p[20] = 40.0 / 60.0;
         p[30] = -5e6;
         p[31] = 48.0 / 44.0;
       },
       -1e-7,
       {{1, g}, {2, k}, {3, s3_concrete}},
       {{1, g}, {2, 14e9}, {3, s3_concrete}, {4, 0.0}}},
      {47,
       [](std::vector<double>& p) {
         p[1] = 30e9;
         p[6] = 10.0;   // c
         // The decay factor expected after the step is exp(-dt / c_dec): the fixture's step of
         // 1e-6 over 1e-5 gives exp(-0.1).
         p[7] = 1e-5;   // c_dec
         p[8] = 50e6;   // sig_c
       },
       -1e-7,
       {{1, g}, {2, k}, {3, 10.0 / std::sqrt(2.0 * 30e9 * 2300.0)}},
       {{1, g}, {2, k}, {4, std::exp(-0.1)}}},
      {49,
       [](std::vector<double>& p) {
         // This type takes its moduli from its own card: K = 1e6 and nu = 0.3 give G = 3K (1 - 2
         // nu) / (2 (1 + nu)) = 1e6 * 0.6 / 1.3, and the block's g and k must not show up.
         p[2] = 0.3;
         p[6] = 1.2;
         p[7] = 0.2;
         p[8] = 0.05;
         p[9] = 1.0;
         p[10] = 1e6;
         p[11] = 2e5;
       },
       -1e-7,
       {{1, 1e6 * 0.6 / 1.3}, {2, 1e6}},
       {{1, 1e6 * 0.6 / 1.3}, {2, 1e6}}},
      {21,
       [](std::vector<double>& p) {
         // Set-up leaves the block's bulk modulus of 14e9, but the step replaces it by the slope
         // of the elastic branch, 16e6 / 0.001 = 16e9. The volumetric strain of 3e-6 stays far
         // below that branch's end at 0.001.
         const std::vector<double> deck = {0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1.0, 0.01, 7.0,
                                           16e6, 0.001, 800e6, 0.1, 0.04, 1.0, 85e9};
         for (size_t i = 0; i < deck.size(); ++i) p[6 + i] = deck[i];
       },
       -1e-6,
       {{1, g}, {2, k}},
       {{1, g}, {2, 16e9}}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::vector<double> p = block(2300.0, g, k);
    c.parameters(p);
    material(c.type, p);
    family(1, 1);
    finish();
    init_materials();
    for (auto [s, v] : c.after_setup)
      EXPECT_NEAR(stiffness()[s - 1], v, 1e-9 * std::fabs(v)) << "type " << c.type << " slot " << s;
    compress(c.step);
    stress_update_cpu();
    // The absolute part of the tolerance is needed where the expected value is 0, as in slot 4 of
    // type 34; a relative one alone would be zero there.
    for (auto [s, v] : c.after_step)
      EXPECT_NEAR(stiffness()[s - 1], v, 1e-9 * std::fabs(v) + 1e-12)
          << "type " << c.type << " slot " << s << " after a step";
    EXPECT_EQ(fail(1, 1), 0) << "type " << c.type;
  }
}

TEST_F(BrittleDispatchTest, CrushConcreteWithErodeOneFailsItsElement) {
  std::vector<double> p = block(2440.0, 14.86e9, 16e9);
  // The nineteenth value lands in p[24], slot 25, and is the erode flag; the two zeros before it
  // only keep the position.
  const std::vector<double> deck = {0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1.0, 0.01, 7.0,
                                    16e6, 0.001, 800e6, 0.1, 0.04, 1.0, 85e9, 0, 0, 1.0};
  for (size_t i = 0; i < deck.size(); ++i) p[6 + i] = deck[i];
  material(21, p);
  family(1, 2);
  finish();
  init_materials();
  const int32_t hl = his_length[21];
  // History is stored element by element with hl values per point, so hl + 1 is the second value,
  // the damage, of element 2. No strain is applied: the failure comes from this damage alone.
  history()[hl + 1] = 1.0;  // the second element's point is fully damaged
  stress_update_cpu();
  EXPECT_EQ(fail(1, 1), 0);
  EXPECT_EQ(fail(1, 2), 1);
  // Closing the unit first makes sure the listing is on disk before it is read. The elements' user
  // IDs are 1234 and 1235, and only the failed one may appear.
  close_output_unit(eroded_elements_unit, false);
  std::ifstream in(output_file_names.eroded_elements);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("1235"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("1234"), std::string::npos) << text.str();
}

TEST_F(BrittleDispatchTest, ExplosiveStopNamesTheElementOfItsOwnFamily) {
  std::vector<double> p = block(1842.0, 3.54e9, 1e9);
  p[13] = 0.5;  // unreacted pressure 0.5 e; no products' pressure, no chemical energy
  material(46, p);
  family(1, 2);
  finish();
  init_materials();
  const int32_t hl = his_length[46];
  for (int32_t e = 0; e < 2; ++e) {
    double* h = history() + e * hl;
    h[1] = 0.5;
    h[4] = 1e6;
    h[5] = 1e6;
  }
  // The death test matches its pattern against stderr only, so stdout is redirected there to catch
  // the message whichever stream it goes to. The stop ends the child process, not the test run.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        stress_update_cpu();
      },
      testing::ExitedWithCode(1),
      "Error: no pressure equilibrium of the reactive explosive in element 1234, integration "
      "point 1");
}

// Points of one group at different degradations: each point's spall
// strength is its own, whatever thread updates it.
TEST_F(BrittleDispatchTest, CeramicSpallStrengthIsEachPointsOwnInParallel) {
  constexpr int32_t n = 64;
  // Builds the whole model anew for each thread count, so both runs start from the same state and
  // differ only in the team size.
  auto run = [&](int threads) {
    TearDown();
    SetUp();
    std::vector<double> p = block(3800.0, 150e9, 200e9);
    const std::vector<double> deck = {2e9, 1.0, 0.2e9, 1.0, 0.02, 0.3e9, 1e-6, 1.0, 200e9};
    for (size_t i = 0; i < deck.size(); ++i) p[6 + i] = deck[i];
    p[17] = 1.0;
    p[18] = p[19] = p[20] = 1e20;
    p[21] = 0.1;
    p[79] = 8.0;
    p[80] = 3.0;
    p[82] = 1e20;
    p[83] = 1e-6;
    p[84] = 1.0;
    material(31, p);
    family(1, n);
    finish();
    init_materials();
    const int32_t hl = his_length[31];
    for (int32_t e = 0; e < n; ++e) {
      history()[e * hl] = 0.02 * e / n;      // h1
      // Degradation rises from 0 to 0.9 * 63 / 64 = 0.886, so no two points share a spall
      // strength, and a value carried over from another point can change the result.
      history()[e * hl + 3] = 0.9 * e / n;   // h4: degradation
      for (int i = 0; i < 3; ++i) {
        deps(1, e + 1, 1)[i] = 1e-4 / 3.0;
        strain(1, e + 1, 1)[i] = 1e-4 / 3.0;
      }
      // The tension comes from the volume ratio: 200e9 * 0.0004 = 80 MPa.
      ra[*family_segments[family_tetl].volume + e] = 1.0004;  // 80 MPa of tension
    }
    // The thread count is process-wide, so it is saved here and restored after the update for the
    // tests that follow.
    const int previous = omp_get_max_threads();
    const FullTeams full;
    omp_set_num_threads(threads);
    stress_update_cpu();
    omp_set_num_threads(previous);
    std::vector<double> spall(n);
    for (int32_t e = 0; e < n; ++e) spall[static_cast<size_t>(e)] = history()[e * hl + 4];
    return spall;
  };
  const std::vector<double> serial = run(1), parallel = run(3);
  // The spall strength sig_spall (1 - D): intact points hold, degraded ones spall.
  EXPECT_DOUBLE_EQ(serial.front(), 0.0);
  EXPECT_DOUBLE_EQ(serial.back(), 1.0);
  // Exact equality and no tolerance: a point's result may not depend on which thread updates it or
  // on what that thread did before.
  for (int32_t e = 0; e < n; ++e)
    EXPECT_EQ(parallel[static_cast<size_t>(e)], serial[static_cast<size_t>(e)]) << e;
}

}  // namespace brittle_dispatch_test
