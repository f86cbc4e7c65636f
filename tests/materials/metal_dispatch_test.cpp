// The further metal models through the set-up and stress-update dispatch of
// one linear tetrahedron: the stiffness values each type writes for the
// critical time step, at set-up and after a step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "element_model.h"
#include "materials/material_setup.h"
#include "materials/stress_update.h"

namespace {

class MetalDispatchTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    time_step = 1e-6;
    sim_time = 1e-3;
  }
  void TearDown() override {
    time_step = 1e-20;
    sim_time = 0.0;
    ElementModelTest::TearDown();
  }
  // Density 7850, E 2e11, nu 0.3 with the derived slots.
  static std::vector<double> steel() {
    std::vector<double> p(100, 0.0);
    const double e = 2e11, nu = 0.3;
    p[0] = 7850.0;
    p[1] = e;
    p[2] = nu;
    p[41] = p[42] = e / (2 * (1 + nu));
    p[43] = e / (3 * (1 - 2 * nu));
    return p;
  }
  static double* stiffness() { return ra + *family_segments[1].stiffness; }
  static double* history() { return ra + *family_segments[1].history; }
};

constexpr double g_steel = 2e11 / 2.6, k_steel = 2e11 / 1.2;

struct Case {
  int32_t type;
  std::function<void(std::vector<double>&)> parameters;
  std::function<void(double*)> history;  // before the set-up
  double gamma;                          // engineering shear of the step
  std::vector<std::pair<int, double>> after_setup, after_step;  // slot (from 1), value
};

TEST_F(MetalDispatchTest, StiffnessValuesOfEachType) {
  const double alpha = 50.0, gamma = 1e-4;
  const double y = std::sqrt(2.0 / 3.0 * 2.0 * (gamma / 2) * (gamma / 2));
  const std::vector<Case> cases = {
      {41,
       [](std::vector<double>& p) {
         p[6] = 100e6;
         p[8] = 1.0;
         p[11] = 500e6;
         p[16] = 0.002;
         p[18] = 1.0;
       },
       [](double* h) { h[2] = 300.0; }, 1e-4,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel}, {2, k_steel}, {3, 0.0}}},
      {32,
       [alpha](std::vector<double>& p) {
         p[6] = 300e6;
         p[13] = alpha;
       },
       [](double*) {}, gamma,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel * (1 + 2 * alpha * y)}, {2, k_steel}, {3, 0.0}, {4, 0.0}}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::vector<double> p = steel();
    c.parameters(p);
    material(c.type, p);
    family(1, 1);
    finish();
    c.history(history());
    init_materials();
    for (auto [s, v] : c.after_setup)
      EXPECT_NEAR(stiffness()[s - 1], v, 1e-9 * std::fabs(v)) << "type " << c.type << " slot " << s;
    deps(1, 1, 1)[3] = c.gamma;
    strain(1, 1, 1)[3] = c.gamma;
    stress_update_cpu();
    for (auto [s, v] : c.after_step)
      EXPECT_NEAR(stiffness()[s - 1], v, 1e-9 * std::fabs(v) + 1e-12)
          << "type " << c.type << " slot " << s << " after a step";
    EXPECT_NEAR(stress(1, 1, 1)[3], g_steel * c.gamma, 0.2 * g_steel * c.gamma)
        << "type " << c.type << ": an elastic shear step";
  }
}

}  // namespace
