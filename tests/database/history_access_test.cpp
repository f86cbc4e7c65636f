// History values addressed through the material type: block layout, named
// positions, the damage increment redirect, plastic strain with and without
// the GPU, densities.
#include "database/history_access.h"

#include "model/mesh/element_masses.h"
#include "model_fixture.h"
#include "state/expression_state.h"

namespace {

// Two hexl elements: element 1 of material 1 (type t1), element 2 of
// material 2 (type t2); history blocks of 8 x his_length each.
class HistoryAccess : public ModelTest {
 protected:
  // Set his_length for both types before calling this: the second element's start and the size of
  // the history room are computed from it here. ip_hexl_lochis counts from 1, so with lengths 4
  // and 10 element 1 starts at 1 and element 2 at 33, behind 8 x 4 values. Parameters and function
  // references take 100 entries per material, which puts the second material's density at
  // parm[100].
  void model(int32_t t1, int32_t t2) {
    n_parts = 2;
    n_materials = 2;
    element_count[family_hexl] = 2;
    put_i("ip_hexl_pid", {1, 2});
    put_i("ip_part_matid", {1, 2});
    put_i("ip_mat_type", {t1, t2});
    put_i("ip_hexl_lochis", {1, 1 + 8 * his_length[t1]});
    room("ip_hexl_history", "r", 8 * (his_length[t1] + his_length[t2]));
    std::vector<double> parm(200, 0.0);
    parm[0] = 7800.0;
    parm[100] = 2700.0;
    put_r("ip_mat_parm", parm);
    room("ip_mat_fcn", "i", 200);
  }
  // Position in ra of value k of point ip of element 2.
  int64_t second(int32_t ip, int32_t k, int32_t t) {
    // One is taken off twice because both the stored block start and k count from 1. With lengths
    // 4 and 10, value 7 of point 3 lies at 33 - 1 + 2 * 10 + 7 - 1 = 58 entries after
    // ip_hexl_history.
    return ip_hexl_history + ia[ip_hexl_lochis + 1] - 1 + (ip - 1) * his_length[t] + k - 1;
  }
};

}  // namespace

TEST_F(HistoryAccess, PointBlocksFollowTheMaterialsHistoryLength) {
  his_length[3] = 4;
  his_length[5] = 10;
  model(3, 5);
  element_ip_history_set(2, 2, 3, 7, 1.25);
  EXPECT_EQ(ra[ip_hexl_history + 8 * 4 + 20 + 7 - 1], 1.25) << "block start + 20 + k - 1";
  double value = 0.0;
  element_ip_history_get(2, 2, 3, 7, value);
  EXPECT_EQ(value, 1.25);
  double out[3] = {-1, -1, -1};
  // Values 6 to 8 land in out[0] to out[2]. Value 6 reads zero because the history room starts
  // cleared.
  element_ip_history_copy(2, 2, 3, 6, 8, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 1.25);
  element_ip_history_copy(2, 2, 3, 8, 7, out);
  EXPECT_EQ(out[0], 0.0) << "k2 < k1 writes nothing";
  // Family 100 has no history here, yet the getter still writes its output: the 1.25 left from the
  // earlier read becomes 0.
  element_ip_history_get(1, 100, 1, 1, value);
  EXPECT_EQ(value, 0.0);
}

TEST_F(HistoryAccess, NamedPositions) {
  his_length[34] = 19;
  his_pos_damage[34] = 8;
  his_pos_damage_increment[34] = 6;
  his_pos_crack_damage[34] = 3;
  his_pos_yield_stress[34] = 2;
  his_length[4] = 1;  // keeps no named value
  model(4, 34);
  element_ip_damage_set(2, 2, 2, 0.5);
  EXPECT_EQ(ra[second(2, 8, 34)], 0.5);
  // Type 34 has an increment position, so the 0.2 goes to value 6 and the damage in value 8 stays
  // at 0.5.
  element_ip_damage_add(2, 2, 2, 0.2);
  EXPECT_DOUBLE_EQ(ra[second(2, 6, 34)], 0.2) << "increments go to their own position";
  EXPECT_EQ(element_ip_damage_get(2, 2, 2), 0.5);
  element_ip_crack_damage_set(2, 2, 1, 0.9);
  EXPECT_EQ(ra[second(1, 3, 34)], 0.9);
  EXPECT_EQ(element_ip_crack_damage_get(2, 2, 1), 0.9);
  double sy = 250.0;
  element_ip_yield_stress_set(2, 2, 4, sy);
  EXPECT_EQ(element_ip_yield_stress_get(2, 2, 4), 250.0);

  // Type 4 has no damage position, so both calls must leave element 1's block alone. With one
  // value per point, that block is just the eight entries checked below.
  element_ip_damage_set(1, 2, 1, 0.5);
  element_ip_damage_add(1, 2, 1, 0.5);
  EXPECT_EQ(element_ip_damage_get(1, 2, 1), 0.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ra[ip_hexl_history + k], 0.0) << "type without damage";

  // The two calls differ in what they do to the caller's variable when the element is a shell: set
  // zeroes it, put leaves it at 100.
  sy = 100.0;
  element_ip_yield_stress_set(1, 100, 1, sy);
  EXPECT_EQ(sy, 0.0) << "shell: caller's value cleared";
  sy = 100.0;
  element_ip_yield_stress_put(1, 100, 1, sy);
  EXPECT_EQ(sy, 100.0);
}

TEST_F(HistoryAccess, DamageAddWithoutIncrementPositionAddsToTheDamage) {
  his_length[2] = 7;
  his_pos_damage[2] = 4;
  model(2, 2);
  // Type 2 has a damage position but an increment position of 0, so the add falls on the damage
  // itself: 0.25 + 0.5 = 0.75, exact in binary.
  element_ip_damage_set(1, 2, 8, 0.25);
  element_ip_damage_add(1, 2, 8, 0.5);
  EXPECT_EQ(element_ip_damage_get(1, 2, 8), 0.75);
}

TEST_F(HistoryAccess, PositionBeyondTheHistoryLengthCountsAsNotKept) {
  his_length[31] = 6;
  his_pos_plastic_strain[31] = 15;  // would reach into the next point
  his_pos_damage[31] = 6;
  model(31, 31);
  // Each entry gets a distinct nonzero value, so a read at a wrong place can't pass for "not
  // kept". Position 15 of point 1 would return 15.0 here instead of 0.
  for (int k = 0; k < 8 * 6 * 2; ++k) ra[ip_hexl_history + k] = 1.0 + k;
  EXPECT_EQ(element_ip_plastic_strain(1, 2, 1), 0.0);
  EXPECT_EQ(element_ip_plastic_strain_get(1, 2, 1), 0.0);
  // A position equal to the length is still kept: value 6 of point 2 is entry 12 of the block,
  // which holds 12.0.
  EXPECT_EQ(element_ip_damage_get(1, 2, 2), 12.0);
  // The return value is the number of positions cleared. The damage position, equal to the length,
  // survives.
  EXPECT_EQ(clear_history_positions_beyond_length(), 1);
  EXPECT_EQ(his_pos_plastic_strain[31], 0);
  EXPECT_EQ(his_pos_damage[31], 6);
}

TEST_F(HistoryAccess, PlasticStrainFallsBackToTheHostWithoutAGpuSolver) {
  his_length[2] = 7;
  his_pos_plastic_strain[2] = 1;
  model(2, 2);
  ra[second(5, 1, 2)] = 0.125;
  EXPECT_EQ(element_ip_plastic_strain(2, 2, 5), 0.125);
  EXPECT_EQ(element_ip_plastic_strain_get(2, 2, 5), 0.125);
  // The fixture leaves elements_on_gpu at zero, so turning gpu_run on does not change where the
  // value comes from.
  gpu_run = 1;
  EXPECT_EQ(element_ip_plastic_strain_get(2, 2, 5), 0.125) << "no device holds the element";
  EXPECT_EQ(element_ip_plastic_strain_get(2, 100, 5), 0.0);
}

TEST_F(HistoryAccess, DensityFromParametersOrPerPointHistory) {
  his_length[29] = 22;
  model(1, 29);
  n_nodes = 8;
  std::vector<double> xyz;
  // The bits of n give the corners of a unit cube, for example n = 5 gives (1, 0, 1).
  for (int n = 0; n < 8; ++n) {
    xyz.push_back(n % 2); xyz.push_back((n / 2) % 2); xyz.push_back(n / 4);
  }
  put_r("ip_node_coord", xyz);
  put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 4, 3, 5, 6, 8, 7});
  EXPECT_EQ(element_density(1, 2), 7800.0);
  EXPECT_EQ(part_density(2), 2700.0);
  element_density_init(1, 2);  // type 1: nothing stored
  element_density_init(2, 2);
  for (int ip = 1; ip <= 8; ++ip) EXPECT_EQ(ra[second(ip, 1, 29)], 2700.0) << ip;
  // element_density_init leaves the element's centre in the shared evaluation context, where it
  // can be checked afterwards.
  EXPECT_EQ(evaluation_context().cell[cell_x], 0.5) << "centre of the eight corners";
  EXPECT_EQ(evaluation_context().cell[cell_Z], 0.5);
  // Changing point 1 alone changes the answer to exactly 1234, so the density of a type 29 element
  // is read from its first point and is neither an average nor the parameter.
  ra[second(1, 1, 29)] = 1234.0;
  EXPECT_EQ(element_density(2, 2), 1234.0);
  EXPECT_EQ(element_density(1, 200), 0.0);
}

TEST_F(HistoryAccess, DensityFromTheMaterialsCurve) {
  his_length[29] = 22;
  model(1, 29);
  n_nodes = 1;
  put_r("ip_node_coord", {0.0, 0.0, 0.0});
  // Every corner is the single node at the origin, so the centre, and with it the curve's
  // argument, is 0.
  put_i("ip_hexl_node", std::vector<int32_t>(16, 1));
  // Curve record 1: (-1, 100), (1, 300), read at 0.
  n_curves = 1;
  put_i("ip_lc_idat", {5, 1, 2, 1, 0, 0, 0, 0, 0, 0});
  room("ip_lc_rdat", "r", 10);
  put_r("ip_lc_val", {-1.0, 100.0, 1.0, 300.0});
  // This entry belongs to material 2 and refers to curve record 1. It must follow model(), which
  // makes the room. Halfway between 100 and 300 the curve gives 200, which replaces the
  // parameter's 2700.
  ia[ip_mat_fcn + 100] = 1;
  element_density_init(2, 2);
  EXPECT_DOUBLE_EQ(element_density(2, 2), 200.0);
}

TEST_F(HistoryAccess, DensityOfShells) {
  model(29, 1);
  n_shells = 2;
  put_i("ip_shell_pid", {1, 2});
  EXPECT_EQ(element_density(1, 100), 0.0) << "type 29 keeps no shell history";
  EXPECT_EQ(element_density(2, 100), 2700.0);
}
