// Nearest face, node selection, bounding boxes, volumes and surface region
// growth on small hand-built surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/geometry/geometry_fixture.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/nearest_face.h"
#include "model/geometry/surface_region.h"

namespace {

// Checks how faces, nodes and surface regions are picked, and which boxes and volumes geometry
// objects report. The tests fill the model arrays by hand through the fixture's helpers and then
// call the routines directly. Stored objects are reached by ID: geometry_find yields a type and a
// block of 16 parameters for the box routine, while geometry_select_nodes goes straight to node
// flags. Positions, distances and IDs come back through reference arguments, so a variable carries
// its last value into the next call.
class GeometrySelectionTest : public GeometryTest {};

TEST_F(GeometrySelectionTest, NearestFaceRules) {
  // Face 1 and face 2: unit squares in z = 0 and z = 2 (normal +z); face 3
  // a degenerate quad (diagonals parallel) right at the point; face 4 a
  // square in x = 0.5 (normal +x); face 5 the same square as face 1.
  set_nodes({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,   // 1-4
             0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2,   // 5-8
             0.4, 0.5, 1, 0.6, 0.5, 1,             // 9-10
             0.5, 0, 0, 0.5, 1, 0, 0.5, 1, 2, 0.5, 0, 2});  // 11-14
  n_faces = 5;
  // Six integers describe a face, the first four being 1-based node numbers. Face 3 takes nodes 9,
  // 10, 9, 10, which makes its two diagonals parallel.
  put_i("ip_face_1", {1, 2, 3, 4, 2, 0, 5, 6, 7, 8, 2, 0, 9, 10, 9, 10, 2, 0,
                      11, 12, 13, 14, 2, 0, 1, 2, 3, 4, 2, 0});
  put_i("ip_face_ext", {1, 1, 1, 1, 1});
  const double point[3] = {0.5, 0.5, 1};
  double distance = 0.0, none[3] = {0, 0, 0};
  int32_t position = -5;

  nearest_face(point, nullptr, 2, distance, 0, 1, 0, none, position);
  EXPECT_EQ(position, 1) << "faces 1 and 2 tie: the earlier face wins";
  EXPECT_DOUBLE_EQ(distance, 0.999);

  nearest_face(point, nullptr, 3, distance, 0, 1, 0, none, position);
  EXPECT_EQ(position, 1) << "the degenerate face 3 is never chosen";

  const int32_t list[] = {4, 2};
  nearest_face(point, list, 2, distance, 1, 1, 0, none, position);
  EXPECT_EQ(position, 1) << "list position of face 4, in its plane";
  EXPECT_DOUBLE_EQ(distance, 0.0);

  // Face 4 would win on its distance of 0, but its normal +x has a zero dot product with +z. Face
  // 2 faces the same way as the direction and stands second in the list.
  double up[3] = {0, 0, 5};
  nearest_face(point, list, 2, distance, 1, 1, 1, up, position);
  EXPECT_EQ(position, 2) << "facing 0.3: face 4 at right angles is skipped";
  EXPECT_DOUBLE_EQ(up[2], 1.0) << "the direction is normalised in place";

  nearest_face(point, nullptr, 0, distance, 0, 1, 0, none, position);
  EXPECT_EQ(position, 0) << "nothing qualifies: no face";
  EXPECT_EQ(distance, 1e20);
  ia[ip_face_ext] = ia[ip_face_ext + 1] = 0;
  nearest_face(point, nullptr, 2, distance, 0, 1, 0, none, position);
  EXPECT_EQ(position, 0) << "only interior faces";
}

TEST_F(GeometrySelectionTest, BoundingBoxes) {
  // Local x runs along global y and local y along global -x, starting from (10, 0, 0). Object 6
  // therefore spans 10 - 1 to 10 in x and 0 to 4 in y.
  add_csys(8, {10, 0, 0}, {0, 1, 0}, {-1, 0, 0});  // rotated 90 degrees about z
  add_geometry(1, geometry_sphere, {1, 1, 1, 2});
  add_geometry(2, geometry_plane, {0, 0, 0, 0, 0, 1});
  add_geometry(3, geometry_box, {2, 2, 2, 3, 3, 3});
  add_geometry(4, geometry_combination, {3, 99});
  add_geometry(5, geometry_specimen, {0, 0, 0, 10, 0, 0, 2, 1});
  add_geometry(6, geometry_box, {0, 0, 0, 4, 1, 1}, 8);
  set_nodes({0, 0, 0});
  struct Case {
    int32_t id;
    float lo[3], hi[3];
    const char* why;
  };
  const Case cases[] = {
      {1, {-1, -1, -1}, {3, 3, 3}, "sphere of radius 2 at (1, 1, 1)"},
      {2, {0, 0, 0}, {0, 0, 0}, "a plane has the zero box"},
      {4, {0, 0, 0}, {3, 3, 3}, "a member naming nothing adds the zero box"},
      {5, {-2, -2, -2}, {12, 2, 2}, "specimen: end points widened by the end radius"},
      {6, {9, 0, 0}, {10, 4, 1}, "local x extent 0..4 along global y"},
  };
  for (const Case& c : cases) {
    int32_t id = c.id, type = 0;
    double v[16];
    geometry_find(id, type, v, 1);
    float lo[3], hi[3];
    geometry_bounding_box(v, type, lo, hi);
    for (int d = 0; d < 3; ++d) {
      EXPECT_FLOAT_EQ(lo[d], c.lo[d]) << c.why << " axis " << d;
      EXPECT_FLOAT_EQ(hi[d], c.hi[d]) << c.why << " axis " << d;
    }
  }
}

TEST_F(GeometrySelectionTest, ClosedFormVolumes) {
  const double pi = 3.141592653589793;
  struct Case {
    int32_t type;
    std::vector<double> v;
    double volume;
    const char* why;
  };
  // Pipe radii come as outer and inner at point 1, then outer and inner at point 2. A frustum
  // holds pi h (R1^2 + R1 R2 + R2^2) / 3; with h = 3 that is 7 pi for radii 2 and 1, and 19 pi - 7
  // pi for the hollow one.
  const Case cases[] = {
      {geometry_box, {0, 0, 0, 2, 3, 4}, 24.0, "box"},
      {geometry_sphere, {0, 0, 0, 1, 0.5}, 4.0 * pi / 3.0, "sphere: the full ball"},
      {geometry_pipe, {0, 0, 0, 0, 0, 10, 2, 1}, 10.0 * pi * 3.0, "pipe: point 2 takes point 1's radii"},
      {geometry_pipe, {0, 0, 0, 0, 0, 3, 2, 0, 1, 0}, pi * (4 + 2 + 1), "tapered: a frustum"},
      {geometry_pipe, {0, 0, 0, 0, 0, 3, 2, 1, 3, 2}, pi * ((4 + 6 + 9) - (1 + 2 + 4)), "tapered hollow"},
      {geometry_plane, {0, 0, 0, 0, 0, 1}, 0.0, "no volume"},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.v;
    // The zeros filled in here matter: the first pipe has no radii at point 2, so those of point 1
    // hold over the whole length and the volume is 10 pi (4 - 1).
    v.resize(16, 0.0);
    EXPECT_NEAR(geometry_shape_volume(v.data(), c.type), c.volume, 1e-12) << c.why;
  }
}

TEST_F(GeometrySelectionTest, SelectionByObjectAndCombination) {
  set_nodes({0.5, 0.5, 0.5, 1.5, 0.5, 0.5, 3, 3, 3});
  add_geometry(10, geometry_box, {0, 0, 0, 2, 1, 1});
  add_geometry(11, geometry_box, {1, 0, 0, 2, 1, 1});
  // A positive member adds its object and a negative one removes it. Nodes 1 and 2 lie in box 10,
  // node 2 also in box 11, so node 1 remains.
  add_geometry(12, geometry_combination, {10, -11});
  std::vector<int32_t> flags(3, 0);
  int32_t id = 12;
  geometry_select_nodes(id, flags, 20);
  EXPECT_EQ(flagged(flags, 3), (std::vector<int32_t>{1}));
  flags = {0, 0, 1};
  id = 11;
  geometry_select_nodes(id, flags, 20);
  EXPECT_EQ(flagged(flags, 3), (std::vector<int32_t>{2, 3})) << "flags already set stay";
  // With 0 as the last argument an unknown ID does not stop the run. The miss shows as an ID of
  // -1, and no node is flagged.
  id = 44;
  flags = {0, 0, 0};
  geometry_select_nodes(id, flags, 0);
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(flagged(flags, 3).empty());
}

TEST_F(GeometrySelectionTest, RegionGrowthOnACube) {
  single_hexahedron();
  ASSERT_EQ(n_faces, 6);
  struct Case {
    int32_t seed1, seed2;
    double angle;
    std::vector<int32_t> nodes;
    const char* why;
  };
  // Neighbouring sides of the cube meet at 90 degrees, so growth stops there at 45 and passes at
  // 91. Two seed nodes pick the side they share. A second seed of 0 means none, and the sides
  // around node 1 then leave out just the opposite corner, node 7.
  const Case cases[] = {
      {1, 3, 45, {1, 2, 3, 4}, "two seeds across one side: that side alone at 45 degrees"},
      {1, 3, 0, {1, 2, 3, 4}, "angle 0 means 45 degrees"},
      {1, 3, 91, {1, 2, 3, 4, 5, 6, 7, 8}, "91 degrees: all six sides"},
      {1, 0, 45, {1, 2, 3, 4, 5, 6, 8}, "one seed: the three sides at its corner"},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> flags(static_cast<size_t>(8 + n_faces), 0);
    const int32_t seeds[2] = {c.seed1, c.seed2};
    grow_surface_region(seeds, region_output_nodes, flags, c.angle, 0);
    EXPECT_EQ(flagged(flags, 8), c.nodes) << c.why;
  }
  // Filled with 7 beforehand, so six ones prove that every entry was written. The last argument 1
  // makes the seed a face number instead of a node number.
  std::vector<int32_t> faces(static_cast<size_t>(n_faces), 7);
  const int32_t seed_face[2] = {2, 0};
  grow_surface_region(seed_face, region_output_faces, faces, 91, 1);
  EXPECT_EQ(faces, std::vector<int32_t>(6, 1)) << "kind 13: one flag per face from a seed face";
}

TEST_F(GeometrySelectionTest, SeedsSharingNoFaceStop) {
  single_hexahedron();
  std::vector<int32_t> flags(8, 0);
  // Nodes 1 and 7 are opposite corners of the cube, so no side holds both and growth has nowhere
  // to start.
  const int32_t seeds[2] = {1, 7};
  EXPECT_DB_STOP(grow_surface_region(seeds, region_output_nodes, flags, 45, 0),
                 "GEOMETRY_SEED_NODE(.|\n)*Seed nodes must belong to the same face");
}

TEST_F(GeometrySelectionTest, SeedObjectsSelectSurfaceRegions) {
  single_hexahedron();
  add_geometry(1, geometry_seed_node, {2, 4, 45});
  add_geometry(2, geometry_seed_coordinate, {0.5, 0.5, 1.2, 45});
  std::vector<int32_t> flags(8, 0);
  int32_t id = 1;
  geometry_select_nodes(id, flags, 20);
  EXPECT_EQ(flagged(flags, 8), (std::vector<int32_t>{1, 2, 3, 4})) << "a short flag array works too";
  // Selection leaves flags that are already set, so the first object's nodes must be cleared
  // before the second is tried.
  flags.assign(8, 0);
  id = 2;
  geometry_select_nodes(id, flags, 20);
  EXPECT_EQ(flagged(flags, 8), (std::vector<int32_t>{5, 6, 7, 8})) << "the top face, nearest the point";
}

}  // namespace
