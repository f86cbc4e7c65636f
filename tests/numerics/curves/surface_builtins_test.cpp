// Surface built-ins on a unit cube: enclosed volumes with their caches and
// closure checks, the volume rate, face-set volumes and the distance search.
#include "numerics/curves/surface_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/curves/curve_fixture.h"

namespace {

// Checks volumes, volume rates and distances computed from the faces of a unit cube. SetUp puts
// down eight nodes and six faces, and the add_ helpers group these faces into geometries, face
// sets or a search bucket. The built-ins read all of it from the shared arrays, so a test can
// change one area or velocity in place and call again. Nodes, faces and list pointers count from
// 1, which leaves 0 free to mean that no face was found.
class SurfaceTest : public CurveTest {
 public:
  void SetUp() override {
    CurveTest::SetUp();
    geometry_count = face_set_count = 0;
    n_nodes = 8;
    std::vector<double> coords;
    // The bits of n give x, y and z: n = 5 becomes (1, 0, 1), which the face lists call node 6.
    for (int n = 0; n < 8; ++n) coords.insert(coords.end(), {double(n & 1), double((n >> 1) & 1), double((n >> 2) & 1)});
    put_r("ip_node_coord", coords);
    put_r("ip_node_velo", std::vector<double>(24, 0.0));
    // Six quadrilaterals, corners counter-clockwise seen from outside.
    const int32_t corners[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                                   {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    // The order matches the corner lists: z = 0, z = 1, y = 0, y = 1, x = 0, x = 1. Tests rely on
    // face 1 being the bottom, face 2 the top and face 6 the side x = 1.
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
      put_i("ip_face_1", {corners[f][0], corners[f][1], corners[f][2], corners[f][3], 2, 0});
      put_r("ip_face_area", {1.0});
      put_r("ip_face_norm", {normals[f][0], normals[f][1], normals[f][2]});
      double c[3];
      // Along its normal a face centre sits at 1 or 0, and at 0.5 in the other two directions.
      // Face 6 gets (1, 0.5, 0.5).
      for (int d = 0; d < 3; ++d) c[d] = normals[f][d] > 0 ? 1.0 : (normals[f][d] < 0 ? 0.0 : 0.5);
      put_r("ip_face_center", {c[0], c[1], c[2]});
    }
  }
  void TearDown() override {
    // The counts are globals that outlive the test, so they go back to zero for the next one.
    geometry_count = face_set_count = 0;
    CurveTest::TearDown();
  }

  // Geometries with the user IDs and face lists given.
  void add_geometries(const std::vector<std::pair<int32_t, std::vector<int32_t>>>& geometries) {
    // One cell per object: ip_geo_buk0 counts the cells before each
    // object and ends with the total.
    std::vector<int32_t> ptr = {1}, list;
    // Pointers hold the start of each object's faces, plus a closing entry. Lists of six faces and
    // one face give 1, 7, 8.
    for (const auto& [id, faces] : geometries) {
      std::vector<int32_t> record(10, 0);
      record[0] = id;
      put_i("ip_geo_idata", record);
      put_r("ip_geo_rdata", std::vector<double>(10, 0.0));
      put_i("ip_geo_buk0", {geometry_count});
      ++geometry_count;
      list.insert(list.end(), faces.begin(), faces.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    // This closing total lets the last object's cells be found as a difference, like those of the
    // others.
    put_i("ip_geo_buk0", {geometry_count});
    put_i("ip_geo_list_ptr", ptr);
    put_i("ip_geo_list", list);
  }

  // An empty set repeats the pointer before it: sets of 6, 3 and 0 faces give 1, 7, 10, 10.
  void add_face_sets(const std::vector<std::vector<int32_t>>& sets) {
    std::vector<int32_t> ptr = {1}, list;
    for (const auto& faces : sets) {
      list.insert(list.end(), faces.begin(), faces.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    face_set_count = static_cast<int32_t>(sets.size());
    put_i("ip_face_set_ptr", ptr);
    put_i("ip_face_set_list", list);
  }

  // One bucket over the cube holding the faces.
  void add_bucket(const std::vector<int32_t>& faces) {
    put_i("ip_face_ext_nbuk", {1, 1, 1});
    put_r("ip_face_ext_bound", {0, 0, 0, 1, 1, 1});
    put_i("ip_face_ext_ptr", {1, static_cast<int32_t>(faces.size()) + 1});
    put_i("ip_face_ext_buk", faces);
  }

  static void distance(const std::vector<double>& p, const std::vector<double>& args,
                       double& d, int32_t& face) {
    // The search replaces d by smaller distances, so it has to start large. The 1e20 comes back
    // when no face qualifies.
    d = 1e20;
    // A direction needs three components; with fewer arguments the flag is 0 and the search looks
    // all round.
    distance_to_surface(p.data(), d, args.size() >= 3 ? 1 : 0, args.data(), face);
  }
};
using SurfaceDeathTest = SurfaceTest;

TEST_F(SurfaceTest, GeometryVolumeWithItsCaches) {
  add_geometries({{3, {1, 2, 3, 4, 5, 6}}, {4, {6}}});
  EXPECT_DOUBLE_EQ(geometry_volume(3, 0), 1.0) << "unit cube";
  ra[ip_face_area + 5] = 2.0;  // changes nothing until the cache is cleared
  EXPECT_DOUBLE_EQ(geometry_volume(3, 0), 1.0) << "vol_geo computed once per step";
  // The second real of the record is the mark for the cached vol_geo; clearing it forces a new
  // computation.
  ra[ip_geo_rdata + 1] = 0.0;
  // With face 6 doubled, the estimates along x, y and z are 2, 1 and 1, and the areas facing those
  // directions are 3, 2 and 2. Weighted by area this is (6 + 2 + 2) / 7 = 10 / 7.
  EXPECT_DOUBLE_EQ(geometry_volume(3, 0), 10.0 / 7.0) << "recomputed after the step's reset";
  ra[ip_face_area + 5] = 1.0;
  // The vol_geo cache still holds 10 / 7 at this point, so a result of 1 can only come from a
  // separate computation.
  EXPECT_DOUBLE_EQ(geometry_volume(3, 1), 1.0) << "vol_geo0 has its own cache";
  EXPECT_EQ(geometry_volume(4, 0), 0.0) << "one flat face: closed enough (e = 0), no volume";
  EXPECT_EQ(geometry_volume(9, 0), 0.0) << "no geometry has the ID";
}

TEST_F(SurfaceTest, GeometryVolumeOverEveryCellOfAPartGrid) {
  // A part object files its faces into a grid of cells: here two cells
  // (faces 1-3, faces 4-6) after one single-cell object holding face 6.
  geometry_count = 2;
  put_i("ip_geo_idata", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_r("ip_geo_rdata", std::vector<double>(20, 0.0));
  // The first object owns cell 1 and the second, ID 3, owns cells 2 and 3. Stopping after its
  // first cell would see faces 1 to 3 alone, which do not enclose the cube.
  put_i("ip_geo_buk0", {0, 1, 3});
  put_i("ip_geo_list_ptr", {1, 2, 5, 8});
  put_i("ip_geo_list", {6, 1, 2, 3, 4, 5, 6});
  EXPECT_DOUBLE_EQ(geometry_volume(3, 0), 1.0) << "the faces of both cells";
}

TEST_F(SurfaceDeathTest, OpenSurfaceStops) {
  add_geometries({{3, {1, 3, 5}}});  // the three faces at the origin
  // The normals of these faces are -z, -y and -x. Nothing opposes them, so their sum does not
  // cancel as it does on a closed surface.
  EXPECT_RUN_STOPS(geometry_volume(3, 0));
  EXPECT_NE(error_file_text().find("Surface integral (vol_geo) yields invalid numbers"),
            std::string::npos);
}

TEST_F(SurfaceTest, VolumeRate) {
  add_geometries({{3, {1, 2, 3, 4, 5, 6}}});
  EXPECT_EQ(geometry_volume_rate(3), 0.0) << "at rest";
  // Face x = 0 stays at rest and the four faces along x have normals without an x part, so face 6
  // alone contributes. A growing cube therefore has a negative rate.
  for (int n = 0; n < 8; ++n) ra[ip_node_velo + 3 * n] = ra[ip_node_coord + 3 * n];  // vx = x
  EXPECT_DOUBLE_EQ(geometry_volume_rate(3), -1.0) << "minus area times normal velocity of face x = 1";
  EXPECT_EQ(geometry_volume_rate(8), 0.0);
}

TEST_F(SurfaceTest, FaceSetVolumeAveragesTheClosestEstimates) {
  // Faces 7..9: one estimate each (1 along x, 0.5 along y, 0.95 along z).
  put_i("ip_face_1", std::vector<int32_t>(18, 0));
  put_r("ip_face_area", {1.0, 1.0, 1.0});
  put_r("ip_face_norm", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // An estimate is area times normal times centre coordinate in one direction. The gaps are 0.05,
  // 0.45 and 0.5, so 1 and 0.95 are averaged to 0.975.
  put_r("ip_face_center", {1, 0, 0, 0, 0.5, 0, 0, 0, 0.95});
  add_face_sets({{1, 2, 3, 4, 5, 6}, {7, 8, 9}, {}});
  EXPECT_DOUBLE_EQ(face_set_volume(1), 1.0);
  EXPECT_DOUBLE_EQ(face_set_volume(2), 0.975) << "Vz and Vx lie closest";
  EXPECT_EQ(face_set_volume(3), 0.0) << "empty set";
  EXPECT_EQ(face_set_volume(4), 0.0) << "unknown number";
}

TEST_F(SurfaceDeathTest, FaceSetEstimatesTooFarApartStop) {
  put_i("ip_face_1", std::vector<int32_t>(18, 0));
  put_r("ip_face_area", {1.0, 1.0, 1.0});
  put_r("ip_face_norm", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // The estimates are now 1, 0.5 and 0.1, and even the closest two are 0.4 apart, against 0.05 in
  // the accepted case.
  put_r("ip_face_center", {1, 0, 0, 0, 0.5, 0, 0, 0, 0.1});
  add_face_sets({{7, 8, 9}});
  EXPECT_RUN_STOPS(face_set_volume(1));
  EXPECT_NE(error_file_text().find("Surface integral (volfs)"), std::string::npos);
}

TEST_F(SurfaceTest, DistanceToTheSurface) {
  add_bucket({1, 2, 3, 4, 5, 6});
  double d = 0.0;
  int32_t face = -1;
  distance({0.5, 0.5, 0.2}, {}, d, face);
  EXPECT_DOUBLE_EQ(d, 0.2);
  EXPECT_EQ(face, 1) << "the bottom face";
  // The direction has length 5, yet the distance is still the true 1 - 0.2 = 0.8, so its length
  // does not scale the result.
  distance({0.5, 0.5, 0.2}, {0.0, 0.0, 5.0}, d, face);
  EXPECT_DOUBLE_EQ(d, 0.8) << "looking up: the bottom lies behind, the sides face across";
  EXPECT_EQ(face, 2);
  distance({0.9, 0.5, 0.5}, {1.0, 2.0}, d, face);
  EXPECT_DOUBLE_EQ(d, 0.1) << "two arguments: no direction";
  EXPECT_EQ(face, 6);
  // The point lies outside the bucket's bounds of 0 to 1, and the top face must still be found at
  // 3 - 1 = 2.
  distance({0.5, 0.5, 3.0}, {}, d, face);
  EXPECT_DOUBLE_EQ(d, 2.0) << "a point above the grid";
  EXPECT_EQ(face, 2);
}

TEST_F(SurfaceTest, DistanceSearchEndsWhenNoFaceQualifies) {
  add_bucket({1});
  double d = 0.0;
  int32_t face = -1;
  // The one face in the bucket is the bottom, which lies behind a point looking up. The search has
  // to finish empty-handed instead of widening for ever.
  distance({0.5, 0.5, 0.5}, {0.0, 0.0, 1.0}, d, face);
  EXPECT_EQ(d, 1e20);
  EXPECT_EQ(face, 0);
}

TEST_F(SurfaceTest, DistanceWithoutExteriorFaces) {
  // A grid of zero buckets has no pointers or faces to read, and none are put down here, so the
  // search must end before it needs them.
  put_i("ip_face_ext_nbuk", {0, 0, 0});
  put_r("ip_face_ext_bound", {0, 0, 0, 0, 0, 0});
  double d = 0.0;
  int32_t face = -1;
  distance({0.5, 0.5, 0.5}, {}, d, face);
  EXPECT_EQ(d, 1e20);
  EXPECT_EQ(face, 0);
}

TEST_F(SurfaceTest, PointTriangleDistanceByRegion) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  struct Case {
    double p[3], distance, nearest[3];
    const char* why;
  };
  // The nearest point may lie inside the triangle, at a corner or on an edge. For (1, 1, 0) it is
  // the middle of the hypotenuse, (0.5, 0.5, 0), at distance sqrt(0.25 + 0.25).
  const Case cases[] = {
      {{0.2, 0.2, 3}, 3.0, {0.2, 0.2, 0}, "above the face"},
      {{-1, -1, 0}, std::sqrt(2.0), {0, 0, 0}, "beyond a corner"},
      {{0.5, -2, 0}, 2.0, {0.5, 0, 0}, "beyond an edge"},
      {{1, 1, 0}, std::sqrt(0.5), {0.5, 0.5, 0}, "beyond the hypotenuse"},
  };
  for (const auto& k : cases) {
    // The last argument is a running minimum, read and updated by the call, so it starts far above
    // the distances expected here.
    double nearest[3], running = 1e10;
    point_triangle_distance(a, b, c, k.p, nearest, running);
    EXPECT_DOUBLE_EQ(running, k.distance) << k.why;
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(nearest[d], k.nearest[d], 1e-15) << k.why;
    // 0.1 is below all four distances, the smallest being about 0.71, so none of them may replace
    // it.
    double lower = 0.1;
    point_triangle_distance(a, b, c, k.p, nearest, lower);
    EXPECT_EQ(lower, 0.1) << "a smaller running minimum stays";
  }
}

}  // namespace
