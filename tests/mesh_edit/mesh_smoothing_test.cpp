// The surface set-up: node normals, areas and corner normals, edge
// sharpness, and the curving of generated surface nodes (a ring of
// quadratic hexahedra whose circumferential mid-edge nodes move onto the
// circles, a flat slab that stays flat, creases that stay straight).
#include <gtest/gtest.h>

#include <cmath>

#include "database/face_queries.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/mesh_smoothing.h"
#include "mesh_edit/node_face_lists.h"
#include "mesh_edit/surface_curving.h"

namespace {

// A ring of hexahedra of the family around the z axis: `around` elements,
// `layers` radial layers from radius 1 to 2, height 1. Ring position j of
// angle i holds corners j (bottom) and layers + 1 + j (top) of column i.
void ring_mesh(int32_t around, std::vector<MeshElement>& elements, std::vector<double>& coords,
               int32_t family = 4, int32_t layers = 1) {
  const int32_t column = 2 * (layers + 1);
  for (int32_t i = 0; i < around; ++i) {
    const double phi = 2 * 3.141592653589793 * i / around;
    for (double z : {0.0, 1.0})
      for (int32_t j = 0; j <= layers; ++j) {
        const double r = 1.0 + double(j) / layers;
        coords.insert(coords.end(), {r * std::cos(phi), r * std::sin(phi), z});
      }
  }
  for (int32_t i = 0; i < around; ++i) {
    const int32_t a = column * i, b = column * ((i + 1) % around), top = layers + 1;
    for (int32_t j = 0; j < layers; ++j) {
      std::vector<int32_t> nodes(static_cast<size_t>(nodes_per_element[family]), 0);
      const int32_t corners[8] = {a + j + 1,       a + j + 2,       b + j + 2,       b + j + 1,
                                  a + top + j + 1, a + top + j + 2, b + top + j + 2, b + top + j + 1};
      std::copy(corners, corners + 8, nodes.begin());
      elements.push_back({family, nodes});
    }
  }
}

class MeshSmoothing : public MeshEditTest {
 protected:
  // Everything smooth_mesh reads besides the mesh: one part with the given
  // smoothing angle, the external faces (one owner) and their nodes, the
  // corner counts and the surface segments.
  void prepare_surface(double part_angle_degrees) {
    for (int32_t f = 1; f <= 9; ++f)
      if (element_count[f] > 0)
        put_i(std::string("ip_") + stem(f) + "_pid", std::vector<int32_t>(element_count[f], 1));
    std::vector<double> part(100, 0.0);
    part[2] = part_angle_degrees * 3.141592653589793 / 180.0;
    put_r("ip_part_rdata", part);
    n_parts = 1;
    room("ip_face_refine", "i", n_faces);
    room("ip_node_ext", "i", n_nodes);
    mark_exterior_by_owners();
    room("ip_cnorm_ptr", "i", n_nodes + 1);
    const int32_t corners = count_node_faces();
    room("ip_cnorm_val", "r", 3 * int64_t{corners});
    room("ip_node_norm", "r", 3 * int64_t{n_nodes});
    room("ip_node_area", "r", n_nodes);
    room("ip_edge_sharp", "r", n_edges);
  }
  // A ring of 16 elements of the family, its higher-order nodes generated
  // and the surface set up with the part angle (degrees).
  void smoothed_ring(int32_t family, int32_t layers, double part_angle_degrees) {
    std::vector<MeshElement> elements;
    std::vector<double> coords;
    ring_mesh(16, elements, coords, family, layers);
    build_mesh(16 * 2 * (layers + 1), elements, coords);
    generate_higher_order_nodes(input_nodes);
    prepare_surface(part_angle_degrees);
    smooth_mesh(input_nodes);
  }
  static double radius(int32_t node) { return std::hypot(x(node)[0], x(node)[1]); }
  static std::vector<double> normal(int32_t node) {
    const double* n = &ra[ip_node_norm + 3 * int64_t{node - 1}];
    return {n[0], n[1], n[2]};
  }
};

TEST_F(MeshSmoothing, ACubesCornerNormalsAreDiagonalAndItsEdgesRightAngles) {
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  generate_higher_order_nodes(input_nodes);
  prepare_surface(0.0);
  smooth_mesh(input_nodes);
  const double s = 1 / std::sqrt(3.0);
  EXPECT_LT(distance(&normal(1)[0], {-s, -s, -s}), 1e-15);
  EXPECT_LT(distance(&normal(7)[0], {s, s, s}), 1e-15);
  for (int32_t k = 1; k <= 8; ++k) EXPECT_DOUBLE_EQ(ra[ip_node_area + k - 1], 0.75);
  // Degrees by the established factor 180 / 3.141592: a right angle reads
  // 90.0000187.
  for (int32_t e = 1; e <= n_edges; ++e)
    EXPECT_DOUBLE_EQ(ra[ip_edge_sharp + e - 1], 3.141592653589793 / 2 * 57.29579143313326);
  // Node 1's three slots hold the normals of faces 5, 3, 1 (-z, -y, -x),
  // filled from the end of its range; the pointers now start each range.
  EXPECT_EQ(ia[ip_cnorm_ptr], 1);
  EXPECT_EQ(ia[ip_cnorm_ptr + 1], 4);
  EXPECT_EQ(ia[ip_cnorm_ptr + 8], 25);
  const double* slots = &ra[ip_cnorm_val];
  EXPECT_EQ(std::vector<double>(slots, slots + 9), (std::vector<double>{0, 0, -1, 0, -1, 0, -1, 0, 0}));
}

TEST_F(MeshSmoothing, RingMidEdgeNodesMoveOntoTheCircles) {
  smoothed_ring(4, 1, 45.0);
  // Chord of 22.5 degrees: the middle of the straight edge lies at
  // r cos(11.25 deg) = 0.98079 r; bowed by theta L / 8 it lies within
  // 6e-5 r of the circle, inside and outside alike.
  for (int32_t e = 1; e <= element_count[family_hexq]; ++e) {
    for (int32_t local : {9, 11, 13, 15}) {  // mid (1,2) (3,4) (5,6) (7,8): radial edges
      EXPECT_NEAR(radius(node_of(e, 4, local)), 1.5, 1e-12) << "radial edge stays straight";
    }
    for (int32_t local : {10, 14}) EXPECT_NEAR(radius(node_of(e, 4, local)), 2.0, 2e-4);  // outer
    for (int32_t local : {12, 16}) EXPECT_NEAR(radius(node_of(e, 4, local)), 1.0, 1e-4);  // inner
    // The vertical edges are straight along z.
    EXPECT_NEAR(x(node_of(e, 4, 18))[2], 0.5, 1e-14);
    // The outer face centre follows its bowed edges.
    EXPECT_NEAR(radius(node_of(e, 4, 22)), 2.0, 2e-4);
  }
  for (int32_t i = 0; i < 3 * n_nodes; ++i) EXPECT_EQ(ra[ip_node_ini_coord + i], ra[ip_node_coord + i]);
}

TEST_F(MeshSmoothing, CubicRingEdgePairsAndFaceNodesMoveOntoTheCircles) {
  smoothed_ring(6, 1, 45.0);
  // Third points bowed by theta L / 9: within 1e-4 of the circle. Local
  // nodes 11, 12 lie on edge (2,3) (outer bottom), 15, 16 on (4,1) (inner
  // bottom); 37..40 are the four inner nodes of face 2 (outer side).
  for (int32_t e = 1; e <= element_count[family_hexc]; ++e) {
    for (int32_t local : {11, 12}) EXPECT_NEAR(radius(node_of(e, 6, local)), 2.0, 2e-4);
    for (int32_t local : {15, 16}) EXPECT_NEAR(radius(node_of(e, 6, local)), 1.0, 1e-4);
    for (int32_t local = 37; local <= 40; ++local) EXPECT_NEAR(radius(node_of(e, 6, local)), 2.0, 2e-4);
  }
}

TEST_F(MeshSmoothing, InteriorMarksCarryTheBowingIntoTheLayerBelow) {
  // Two radial layers of quadratic hexahedra: the circumferential mid-edge
  // nodes of the middle cylinder (radius 1.5) receive the mean of the
  // bowing of the two surfaces facing them, which lands them on their own
  // circle; without the marks (no table, or a table of zeros) they stay on
  // the chords.
  for (int32_t marked : {-1, 0, 1}) {
    start_afresh();
    smoothed_ring(4, 2, 0.0);  // normals only: no angle, nothing curved
    SmoothingSettings settings;
    settings.angle_limit.assign(static_cast<size_t>(n_nodes), 45 * 3.141592653589793 / 180);
    if (marked >= 0) settings.interior_mark.assign(static_cast<size_t>(n_nodes), marked);
    curve_surface_nodes(settings, input_nodes);
    const double chord = 1.5 * std::cos(3.141592653589793 / 16);
    for (int32_t e = 1; e <= element_count[family_hexq]; e += 2) {  // the inner layer: its outer side
      const int32_t middle = node_of(e, 4, 10);             // mid (2,3): radius 1.5, bottom
      EXPECT_NEAR(radius(middle), marked == 1 ? 1.5 : chord, marked == 1 ? 2e-4 : 1e-14) << "marks " << marked;
      EXPECT_NEAR(radius(node_of(e + 1, 4, 10)), 2.0, 2e-4);  // the outer surface, bowed either way
    }
  }
}

TEST_F(MeshSmoothing, AnEdgeLongerThanTheLimitOfAnEndStaysStraight) {
  // The outer chords are 2 x 2 sin(11.25 deg) = 0.780 long.
  for (double limit : {0.5, 1.0}) {
    start_afresh();
    smoothed_ring(4, 1, 0.0);
    SmoothingSettings settings;
    settings.angle_limit.assign(static_cast<size_t>(n_nodes), 45 * 3.141592653589793 / 180);
    settings.max_edge_length.assign(static_cast<size_t>(n_nodes), limit);
    curve_surface_nodes(settings, input_nodes);
    const double expected = limit < 0.78 ? 2 * std::cos(3.141592653589793 / 16) : 2.0;
    EXPECT_NEAR(radius(node_of(1, 4, 10)), expected, 2e-4) << "limit " << limit;
  }
}

TEST_F(MeshSmoothing, FlatSurfacesAndRightAngleCreasesStayStraight) {
  // Two quadratic hexahedra side by side: a flat top, and 90-degree edges
  // all round, under a 60-degree limit.
  std::vector<double> coords = box_corners(1, 1, 1);
  coords.insert(coords.end(), {2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1});
  std::vector<int32_t> a = open_element(4), b = open_element(4);
  std::copy(hex_a.begin(), hex_a.end(), a.begin());
  std::copy(hex_b.begin(), hex_b.end(), b.begin());
  build_mesh(12, {{4, a}, {4, b}}, coords);
  generate_higher_order_nodes(input_nodes);
  const std::vector<double> generated(&ra[ip_node_coord], &ra[ip_node_coord] + 3 * n_nodes);
  prepare_surface(60.0);
  smooth_mesh(input_nodes);
  for (int32_t i = 0; i < 3 * n_nodes; ++i)
    EXPECT_NEAR(ra[ip_node_coord + i], generated[static_cast<size_t>(i)], 1e-14) << "coordinate " << i;
  // The four edges of the shared side (nodes 2, 3, 6, 7) lie between two
  // coplanar boundary faces: 0 degrees, even where the cosine rounds above 1.
  int32_t flat = 0;
  auto on_shared_side = [](int32_t node) { return node == 2 || node == 3 || node == 6 || node == 7; };
  for (int32_t e = 1; e <= n_edges; ++e) {
    if (!on_shared_side(edge(e, 1)) || !on_shared_side(edge(e, 2))) continue;
    ++flat;
    EXPECT_EQ(ra[ip_edge_sharp + e - 1], 0.0) << "edge " << edge(e, 1) << "-" << edge(e, 2);
  }
  EXPECT_EQ(flat, 4);
}

TEST_F(MeshSmoothing, WithoutGeneratedNodesEveryNodeKeepsItsInitialPosition) {
  // A linear hexahedron has nothing to curve: every node is put back at its
  // initial position plus a zero shift, in both tables, so a -0.0 initial
  // coordinate reads +0.0 afterwards and a current position that had moved
  // away returns.
  std::vector<double> coords = box_corners(1, 1, 1);
  std::fill(coords.begin(), coords.begin() + 3, -0.0);
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, coords);
  for (int32_t i = 0; i < 24; ++i) ra[ip_node_ini_coord + i] = coords[static_cast<size_t>(i)];
  ra[ip_node_coord + 3 * 6] = 1.5;  // node 7's current x
  prepare_surface(45.0);
  smooth_mesh(input_nodes);
  ASSERT_EQ(n_nodes, input_nodes);
  for (int32_t node = 1; node <= 8; ++node)
    for (int32_t i = 0; i < 3; ++i) {
      const double expected = coords[static_cast<size_t>(3 * (node - 1) + i)] + 0.0;
      for (const double* table : {x(node), x0(node)}) {
        EXPECT_EQ(table[i], expected) << "node " << node;
        EXPECT_EQ(std::signbit(table[i]), std::signbit(expected)) << "node " << node;
      }
    }
  EXPECT_FALSE(std::signbit(x(1)[0]));
}

TEST_F(MeshSmoothing, WithoutAnAngleNothingIsCurved) {
  smoothed_ring(4, 1, 0.0);
  EXPECT_NEAR(radius(node_of(1, 4, 10)), 2 * std::cos(3.141592653589793 / 16), 1e-14);
}

}  // namespace
