// The anisotropic, composite, foam, fabric, laminate, rubber, cable and
// tissue materials through the set-up and stress-update dispatch: one
// element per type, driven twice, once with the deformation gradient U and
// once with R U (a rigid rotation on top), which must change neither the
// stress, the history nor the stiffness values; and the stiffness values the
// dispatch keeps for the time step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "element_model.h"
#include "rigid_rotation.h"
#include "materials/material_setup.h"
#include "materials/stress_update.h"
#include "numerics/curves/curve_table.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

namespace aniso_dispatch_test {

using Nine = rigid_rotation::Nine;
using Six = std::array<double, 6>;

// Each call to run() builds a one-element model from nothing. The curve counts and the step clock
// are globals that outlive a model, so the fixture sets them before each test and puts them back
// afterwards.
class AnisoDispatchTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    reset_curves();
    // The step size enters the results: the relaxation factor checked for type 28 is exp(-step /
    // 1e-4), so changing it here changes that expected value too.
    step_clock.step = 1e-6;
    step_clock.time = 1e-3;
  }
  void TearDown() override {
    reset_curves();
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    ElementModelTest::TearDown();
  }
  // Only the counts are cleared, not the stored curve arrays. run() therefore calls db_reset()
  // first, so that a curve made afterwards starts at record 1 with its pairs at 1.
  static void reset_curves() {
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
  }
  // One tabulated curve, user ID 1, record 1.
  static void curve(const std::vector<std::pair<double, double>>& pairs) {
    // The pairs must lie one after another in the order given, because the record below refers to
    // them only by its first and last pair number.
    for (const auto& [x, y] : pairs) put_r("ip_lc_val", {x, y});
    // The field names count from 1, hence the - 1 on each index; fields not set stay 0.
    std::vector<int32_t> ints(lc_record_width, 0);
    ints[lc_user_id - 1] = 1;
    ints[lc_first_pair - 1] = 1;
    ints[lc_last_pair - 1] = static_cast<int32_t>(pairs.size());
    ints[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", ints);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
    // The table from user ID to record needs one entry, since the largest ID is 1.
    room("ip_lc_u2i", "i", 1);
    ia[ip_lc_u2i] = 1;
    n_curves = n_curve_records = max_curve_id = 1;
  }

  // Copies rather than pointers into the model, because the next run() resets the store before the
  // two results are compared.
  struct Result {
    std::vector<double> stress, history, stiffness;
  };

  // A linear tetrahedron of the type, set up, then two steps with the
  // deformation gradient turn x U (turn the identity or a rotation).
  Result run(int32_t type, const std::vector<double>& prm, const Nine& turn, int32_t axes_at) {
    db_reset();
    reset_curves();
    // The group counts are cleared along with the store, so that the family made below is again
    // group 1, the one the dispatch is called for.
    for (int32_t& n : n_element_groups) n = 0;
    groups_.clear();
    if (type == 22 || type == 25 || type == 45) curve({{0.0, 1e6}, {1.0, 3e6}});
    material(type, prm);
    family(1, 1);
    room(seg(1, "fmat"), "r", 9);
    room(seg(1, "umat"), "r", 6);
    put_r(seg(1, "esize"), {0.01});
    finish();
    const int32_t hl = his_length[type];
    // Taken after finish(), when the segments are laid out, and used again after the last step to
    // copy the history.
    double* his = ra + *family_segments[family_tetl].history;
    if (axes_at > 0) {
      // Axes turned 30 degrees about z.
      const double c = std::cos(0.5236), s = std::sin(0.5236);
      // Three unit vectors in a row: (0.866, 0.5, 0), (-0.5, 0.866, 0) and z. axes_at counts from
      // 1, so axes_at = 11 fills history values 11 to 19.
      const double q[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
      for (int i = 0; i < 9; ++i) his[axes_at - 1 + i] = q[i];
    }
    // Set-up comes after the axes are written, so that it finds them in the history.
    init_materials();
    // Both entries are total stretches from the undeformed state, not increments. Each is
    // symmetric, so row or column storage gives the same nine numbers.
    const Nine steps[2] = {{1.02, 0.01, 0.0, 0.01, 0.99, 0.005, 0.0, 0.005, 0.985},
                           {1.04, 0.02, 0.0, 0.02, 0.975, 0.01, 0.0, 0.01, 0.97}};
    Six eps_old{};
    for (const Nine& u : steps) {
      // Small-strain measures of U: eps = U - I (engineering shears).
      const Six eps{u[0] - 1.0, u[4] - 1.0, u[8] - 1.0, 2.0 * u[3], 2.0 * u[7], 2.0 * u[6]};
      // The strains come from U alone and are the same with and without the rotation, which
      // reaches the material only through F. In xx the total goes 0.02, then 0.04, so both
      // increments are 0.02; the first is the whole strain because eps_old starts at zero.
      for (int i = 0; i < 6; ++i) {
        strain(1, 1, 1)[i] = eps[static_cast<size_t>(i)];
        deps(1, 1, 1)[i] = eps[static_cast<size_t>(i)] - eps_old[static_cast<size_t>(i)];
      }
      eps_old = eps;
      // The rotation multiplies from the left, F = R U, so it acts after the stretch and U stays
      // the right stretch of F.
      const Nine f = rigid_rotation::product(turn, u);
      double* fm = ra + *family_segments[family_tetl].fmat;
      for (int i = 0; i < 9; ++i) fm[i] = f[static_cast<size_t>(i)];
      double* um = ra + *family_segments[family_tetl].umat;
      // The order is xx, yy, zz, xy, yz, xz, the same as for the strains, but with the shears not
      // doubled.
      const double sym[6] = {u[0], u[4], u[8], u[3], u[7], u[6]};
      for (int i = 0; i < 6; ++i) um[i] = sym[i];
      material_update_dispatch(1);
    }
    Result r;
    r.stress.assign(stress(1, 1, 1), stress(1, 1, 1) + 6);
    r.history.assign(his, his + hl);
    const double* w = ra + *family_segments[family_tetl].stiffness;
    r.stiffness.assign(w, w + 6);
    return r;
  }
};

struct TypeCase {
  int32_t type;
  std::vector<double> prm;  // slots from 1
  int32_t axes_at;          // history position of the axes given before set-up
};

// Builds a card of 100 slots from (slot, value) pairs. Slots count from 1 and must not exceed 100;
// those not named are 0.
std::vector<double> slots(std::initializer_list<std::pair<int32_t, double>> values) {
  std::vector<double> p(100, 0.0);
  for (const auto& [k, v] : values) p[static_cast<size_t>(k - 1)] = v;
  return p;
}

std::vector<TypeCase> type_cases() {
  // Shear and bulk modulus for E = 1e9 and Poisson's ratio 0.3: E / (2 (1 + 0.3)) and E / (3 (1 -
  // 0.6)). They go into slots 43 and 44 and must agree with slots 2 and 3 of the same card.
  const double g = 1e9 / 2.6, k = 1e9 / 1.2;
  return {
      {9, slots({{1, 1600}, {2, 140e9}, {3, 10e9}, {4, 5e9}, {5, 0.3}, {6, 0.4}, {7, 1e4}, {8, 1e-5}, {43, 4e9}, {44, 9e9}}), 11},
      {22, slots({{1, 100}, {2, 1e8}, {3, 0.25}, {7, 1}, {8, 1e6}, {9, 0.1}, {43, 4e7}, {44, 6.7e7}}), 0},
      {23, slots({{1, 1600}, {2, 130e9}, {3, 9e9}, {4, 9e9}, {5, 0.02}, {6, 0.02}, {7, 0.4}, {8, 5e9}, {9, 3e9}, {10, 5e9}, {13, 2e9}, {14, 1.5e9}, {15, 50e6}, {16, 200e6}, {18, 300e6}, {19, 100e6}, {20, 70e6}, {21, 60e6}, {27, 0.9}, {28, 0.1}, {29, 10}, {32, 2}, {33, 2}, {34, 2}, {35, 2}, {53, 1}, {54, 1}, {43, 5e9}, {44, 10e9}}), 0},
      {25, slots({{1, 1800}, {2, 1e9}, {3, 0.3}, {4, 200e9}, {10, 1}, {11, 0.5}, {15, 1}, {16, 0.3}, {18, 1e5}, {19, 1e10}, {43, g}, {44, k}}), 0},
      {26, slots({{1, 1500}, {2, 60e9}, {3, 20e9}, {4, 5e9}, {5, 0.3}, {7, 10e9}, {8, 4e9}, {10, 0.25}, {11, 0.3}, {12, 0.05}, {13, -0.05}, {15, 2}, {17, 1.0}, {43, 5e9}, {44, 20e9}}), 2},
      {28, slots({{1, 1100}, {2, 3e6}, {7, 0.4e6}, {8, 0.1e6}, {9, 1e6}, {10, 1e-4}, {11, 2e6}, {12, 1e-3}, {43, 1e6}, {44, 1e9}}), 0},
      {30, slots({{1, 1000}, {2, 1e4}, {7, 0.2}, {8, 0.5}, {9, 1e6}, {16, 1e5}, {17, 2}, {19, 2}, {20, 0.5}, {43, 1e4}, {44, 1e6}}), 1},
      {35, slots({{1, 1500}, {2, 1e9}, {3, 0.3}, {7, 5e9}, {8, 2e10}, {43, g}, {44, k}}), 0},
      {36, slots({{1, 1600}, {2, 130e9}, {3, 9e9}, {4, 9e9}, {7, 0.02}, {8, 0.02}, {9, 0.4}, {10, 5e9}, {11, 3e9}, {12, 5e9}, {13, 2e9}, {14, 1.5e9}, {15, 50e6}, {16, 200e6}, {18, 100e6}, {19, 70e6}, {21, 0.02}, {22, 0.9}, {23, 0.1}, {24, 10}, {25, 0.1}, {26, 1}, {27, 2}, {28, 2}, {29, 2}, {30, 2}, {31, 0.1}, {32, 0.1}, {33, 0.1}, {34, 20}}), 1},
      {37, slots({{1, 1600}, {2, 60e9}, {3, 60e9}, {4, 9e9}, {7, 0.05}, {8, 0.02}, {9, 0.02}, {10, 5e9}, {11, 3e9}, {12, 3e9}, {13, 1e9}, {14, 0.8e9}, {15, 1e9}, {16, 0.8e9}, {18, 100e6}, {19, 70e6}, {21, 0.02}, {22, 0.9}, {23, 0.1}, {24, 10}, {25, 0.1}, {26, 1}, {27, 2}, {28, 2}, {29, 2}, {30, 2}}), 1},
      {40, slots({{1, 1100}, {2, 3e6}, {3, 0.49}, {7, 1e6}, {8, 3}, {9, 0.5}, {10, 1}, {11, 0.3}, {12, 1}, {13, 0.05}, {14, -1}, {15, 2e5}, {18, 2}, {19, 1e-5}, {21, 1e3}, {43, 1e6}, {44, 1e9}}), 0},
      {43, slots({{1, 2000}, {2, 70e9}, {3, 0.3}, {7, 1e9}, {8, 0.05}, {9, 2}, {10, 0.5}, {11, 0.01}, {12, 0.03}, {13, 0.2}, {14, 0.5}, {43, 70e9 / 2.6}, {44, 70e9 / 1.2}}), 1},
      {44, slots({{1, 1200}, {2, 1e7}, {3, 0.3}, {7, 50e9}, {8, 0.01}, {9, 0.05}, {10, 0.07}, {11, 0.06}, {12, 1e6}, {16, 1.5708}, {19, 0.3}, {20, 0.2}, {23, 10}, {43, 1e7 / 2.6}, {44, 1e7 / 1.2}}), 17},
      {45, slots({{1, 50}, {2, 20e6}, {3, 0.2}, {7, 0.6}, {8, 1}, {11, 0.5e6}, {12, 1}, {14, 1e5}, {43, 20e6 / 2.4}, {44, 20e6 / 1.8}}), 0},
  };
}

TEST_F(AnisoDispatchTest, ARigidRotationOnTheDeformationGradientChangesNothing) {
  // A rotation about (0, 0.6, 0.8).
  const double n[3] = {0.0, 0.6, 0.8};
  // The axis has unit length (0.36 + 0.64 = 1) and lies along no coordinate axis, so the rotation
  // mixes all three directions.
  const Nine r = rigid_rotation::about(n, 0.8);
  const Nine identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const TypeCase& t : type_cases()) {
    const Result plain = run(t.type, t.prm, identity, t.axes_at);
    const Result turned = run(t.type, t.prm, r, t.axes_at);
    // The tolerance follows the largest stress component, so a small component is not held to its
    // own rounding: a peak of 1e8 allows 10. The floor of 1 keeps it above zero when the stresses
    // are tiny.
    double scale = 1.0;
    for (double x : plain.stress) scale = std::max(scale, std::fabs(x));
    bool any = false;
    for (int i = 0; i < 6; ++i) {
      EXPECT_TRUE(std::isfinite(plain.stress[static_cast<size_t>(i)])) << "type " << t.type;
      EXPECT_NEAR(turned.stress[static_cast<size_t>(i)], plain.stress[static_cast<size_t>(i)], 1e-7 * scale)
          << "type " << t.type << " stress " << i;
      // Two runs that both gave zero stress would agree trivially, so at least one component must
      // be nonzero.
      any = any || plain.stress[static_cast<size_t>(i)] != 0.0;
    }
    EXPECT_TRUE(any) << "type " << t.type << ": the path loads the point";
    // History values differ widely in size, so each has its own tolerance: absolute near zero,
    // relative for large values.
    for (size_t i = 0; i < plain.history.size(); ++i)
      EXPECT_NEAR(turned.history[i], plain.history[i], 1e-7 * (1.0 + std::fabs(plain.history[i])))
          << "type " << t.type << " history " << i + 1;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(turned.stiffness[static_cast<size_t>(i)], plain.stiffness[static_cast<size_t>(i)],
                  1e-7 * (1.0 + std::fabs(plain.stiffness[static_cast<size_t>(i)])))
          << "type " << t.type << " stiffness " << i + 1;
  }
}

TEST_F(AnisoDispatchTest, StiffnessValuesForTheTimeStep) {
  const Nine identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const TypeCase& t : type_cases()) {
    // Only these two types have their values written out below; the others are covered by the
    // rotation test alone.
    if (t.type != 28 && t.type != 35) continue;
    const Result r = run(t.type, t.prm, identity, t.axes_at);
    // p counts from 0 and the slots from 1, so p[6] is slot 7 and p[42] is slot 43.
    const double* p = t.prm.data();
    if (t.type == 35) {
      // Raised by the update to Ef/2 + G + Ef2 e_max and Ef/3 + K + Ef2 e_max.
      // The largest principal stretch of the last step's U.
      const double u[6] = {1.04, 0.975, 0.97, 0.02, 0.01, 0.0};
      double stretch[3];
      EIGVAL_3X3_SYMM(u, stretch);
      // The first eigenvalue is taken as the largest. Here it is about 1.0458, giving emax of
      // about 0.0447 and a rise of about 8.9e8 over the 2.88e9 of Ef/2 + G.
      const double emax = std::log(stretch[0]);
      EXPECT_GE(r.stiffness[0], 0.5 * p[6] + p[42]);
      // Both values must rise by the same amount above their own base; the next check fixes how
      // large that amount is.
      EXPECT_NEAR(r.stiffness[0] - (0.5 * p[6] + p[42]), r.stiffness[1] - (p[6] / 3.0 + p[43]), 1e-3);
      EXPECT_NEAR(r.stiffness[0], 0.5 * p[6] + p[42] + p[7] * emax, 1e-9 * r.stiffness[0]);
    } else {
      // s3 = (G1 + G2) / sqrt(2 K rho); k4 the smaller relaxation factor.
      EXPECT_DOUBLE_EQ(r.stiffness[2], 3e6 / std::sqrt(2.0 * 1e9 * 1100.0));
      // The two relaxation times on the card are 1e-4 and 1e-3. With the step of 1e-6 their
      // factors are about 0.990 and 0.999, so the shorter time gives the smaller one.
      EXPECT_DOUBLE_EQ(r.stiffness[3], std::exp(-1e-6 / 1e-4));
      EXPECT_EQ(r.stiffness[0], 1e6) << "slot 43 at set-up, never changed";
    }
  }
}

}  // namespace aniso_dispatch_test
