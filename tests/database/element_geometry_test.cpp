// Point positions and velocities, centroids, bounding boxes and the three
// model reductions.
#include "database/element_geometry.h"

#include <cmath>

#include "model_fixture.h"
#include "state/physics_counts.h"

namespace {

// A unit hexahedron (hexl 1, nodes 1-8), a quadratic hexahedron (hexq 1,
// nodes 9-35: the unit cube at x + 5 on a 3 x 3 x 3 grid, corners first),
// a quadratic tetrahedron (tetq 1, nodes 36-45) and a shell (nodes 1, 2, 6,
// and 0 as its fourth node).
class ElementGeometry : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<double> xyz;
    const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& c : corner) xyz.insert(xyz.end(), {double(c[0]), double(c[1]), double(c[2])});
    // hexq: corners first, then the remaining grid points in any order (the
    // centroid and the box do not depend on it).
    for (const auto& c : corner) xyz.insert(xyz.end(), {5.0 + c[0], double(c[1]), double(c[2])});
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          if (i == 1 || j == 1 || k == 1) xyz.insert(xyz.end(), {5.0 + 0.5 * i, 0.5 * j, 0.5 * k});
    // tetq: corners of the unit tetrahedron at y + 3, then mid-edge nodes.
    const double tet[4][3] = {{0, 3, 0}, {1, 3, 0}, {0, 4, 0}, {0, 3, 1}};
    for (const auto& c : tet) xyz.insert(xyz.end(), {c[0], c[1], c[2]});
    const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
    for (const auto& e : edge)
      for (int d = 0; d < 3; ++d) xyz.push_back(0.5 * (tet[e[0]][d] + tet[e[1]][d]));
    n_nodes = static_cast<int32_t>(xyz.size() / 3);
    put_r("ip_node_coord", xyz);
    put_r("ip_node_ini_coord", xyz);
    std::vector<int32_t> nodes;
    for (int k = 1; k <= 8; ++k) nodes.push_back(k);
    put_i("ip_hexl_node", nodes);
    nodes.clear();
    for (int k = 9; k <= 35; ++k) nodes.push_back(k);
    put_i("ip_hexq_node", nodes);
    nodes.clear();
    for (int k = 36; k <= 45; ++k) nodes.push_back(k);
    put_i("ip_tetq_node", nodes);
    put_i("ip_shell_node", {1, 2, 6, 0});
    element_count[family_hexl] = element_count[family_hexq] = element_count[family_tetq] = 1;
    n_shells = 1;
  }
};

}  // namespace

TEST_F(ElementGeometry, PointAtTheLocalCoordinatesOfANode) {
  const double local[4] = {1.0, 1.0, -1.0, 0.0};  // node 3 of the hexahedron
  double xyz[3];
  element_point_coords(1, 2, local, xyz);
  EXPECT_NEAR(xyz[0], 1.0, 1e-14);
  EXPECT_NEAR(xyz[1], 1.0, 1e-14);
  EXPECT_NEAR(xyz[2], 0.0, 1e-14);
  const double centre[4] = {0.25, 0.25, 0.25, 0.25};
  element_point_coords_at(1, 3, centre, xyz);
  EXPECT_NEAR(xyz[0], 0.25, 1e-14);
  EXPECT_NEAR(xyz[1], 3.25, 1e-14);
  element_point_coords(1, 100, centre, xyz);
  EXPECT_EQ(xyz[0] + xyz[1] + xyz[2], 0.0);
}

TEST_F(ElementGeometry, VelocityOfAUniformlyMovingQuadraticTetrahedron) {
  std::vector<double> velo;
  for (int n = 0; n < n_nodes; ++n) velo.insert(velo.end(), {1.0, -2.0, 0.5});
  put_r("ip_node_velo", velo);
  const double local[4] = {0.1, 0.2, 0.3, 0.4};
  double v[3];
  element_point_velocity(1, 3, local, v);
  EXPECT_NEAR(v[0], 1.0, 1e-14);
  EXPECT_NEAR(v[1], -2.0, 1e-14);
  EXPECT_NEAR(v[2], 0.5, 1e-14);
  EXPECT_NEAR(max_node_speed(), std::sqrt(1.0 + 4.0 + 0.25), 1e-14);
}

TEST_F(ElementGeometry, CentroidsAndBoxes) {
  struct Case { int32_t f; double centroid[3]; double box[6]; const char* why; };
  const Case cases[] = {
      {2, {0.5, 0.5, 0.5}, {0, 0, 0, 1, 1, 1}, "hexahedron"},
      {4, {5.5, 0.5, 0.5}, {5, 0, 0, 6, 1, 1}, "quadratic hexahedron: corners only, box of all"},
      {100, {0.5, 0.0, 0.25}, {0, 0, 0, 1, 0, 1}, "shell with node 0: divided by 4, box skips it"},
      {200, {0, 0, 0}, {1e20, 1e20, 1e20, -1e20, -1e20, -1e20}, "rebar truss: empty box"},
  };
  for (const Case& c : cases) {
    double xyz[3], initial[3], box[6];
    element_centroid(1, c.f, xyz);
    element_initial_centroid(1, c.f, initial);
    element_bounding_box(1, c.f, box);
    for (int d = 0; d < 3; ++d) {
      EXPECT_DOUBLE_EQ(xyz[d], c.centroid[d]) << c.why;
      EXPECT_DOUBLE_EQ(initial[d], c.centroid[d]) << c.why << " (undeformed)";
    }
    for (int d = 0; d < 6; ++d) EXPECT_EQ(box[d], c.box[d]) << c.why;
  }
  // A quadratic hexahedron's mid-edge node moved outwards widens the box but
  // not the centroid.
  ra[ip_node_coord + 3 * (20 - 1)] = 9.0;
  double xyz[3], box[6];
  element_centroid(1, 4, xyz);
  element_bounding_box(1, 4, box);
  EXPECT_DOUBLE_EQ(xyz[0], 5.5);
  EXPECT_EQ(box[3], 9.0);
}

TEST(ElementGeometryReductions, NoNodesNoSpeed) {
  n_nodes = 0;
  EXPECT_EQ(max_node_speed(), 0.0);
}

namespace {

// One part's elements: hexq 1 and tetl 1 in part 1, hexl 1 in part 2.
class ModelExtremes : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    element_count[family_hexq] = element_count[family_tetl] = element_count[family_hexl] = 1;
    put_i("ip_hexq_pid", {1});
    put_i("ip_tetl_pid", {1});
    put_i("ip_hexl_pid", {2});
    room("ip_hexq_stress", "r", 6 * 27);
    room("ip_tetl_stress", "r", 6);
    room("ip_hexl_stress", "r", 6 * 8);
  }
  static void stress(int64_t at, std::initializer_list<double> s) {
    int k = 0;
    for (double v : s) ra[at + k++] = v;
  }
};

}  // namespace

TEST_F(ModelExtremes, LargestVonMisesStressOfAPart) {
  stress(ip_hexl_stress + 6 * 3, {100, 0, 0, 0, 0, 0});
  EXPECT_NEAR(max_stress_magnitude(2), 100.0, 1e-12) << "uniaxial";
  stress(ip_hexl_stress + 6 * 3, {-50, -50, -50, 0, 0, 0});
  EXPECT_EQ(max_stress_magnitude(2), 0.0) << "hydrostatic";
  stress(ip_tetl_stress, {0, 0, 0, 10, 0, 0});
  EXPECT_NEAR(max_stress_magnitude(1), std::sqrt(300.0), 1e-12) << "pure shear";
  stress(ip_hexq_stress + 6 * 26, {0, 0, 200, 0, 0, 0});
  EXPECT_NEAR(max_stress_magnitude(1), 200.0, 1e-12) << "last of the 27 points is visited";
  gpu_run = 1;
  EXPECT_NEAR(max_stress_magnitude(1), 200.0, 1e-12) << "no GPU solver: host stresses";
  EXPECT_EQ(max_stress_magnitude(3), 0.0) << "part without solids";
}

TEST_F(ModelExtremes, LargestDamageOfAnElementSet) {
  his_length[7] = 5;
  his_pos_damage[7] = 5;
  n_parts = 2;
  n_materials = 1;
  put_i("ip_part_matid", {1, 1});
  put_i("ip_mat_type", {7});
  put_i("ip_hexl_lochis", {1});
  put_i("ip_hexq_lochis", {1});
  room("ip_hexl_history", "r", 8 * 5);
  room("ip_hexq_history", "r", 27 * 5);
  ra[ip_hexl_history + 7 * 5 + 4] = 0.75;  // point 8
  ra[ip_hexq_history + 4] = 0.25;
  // Set 11: hexl 1 and a shell; set 12: hexq 1; set 13: a shell only.
  n_element_sets = 3;
  put_i("ip_element_set_id", {11, 12, 13});
  put_i("ip_element_set_ptr", {1, 3, 4, 5});
  put_i("ip_element_set_list", {1, 2, 1, 100, 1, 4, 1, 100});
  struct Case { int32_t id; double expected; const char* why; };
  const Case cases[] = {{11, 0.75, "last point of the hexahedron"}, {12, 0.25, "hexq"},
                        {13, 0.0, "shells only"}, {99, 0.0, "unknown set"}};
  for (const Case& c : cases) EXPECT_EQ(element_set_max_value(c.id), c.expected) << c.why;
  elements_on_gpu = 1;
  gpu_run = 1;
  gpu_damage_copy = 1;
  room("ip_hexq_gpu_dmg", "s", 27);
  sa[ip_hexq_gpu_dmg + 26] = 0.5f;
  EXPECT_EQ(element_set_max_value(12), 0.5) << "the GPU element processing's damage";
  // The devices return no damage copy: with the stresses on the host (a
  // material without a device unit) or without element output the copies
  // are not filled (nor given room), and the host history holds the damage.
  gpu_run = 0;
  EXPECT_EQ(element_set_max_value(12), 0.25) << "stresses on the host";
  gpu_run = 1;
  gpu_damage_copy = 0;
  EXPECT_EQ(element_set_max_value(12), 0.25) << "no damage copy: the history";
}
