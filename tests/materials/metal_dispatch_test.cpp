// The further metal models through the set-up and stress-update dispatch of
// one linear tetrahedron: the stiffness values each type writes for the
// critical time step, at set-up and after a step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "element_model.h"
#include "maths/ip_shape_tables.h"
#include "materials/material_setup.h"
#include "materials/stress_update.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/function_slots.h"
#include "report/input_errors.h"

namespace metal_dispatch_test {

// Builds small models of linear tetrahedra in the program's global arrays, runs the material
// set-up and, for five material types, one stress update, then reads the results back from those
// arrays. MetalDispatchTest supplies a steel parameter list and pointers into the tetrahedron
// segments of ra; GradedMaterialTest adds position functions and two elements whose points see
// different parameters. The order matters: material, family and finish build the model, start
// values go into the history, init_materials runs, and strains are written just before
// stress_update_cpu. The step clock and curve counters are shared globals that the fixtures set
// and put back.
class MetalDispatchTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    step_clock.step = 1e-6;
    step_clock.time = 1e-3;
  }
  void TearDown() override {
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    ElementModelTest::TearDown();
  }
  // Density 7850, E 2e11, nu 0.3 with the derived slots.
  static std::vector<double> steel() {
    // p counts from 0 while the parameter slots count from 1, so p[6] is slot 7. The derived
    // values are G = 2e11 / 2.6 = 7.69e10 in p[41] and p[42] and K = 2e11 / 1.2 = 1.67e11 in
    // p[43]; they must be changed together with E and nu.
    std::vector<double> p(100, 0.0);
    const double e = 2e11, nu = 0.3;
    p[0] = 7850.0;
    p[1] = e;
    p[2] = nu;
    p[41] = p[42] = e / (2 * (1 + nu));
    p[43] = e / (3 * (1 - 2 * nu));
    return p;
  }
  static double* stiffness() { return ra + *family_segments[family_tetl].stiffness; }
  static double* history() { return ra + *family_segments[family_tetl].history; }
};

constexpr double g_steel = 2e11 / 2.6, k_steel = 2e11 / 1.2;

struct Case {
  int32_t type;
  std::function<void(std::vector<double>&)> parameters;
  std::function<void(double*)> history;                         // before the set-up
  double gamma;                                                 // engineering shear of the step
  std::vector<std::pair<int, double>> after_setup, after_step;  // slot (from 1), value
};

TEST_F(MetalDispatchTest, StiffnessValuesOfEachType) {
  const double alpha = 50.0, gamma = 1e-4;
  // Equivalent strain of the shear step: the tensor shear gamma / 2 counts twice, so y = gamma /
  // sqrt(3) = 5.77e-5. The shear stiffness of type 32 then rises by 2 * 50 * 5.77e-5, or 0.58 %.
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
       [](double* h) { h[2] = 300.0; },
       1e-4,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel}, {2, k_steel}, {3, 0.0}}},
      {24,
       [](std::vector<double>& p) { p[6] = 1e9; },
       [](double*) {},
       1e-4,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel}, {2, k_steel}, {3, 0.0}}},
      {48,
       [](std::vector<double>& p) {
         p[6] = 200e6;
         p[14] = 1e9;
         p[22] = 700.0;
       },
       [](double* h) { h[4] = 900.0; },
       1e-4,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel}, {2, k_steel}, {3, 0.0}}},
      {50,
       [](std::vector<double>& p) {
         p[6] = 400e6;
         // This value and the next decide the third and fourth stiffness values after the step:
         // 1e4 / sqrt(2 * 2e11 * 7850) = 1.78e-4 and exp(-1e-6 / 1e-5) = 0.905, with the step
         // length from SetUp.
         p[9] = 1e4;
         p[10] = 1e-5;
       },
       [](double* h) { h[1] = 293.0; },
       1e-4,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel}, {2, k_steel}, {3, 1e4 / std::sqrt(2 * 2e11 * 7850.0)}, {4, std::exp(-0.1)}}},
      {32,
       [alpha](std::vector<double>& p) {
         p[6] = 300e6;
         p[13] = alpha;
       },
       [](double*) {},
       gamma,
       {{1, g_steel}, {2, k_steel}},
       {{1, g_steel * (1 + 2 * alpha * y)}, {2, k_steel}, {3, 0.0}, {4, 0.0}}},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp, so closing that model before opening a new one keeps
    // the calls in pairs and gives every type a model of its own.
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
    // G * gamma is 7.69e6, far below the yield parameters of the cases. The 20 % margin leaves
    // room for the stiffening and viscous parts that some types add.
    EXPECT_NEAR(stress(1, 1, 1)[3], g_steel * c.gamma, 0.2 * g_steel * c.gamma)
        << "type " << c.type << ": an elastic shear step";
  }
}

// Two linear tetrahedra whose points lie at x = 0 and x = 1, and functions
// of the position compiled into curve records.
class GradedMaterialTest : public MetalDispatchTest {
 protected:
  void SetUp() override {
    MetalDispatchTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    curve_phase = 0;
    for (double& v : ip_shape_value_tables.tetl) v = 0.25;
  }
  void TearDown() override {
    for (double& v : ip_shape_value_tables.tetl) v = 0.0;
    n_curves = n_functions = n_curve_records = max_curve_id = 0;
    MetalDispatchTest::TearDown();
  }
  // A function record of the position (evaluated on demand).
  int32_t position_function(int32_t user_id, std::string text) {
    const int32_t record = ++n_curve_records;
    n_functions = record;
    std::vector<int32_t> ints(lc_record_width, 0);
    ints[lc_user_id - 1] = user_id;
    ints[lc_kind - 1] = kind_on_demand;
    put_i("ip_lc_idat", ints);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
    reserve_function_slots(record);
    int32_t level = 0, special = 0;
    compile_function_slot(record, text, 1, static_cast<int32_t>(text.size()), level, special, 0, 0,
                          0);
    return record;
  }
  // The model: material of type 29 with the function references, elements
  // whose corner nodes are centred on x = 0 and x = 1.
  void build(const std::vector<double>& p, const std::vector<std::pair<int, int32_t>>& functions) {
    material(29, p);
    std::vector<int32_t> fcn(100, 0);
    for (auto [k, record] : functions) fcn[static_cast<size_t>(k - 1)] = record;
    put_i("ip_mat_fcn", fcn);
    family(1, 2);
    finish();
    // One corner lies 0.4 beyond x0 and three lie 0.4 / 3 before it, so the offsets cancel. With
    // the shape values of 0.25 the integration point falls exactly on x0.
    std::vector<double> xyz;
    for (double x0 : {0.0, 1.0})
      for (int c = 0; c < 4; ++c)
        xyz.insert(xyz.end(),
                   {x0 + (c == 1 ? 0.4 : -0.4 / 3), c == 2 ? 1.0 : 0.0, c == 3 ? 1.0 : 0.0});
    put_r("ip_node_coord", xyz);
    put_i(seg(1, "node"), {1, 2, 3, 4, 5, 6, 7, 8});
  }
  // An element has 22 history values and h counts from 1: value 4 of element 2 is entry 22 + 3 =
  // 25.
  static double point_history(int32_t e, int32_t h) { return history()[(e - 1) * 22 + h - 1]; }
};

TEST_F(GradedMaterialTest, FieldParametersVaryFromPointToPoint) {
  std::vector<double> p = steel();
  p[6] = 300e6;  // A (replaced by its function)
  p[7] = 500e6;  // B, the same everywhere
  p[11] = 300.0;
  p[12] = 1800.0;
  p[13] = 0.0;  // eps0: 1
  const int32_t a = position_function(5, "3e8*(1+x)");
  const int32_t e = position_function(6, "2e11+1e11*x");
  build(p, {{7, a}, {2, e}});
  history()[18] = 999.0;  // reset to T0 by the set-up
  init_materials();
  for (int32_t el : {1, 2}) {
    // At x = 1 the functions give A = 6e8 and E = 3e11, so G is 1.15e11 there against 7.69e10 at x
    // = 0.
    const double x = el - 1.0;
    EXPECT_NEAR(point_history(el, 4), 3e8 * (1 + x), 1e-3) << "A of element " << el;
    EXPECT_EQ(point_history(el, 5), 500e6) << "B without a function";
    EXPECT_NEAR(point_history(el, 2), (2e11 + 1e11 * x) / 2.6, 1.0) << "G of element " << el;
    EXPECT_EQ(point_history(el, 11), 1.0) << "eps0 0 becomes 1";
    EXPECT_EQ(point_history(el, 13), 0.9) << "k 0 becomes 0.9";
    EXPECT_EQ(point_history(el, 19), 300.0) << "T starts at T0";
    EXPECT_NEAR(point_history(el, 22), 3e8 * (1 + x), 1e-3) << "yield output starts at A";
    EXPECT_NEAR(stiffness()[6 * (el - 1)], (2e11 + 1e11 * x) / 2.6, 1.0) << "the point's G";
  }
}

TEST_F(GradedMaterialTest, SofteningNeedsTmAboveT0AtEveryPoint) {
  std::vector<double> p = steel();
  p[6] = 300e6;
  p[10] = 1.0;                                             // m
  p[11] = 300.0;                                           // T0
  // The first element satisfies Tm > T0 and the second does not, so a check of the first point
  // alone would let this model through.
  const int32_t tm = position_function(7, "1800-2000*x");  // 1800, then -200
  build(p, {{13, tm}});
  // The exit check matches text on stderr, so the child process joins its stdout to it before the
  // set-up stops the run.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_materials();
      },
      testing::ExitedWithCode(1), "Reference temperature");
}

}  // namespace metal_dispatch_test
