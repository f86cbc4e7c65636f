// Face geometry, node normals and areas, element sizes, their refresh
// rhythm, and the exterior surface rebuild after erosion.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "geometry_update/element_sizes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "lone_element.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "state/step_state.h"
#include "platform/full_teams.h"
#include "run/time_loop.h"

namespace {

// The linear hexahedra of an m x m x m grid of nodes numbered 1 + i + m (j + m k).
std::vector<MeshElement> hexahedron_block(int m) {
  auto id = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  std::vector<MeshElement> elements;
  for (int k = 0; k + 1 < m; ++k)
    for (int j = 0; j + 1 < m; ++j)
      for (int i = 0; i + 1 < m; ++i)
        elements.push_back({2, {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                                id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                                id(i, j + 1, k + 1)}});
  return elements;
}

class SurfaceGeometry : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    step_clock.time = 0.0;
    step_count = rhythm_step_count = 0;
    surface_rebuild_state = 0;
  }
  void TearDown() override {
    analysis_type = 900;
    powder_burn_active = legacy_contact_count = 0;
    particle_fixed_grid = 0;
    for (int32_t& flag : symmetry_plane_flags) flag = 0;
    surface_rebuild_state = element_eroded_in_step = erosion_pending = 0;
    SolidModelTest::TearDown();
  }
  static double area(int32_t f) { return ra[ip_face_area + f - 1]; }
  static double size(int32_t f) { return ra[ip_face_size + f - 1]; }
  static const double* normal(int32_t f) { return ra + ip_face_norm + 3 * (f - 1); }
  static const double* centre(int32_t f) { return ra + ip_face_center + 3 * (f - 1); }
  static int32_t ext(int32_t f) { return ia[ip_face_ext + f - 1]; }
  // The face with these corners (any order), 0 when none.
  static int32_t face_with(std::vector<int32_t> corners) {
    std::sort(corners.begin(), corners.end());
    for (int32_t f = 1; f <= n_faces; ++f) {
      std::vector<int32_t> c;
      for (int k = 1; k <= 4; ++k)
        if (face(f, k) != 0) c.push_back(face(f, k));
      std::sort(c.begin(), c.end());
      if (c == corners) return f;
    }
    return 0;
  }
  void build_two_hexahedra() {
    std::vector<double> coords = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                  1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};
    build_solids(12, {{2, hex_a}, {2, hex_b}}, coords, {1.0, 1.0});
  }
};

TEST_F(SurfaceGeometry, UnitSquareAndTriangleFaces) {
  build_lone(2);
  rebuild_exterior_surface();
  update_face_geometry();
  const int32_t bottom = face_with({1, 2, 3, 4});
  ASSERT_NE(bottom, 0);
  EXPECT_NEAR(area(bottom), 1.0, 1e-15);
  EXPECT_NEAR(size(bottom), std::sqrt(2.0), 1e-15) << "the longer diagonal";
  EXPECT_NEAR(centre(bottom)[0], 0.5, 1e-15);
  EXPECT_NEAR(centre(bottom)[2], 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(normal(bottom)[2]), 1.0, 1e-15);
  EXPECT_NEAR(normal(bottom)[2], -1.0, 1e-15) << "outward as the face table numbers it";

  db_reset();
  reset_model_counters();
  build_lone(1);
  rebuild_exterior_surface();
  update_face_geometry();
  const int32_t slant = face_with({2, 3, 4});
  ASSERT_NE(slant, 0);
  EXPECT_NEAR(area(slant), std::sqrt(3.0) / 2.0, 1e-15);
  EXPECT_NEAR(size(slant), std::sqrt(2.0), 1e-15);
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(centre(slant)[d], 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(std::fabs(normal(slant)[d]), 1.0 / std::sqrt(3.0), 1e-15);
  }
  // A triangle's size is the longer of |P3 - P1| and |P3 - P2|: stretch the
  // edge P1P2 of the face and the size stays.
  const int32_t p1 = face(slant, 1), p2 = face(slant, 2), p3 = face(slant, 3);
  double* x = ra + ip_node_coord;
  const double before = size(slant);
  for (int d = 0; d < 3; ++d) {
    x[3 * (p1 - 1) + d] += 0.5 * (x[3 * (p1 - 1) + d] - x[3 * (p2 - 1) + d]);
    x[3 * (p3 - 1) + d] += 0.0;
  }
  update_face_geometry();
  const double d31 = std::sqrt(std::pow(x[3 * (p3 - 1)] - x[3 * (p1 - 1)], 2) +
                               std::pow(x[3 * (p3 - 1) + 1] - x[3 * (p1 - 1) + 1], 2) +
                               std::pow(x[3 * (p3 - 1) + 2] - x[3 * (p1 - 1) + 2], 2));
  EXPECT_NEAR(size(slant), std::max(d31, before), 1e-15);
}

TEST_F(SurfaceGeometry, StaticFlagsAndInteriorFacesKeepWhatTheySay) {
  build_lone(2);
  rebuild_exterior_surface();
  room("ip_face_static", "i", n_faces);
  update_face_geometry();
  const int32_t bottom = face_with({1, 2, 3, 4});
  const int32_t top = face_with({5, 6, 7, 8});
  const int32_t side = face_with({1, 2, 5, 6});
  ia[ip_face_static + bottom - 1] = 1;
  ia[ip_face_static + top - 1] = 2;
  ia[ip_face_ext + side - 1] = 0;
  const double side_normal[3] = {normal(side)[0], normal(side)[1], normal(side)[2]};
  for (int32_t n = 0; n < n_nodes; ++n) ra[ip_node_coord + 3 * n] *= 2.0;  // stretch along x
  update_face_geometry();
  EXPECT_NEAR(centre(bottom)[0], 1.0, 1e-15) << "flag 1: a new centre";
  EXPECT_NEAR(area(bottom), 1.0, 1e-15) << "flag 1: the area stays";
  EXPECT_NEAR(centre(top)[0], 0.5, 1e-15) << "flag 2: nothing changes";
  EXPECT_NEAR(area(side), 2.0, 1e-15) << "not exterior: the area is refreshed";
  for (int d = 0; d < 3; ++d) EXPECT_EQ(normal(side)[d], side_normal[d]) << "and the normal kept";
}

TEST_F(SurfaceGeometry, RefreshRhythmTable) {
  struct Case {
    int32_t step, rebuild;
    double t;
    int32_t legacy, powder, fixed_grid;
    bool due;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 0.0, 0, 0, 0, true, "time zero"},
      {4, 0, 1e-3, 0, 0, 0, false, "two of three steps are skipped"},
      {6, 0, 1e-3, 0, 0, 0, true, "every third step"},
      {4, 1, 1e-3, 0, 0, 0, true, "a rebuild in this step"},
      {4, -1, 1e-3, 0, 0, 0, true, "the step after a rebuild"},
      {4, 0, 1e-3, 1, 0, 0, true, "legacy contact: every step"},
      {4, 0, 1e-3, 0, 1, 0, true, "powder burn: every step"},
      {6, 1, 1e-3, 0, 0, 1, false, "fixed particle grid: time zero only"},
      {0, 0, 0.0, 0, 0, 1, true, "fixed particle grid at time zero"},
  };
  for (const Case& c : cases) {
    step_count = rhythm_step_count = c.step;
    surface_rebuild_state = c.rebuild;
    step_clock.time = c.t;
    legacy_contact_count = c.legacy;
    powder_burn_active = c.powder;
    particle_fixed_grid = c.fixed_grid;
    EXPECT_EQ(face_geometry_due(), c.due) << c.why;
  }
}

TEST_F(SurfaceGeometry, ElementSizesEveryStepExceptInFormingAnalyses) {
  build_lone(2);
  rebuild_exterior_surface();
  update_face_geometry();
  struct Case {
    int32_t analysis, step;
    double t;
    bool refreshed;
    const char* why;
  };
  const Case cases[] = {
      {900, 4, 1e-3, true, "a transient analysis: every step"},
      {901, 4, 1e-3, false, "forming: only every third step after time zero"},
      {901, 6, 1e-3, true, "forming, third step"},
      {901, 4, 0.0, true, "forming at time zero"},
  };
  for (const Case& c : cases) {
    analysis_type = c.analysis;
    step_count = rhythm_step_count = c.step;
    step_clock.time = c.t;
    esize(2, 1) = -1.0;
    update_element_sizes();
    EXPECT_EQ(esize(2, 1) != -1.0, c.refreshed) << c.why;
  }
}

TEST_F(SurfaceGeometry, NodeAreasOfAClosedSurfaceAddUpToItsArea) {
  struct Case {
    int32_t family;
    double area;
    const char* why;
  };
  const Case cases[] = {
      {2, 6.0, "linear quadrilaterals, four points"},
      {4, 6.0, "quadratic quadrilaterals, nine points"},
      {1, 1.5 + std::sqrt(3.0) / 2.0, "linear triangles, one point"},
      {3, 1.5 + std::sqrt(3.0) / 2.0, "quadratic triangles, six points"},
      {7, 2.0 + std::sqrt(2.0) + 1.0, "a prism: three quadrilaterals and two triangles"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    build_lone(c.family);
    rebuild_exterior_surface();
    update_node_normals();
    double sum = 0.0;
    for (int32_t n = 0; n < n_nodes; ++n) sum += ra[ip_node_area + n];
    EXPECT_NEAR(sum, c.area, 1e-4 * c.area) << c.why;
    for (int32_t n = 0; n < 4; ++n) {
      const double* m = ra + ip_node_norm + 3 * n;
      EXPECT_NEAR(m[0] * m[0] + m[1] * m[1] + m[2] * m[2], 1.0, 1e-12) << c.why << ": unit normals";
    }
  }
}

TEST_F(SurfaceGeometry, FaceAreaQuadratureGivesTheArea) {
  struct Case {
    int32_t family;
    std::vector<int32_t> corners;
    double area;
    const char* why;
  };
  const Case cases[] = {
      {2, {1, 2, 3, 4}, 1.0, "unit square"},
      {4, {1, 2, 3, 4}, 1.0, "unit square, nine nodes"},
      {1, {1, 2, 3}, 0.5, "right triangle: the halved triangle weights"},
      {1, {2, 3, 4}, std::sqrt(3.0) / 2.0, "slanted triangle"},
      {3, {1, 2, 3}, 0.5, "quadratic right triangle"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    build_lone(c.family);
    double a = 0.0;
    face_area_quadrature(face_with(c.corners), a);
    EXPECT_NEAR(a, c.area, 2e-5 * c.area) << c.why;
  }
}

TEST_F(SurfaceGeometry, ErodingOneOfTwoHexahedraExposesTheSharedFace) {
  build_two_hexahedra();
  rebuild_exterior_surface();
  const int32_t shared = face_with({2, 3, 6, 7});
  ASSERT_NE(shared, 0);
  EXPECT_EQ(ext(shared), 0) << "interior while both live";
  EXPECT_EQ(ext(face_with({1, 2, 3, 4})), 1) << "a boundary face of a live element";
  for (int32_t n = 1; n <= 12; ++n) EXPECT_EQ(ia[ip_node_free + n - 1], 0);
  const auto owners = face_owners(shared);
  ASSERT_EQ(owners.size(), 4u);
  struct Case {
    int32_t fail_first, fail_second, expected;
    const char* why;
  };
  const Case cases[] = {
      {1, 0, 1, "first owner eroded: +1"},
      {0, 1, -1, "second owner eroded: -1"},
      {1, 1, 0, "both eroded: not exterior"},
      {0, 0, 0, "both live again: interior"},
  };
  for (const Case& c : cases) {
    ia[ip_hexl_fail + owners[0] - 1] = c.fail_first;
    ia[ip_hexl_fail + owners[2] - 1] = c.fail_second;
    rebuild_exterior_surface();
    EXPECT_EQ(ext(shared), c.expected) << c.why;
  }
  // Erode element A (nodes 1-8): its own nodes 1, 4, 5, 8 become free, the
  // shared ones stay held by B; B owns the exposed face.
  ia[ip_hexl_fail] = 1;
  ia[ip_hexl_fail + 1] = 0;
  rebuild_exterior_surface();
  for (int32_t n : {1, 4, 5, 8}) EXPECT_EQ(ia[ip_node_free + n - 1], 1) << "node " << n;
  for (int32_t n : {2, 3, 6, 7, 9, 10, 11, 12}) EXPECT_EQ(ia[ip_node_free + n - 1], 0) << "node " << n;
  EXPECT_EQ(ia[ip_hexl_ext], 0);
  EXPECT_EQ(ia[ip_hexl_ext + 1], 1);
  EXPECT_EQ(ext(face_with({1, 2, 3, 4})), 0) << "faces of the eroded element disappear";
  EXPECT_EQ(ia[ip_node_ext], 1) << "the surface flag of a node only grows";
  // A free node's area is pi r^2 of its first radius value (pi as 3.1416).
  ra[ip_node_rad + 3 * 7] = 0.5;
  ra[ip_node_rad + 3 * 7 + 1] = 9.0;
  update_node_normals();
  EXPECT_DOUBLE_EQ(ra[ip_node_area + 7], 3.1416 * 0.25);
}

TEST_F(SurfaceGeometry, SymmetryFacesNeverExterior) {
  build_two_hexahedra();
  room("ip_symm_plane_face", "i", n_faces);
  const int32_t plane_face = face_with({1, 4, 5, 8});
  ia[ip_symm_plane_face + plane_face - 1] = 1;
  symmetry_plane_flags[0] = 1;
  rebuild_exterior_surface();
  EXPECT_EQ(ext(plane_face), 0);
  symmetry_plane_flags[0] = 0;
  rebuild_exterior_surface();
  EXPECT_EQ(ext(plane_face), 1) << "without the plane flag it is a boundary face";
}

TEST_F(SurfaceGeometry, EdgeInnerNodeFreedLowersEntryFive) {
  build_lone(4);
  int32_t edge = 0;
  for (int32_t e = 1; e <= n_edges && edge == 0; ++e)
    if (this->edge(e, 3) != 0 && this->edge(e, 5) > 1) edge = e;
  ASSERT_NE(edge, 0) << "a quadratic edge with entry 5 above 1";
  ia[ip_node_free + this->edge(edge, 3) - 1] = 1;
  rebuild_exterior_surface();
  EXPECT_EQ(this->edge(edge, 5), 1) << "the inner node was free at the last rebuild";
}

}  // namespace

namespace {

TEST_F(SurfaceGeometry, ContactVelocityBoxOfExteriorFaces) {
  build_lone(2);
  room("ip_face_velo", "s", 6 * int64_t{n_faces});
  room("ip_face_vmax", "r", n_faces);
  room("ip_face_padding", "r", n_faces);
  rebuild_exterior_surface();
  for (int32_t n = 1; n <= 8; ++n) ra[ip_node_velo + 3 * (n - 1)] = n;  // vx = node number
  ra[ip_node_velo + 3 * 2 + 1] = -4.0;                                    // node 3: vy = -4
  ra[ip_node_coord + 3 * 2 + 2] = 0.1;                                    // node 3 lifted off the bottom
  update_face_geometry();
  EXPECT_EQ(ra[ip_face_vmax], 0.0) << "without legacy contact, particles or water entry: not written";
  legacy_contact_count = 1;
  update_face_geometry();
  const int32_t bottom = face_with({1, 2, 3, 4});
  const float* box = sa + ip_face_velo + 6 * (bottom - 1);
  EXPECT_EQ(box[0], 1.0f);
  EXPECT_EQ(box[3], 4.0f);
  EXPECT_EQ(box[1], -4.0f);
  EXPECT_EQ(box[4], 0.0f);
  EXPECT_DOUBLE_EQ(ra[ip_face_vmax + bottom - 1], 5.0) << "node 3: (3, -4, 0)";
  // Padding: 1.3 times the largest distance of a face node from the plane
  // through the centre along the stored normal.
  const double* n = ra + ip_face_norm + 3 * (bottom - 1);
  const double* c = ra + ip_face_center + 3 * (bottom - 1);
  double largest = 0.0;
  for (int32_t node : {1, 2, 3, 4}) {
    const double* x = ra + ip_node_coord + 3 * (node - 1);
    largest = std::max(largest, std::fabs(n[0] * (x[0] - c[0]) + n[1] * (x[1] - c[1]) + n[2] * (x[2] - c[2])));
  }
  EXPECT_GT(largest, 0.0);
  EXPECT_NEAR(ra[ip_face_padding + bottom - 1], 1.3 * largest, 1e-15);
}

}  // namespace

namespace {

// Node normals of a 4 x 4 x 4 block of unit cubes, slightly skewed: a node
// gathers the shares of its faces in face order, the same bits on any team;
// a corner's normal points out along the diagonal of the unskewed block and
// the node areas add up to the surface.
TEST_F(SurfaceGeometry, NodeNormalsOfABlockOnOneThreadAndOnSeveral) {
  constexpr int m = 5;
  std::vector<double> coords;
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) coords.insert(coords.end(), {1.0 * i, 1.0 * j, 1.0 * k});
  const std::vector<MeshElement> elements = hexahedron_block(m);
  build_solids(m * m * m, elements, coords, std::vector<double>(elements.size(), 1.0));
  rebuild_exterior_surface();
  update_node_normals();
  const double* corner = ra + ip_node_norm;
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(corner[d], -1.0 / std::sqrt(3.0), 1e-12);
  double total = 0.0;
  for (int32_t n = 0; n < n_nodes; ++n) total += ra[ip_node_area + n];
  EXPECT_NEAR(total, 6.0 * 16.0, 1e-9);

  double* x = ra + ip_node_coord;
  for (int32_t n = 0; n < n_nodes; ++n) x[3 * n] += 0.05 * std::sin(1.7 * n) * x[3 * n + 2];
  auto normals_on = [&](int threads) {
    const FullTeams full;
    const int previous = omp_get_max_threads();
    omp_set_num_threads(threads);
    update_node_normals();
    omp_set_num_threads(previous);
    std::vector<double> out(ra + ip_node_norm, ra + ip_node_norm + 3 * n_nodes);
    out.insert(out.end(), ra + ip_node_area, ra + ip_node_area + n_nodes);
    return out;
  };
  const std::vector<double> one = normals_on(1), several = normals_on(4);
  EXPECT_TRUE(one == several);
}

// A face's row of node shares is as wide as the largest face of the
// surface: the nodes of a block of linear hexahedra get the same bits
// whether the rows hold four nodes (the block alone) or eight (a quadratic
// hexahedron apart from it, listed after the block, widens every row).
TEST_F(SurfaceGeometry, NodeNormalsDoNotDependOnTheWidthOfTheRows) {
  constexpr int m = 4;
  std::vector<double> coords;
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        coords.insert(coords.end(), {1.0 * i + 0.03 * std::sin(1.3 * (i + 2 * j + 5 * k)), 1.0 * j,
                                     1.0 * k + 0.02 * i * j});
  const std::vector<MeshElement> block = hexahedron_block(m);
  const int32_t block_nodes = m * m * m;
  auto block_normals = [&](bool with_quadratic) {
    std::vector<MeshElement> elements = block;
    std::vector<double> x = coords;
    int32_t nodes = block_nodes;
    if (with_quadratic) {
      // A unit cube at x = 10: its corners, then the midpoints of its edges.
      const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
      std::vector<int32_t> ids;
      for (const auto& c : corner) {
        x.insert(x.end(), {10.0 + c[0], c[1], c[2]});
        ids.push_back(++nodes);
      }
      for (const auto& e : edges) {
        x.insert(x.end(), {10.0 + 0.5 * (corner[e[0]][0] + corner[e[1]][0]),
                           0.5 * (corner[e[0]][1] + corner[e[1]][1]),
                           0.5 * (corner[e[0]][2] + corner[e[1]][2])});
        ids.push_back(++nodes);
      }
      elements.push_back({4, ids});
    }
    build_solids(nodes, elements, x, std::vector<double>(elements.size(), 1.0));
    rebuild_exterior_surface();
    update_node_normals();
    std::vector<double> out(ra + ip_node_norm, ra + ip_node_norm + 3 * block_nodes);
    out.insert(out.end(), ra + ip_node_area, ra + ip_node_area + block_nodes);
    return out;
  };
  const std::vector<double> alone = block_normals(false);
  TearDown();
  SetUp();
  const std::vector<double> beside = block_normals(true);
  ASSERT_EQ(alone.size(), beside.size());
  for (size_t i = 0; i < alone.size(); ++i) ASSERT_EQ(alone[i], beside[i]) << "value " << i;
  double total = 0.0;
  for (int32_t n = 0; n < block_nodes; ++n) total += alone[3 * block_nodes + n];
  EXPECT_GT(total, 6.0 * 9.0 * 0.99) << "the block's surface";
}

}  // namespace
