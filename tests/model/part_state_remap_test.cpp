// The part state remap between two identical unit hexahedra (source part 1,
// target part 2, each with its own nodes): stresses, copied history values,
// deformation gradients and velocities come over unchanged; only the
// effective plastic strain is smoothed through nodal averages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/integration_point_state.h"
#include "database/history_access.h"
#include "database/model_fixture.h"
#include "elements/ip_tables.h"
#include "database/history_tables.h"
#include "model/setup/part_state_remap.h"

namespace {

// Each test starts from two coincident one-element parts written straight into the global tables.
// SetUp gives the source's eight integration points values that vary from point to point, then
// remap_state is called with the two part numbers and four switches, and the target is read back
// and compared with the source. The table lengths, the connectivity and the history offsets depend
// on each other, so SetUp has to fill them in the order shown.
constexpr int32_t source_type = 3, target_type = 5;

class PartStateRemap : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    hexl_ip_tables();
    // The two materials differ in history length, so the target has two values (4 and 5) with no
    // counterpart in the source. The plastic strain is value 2 in both. These lengths must be set
    // before the history offsets and the room for the history are computed from them.
    his_length[source_type] = 3;
    his_pos_plastic_strain[source_type] = 2;
    his_length[target_type] = 5;
    his_pos_plastic_strain[target_type] = 2;
    n_nodes = 16;
    n_parts = 2;
    n_materials = 2;
    const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<double> coords, velo;
    for (int copy = 0; copy < 2; ++copy)
      for (const auto& x : corner) {
        coords.insert(coords.end(), {x[0], x[1], x[2]});
        // A linear velocity field on the source nodes; the target's are 0.
        if (copy == 0)
          velo.insert(velo.end(), {1.0 + x[0], 2.0 * x[1], -3.0 * x[2] + x[0]});
        else
          velo.insert(velo.end(), {0.0, 0.0, 0.0});
      }
    put_r("ip_node_coord", coords);
    put_r("ip_node_velo", velo);
    element_count[family_hexl] = 2;
    // The coordinates were appended copy by copy, so nodes 1 to 8 are the source's corners and 9
    // to 16 the target's, in the same corner order.
    put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    put_i("ip_hexl_pid", {1, 2});
    put_i("ip_part_matid", {1, 2});
    put_i("ip_mat_type", {source_type, target_type});
    // History offsets count from 1. The source takes 8 * 3 = 24 values, so the target starts at
    // 25, and the 8 * (3 + 5) = 64 values reserved next hold both.
    put_i("ip_hexl_lochis", {1, 1 + 8 * his_length[source_type]});
    room("ip_hexl_history", "r", 8 * (his_length[source_type] + his_length[target_type]));
    room("ip_hexl_stress", "r", 2 * 8 * 6);
    room("ip_hexl_fmat", "r", 2 * 8 * 9);
    room("ip_hexl_ini_fmat", "r", 2 * 8 * 9);
    room("ip_hexl_inifmat_flg", "i", 2);
    // Most values scale with ip, so a value taken from the wrong integration point would fail the
    // exact comparisons.
    for (int32_t ip = 1; ip <= 8; ++ip) {
      const double s[6] = {1.0 * ip, 2.0 * ip, 3.0, 4.0, 5.0 * ip, -6.0};
      element_ip_stress_set(1, 2, ip, s);
      double f[9] = {1.0 + 0.01 * ip, 0.0, 0.02, 0.0, 1.0, 0.0, 0.0, 0.03 * ip, 1.0};
      element_ip_deformation_gradient_set(1, 2, ip, f);
      element_ip_history_set(1, 2, ip, 1, 10.0 * ip);
      element_ip_history_set(1, 2, ip, 2, 0.01 * ip);
      element_ip_history_set(1, 2, ip, 3, -1.0 * ip);
      // The target's history starts at 7.0, a value the source never holds, so a value that was
      // not overwritten can be told apart.
      for (int32_t k = 1; k <= 5; ++k) element_ip_history_set(2, 2, ip, k, 7.0);
    }
  }
};

TEST_F(PartStateRemap, IdenticalMeshesReproduceTheSourceState) {
  remap_state({1, 2, true, true, true, true});
  for (int32_t ip = 1; ip <= 8; ++ip) {
    double s[6], t[6], f[9], g[9];
    element_ip_stress_get(1, 2, ip, s);
    element_ip_stress_get(2, 2, ip, t);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(t[k], s[k]) << "stress " << ip;
    element_ip_deformation_gradient(1, 2, ip, f);
    // The source's current deformation gradient arrives as the target's initial one, hence the
    // different getter on each side.
    element_ip_initial_f_get(2, 2, ip, g);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(g[k], f[k]) << "deformation gradient " << ip;
    double a = 0, b = 0;
    element_ip_history_get(2, 2, ip, 1, a);
    element_ip_history_get(2, 2, ip, 3, b);
    EXPECT_EQ(a, 10.0 * ip);
    EXPECT_EQ(b, -1.0 * ip);
    // Beyond the source's three history values the target keeps its own.
    for (int32_t k = 4; k <= 5; ++k) {
      element_ip_history_get(2, 2, ip, k, a);
      EXPECT_EQ(a, 7.0);
    }
  }
  EXPECT_EQ(ia[ip_hexl_inifmat_flg + 1], 1) << "the target element has an initial deformation gradient";
  // Node n of the target lies on source node n - 8. Node 11, for example, is compared with node 3
  // at (1, 1, 0), whose velocity is (2, 2, 1).
  for (int32_t node = 9; node <= 16; ++node)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(ra[ip_node_velo + 3 * (node - 1) + i], ra[ip_node_velo + 3 * (node - 9) + i], 2e-3)
          << "velocity of node " << node << " (point location to about 1e-3 in natural coordinates)";
}

TEST_F(PartStateRemap, OnlyThePlasticStrainIsSmoothed) {
  remap_state({1, 2, false, false, true, false});
  // The start values lie outside the range of the strains, so the first point read sets both
  // bounds.
  double lowest = 1e20, highest = -1e20;
  bool changed = false;
  for (int32_t ip = 1; ip <= 8; ++ip) {
    double e = 0;
    element_ip_history_get(2, 2, ip, 2, e);
    lowest = std::min(lowest, e);
    highest = std::max(highest, e);
    changed = changed || std::fabs(e - 0.01 * ip) > 1e-6;
  }
  EXPECT_TRUE(changed) << "nodal averages interpolated back smooth the values";
  // The source strains run from 0.01 to 0.08. Averaging and interpolating with non-negative
  // weights that sum to 1 cannot leave that range, whereas extrapolation could.
  EXPECT_GE(lowest, 0.01 - 1e-12);
  EXPECT_LE(highest, 0.08 + 1e-12);
  double s[6];
  element_ip_stress_get(2, 2, 1, s);
  EXPECT_EQ(s[0], 0.0) << "stresses stay unless asked for";
  // Offset 3 * 8 is the x velocity of node 9. Its source node 1 moves at 1.0, so an unwanted
  // transfer would show here.
  EXPECT_EQ(ra[ip_node_velo + 3 * 8], 0.0) << "velocities stay unless asked for";
}

TEST_F(PartStateRemap, UniformPlasticStrainStaysUniform) {
  // This replaces the varying strains from SetUp. A constant field comes back unchanged only if
  // the weights of both the averaging and the interpolation sum to 1.
  for (int32_t ip = 1; ip <= 8; ++ip) element_ip_history_set(1, 2, ip, 2, 0.25);
  remap_state({1, 2, false, false, true, false});
  for (int32_t ip = 1; ip <= 8; ++ip) {
    double e = 0;
    element_ip_history_get(2, 2, ip, 2, e);
    EXPECT_NEAR(e, 0.25, 1e-12);
  }
}

}  // namespace
