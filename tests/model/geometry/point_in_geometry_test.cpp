// Point tests of the geometry objects, their look-up and the triangle
// distances.
#include <gtest/gtest.h>

#include <cmath>

#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/geometry/geometry_fixture.h"

namespace {

// Checks whether points fall inside stored objects, how the look-up prepares an object's
// parameters, and the two triangle distance routines. A point test has two steps: geometry_find
// turns an ID into a type and a block of 16 parameters, and point_in_geometry decides from these.
// Part objects also need a face grid in the shared arrays, which the tests write by hand instead
// of running the set-up. The triangle routines update a running best value, so their result
// depends on what the caller passes in.
class PointInGeometryTest : public GeometryTest {};

// Looks the object up and tests one point. The flag starts at 0 because the tests of single
// objects set it on a hit but do not clear it on a miss.
int32_t inside_of(int32_t id, const double p[3]) {
  int32_t type = 0, inside = 0;
  double params[16];
  geometry_find(id, type, params, 1);
  point_in_geometry(p, params, type, inside, 0.0);
  return inside;
}

TEST_F(PointInGeometryTest, PointTestsByObjectType) {
  cube_of_triangles();
  add_geometry(1, geometry_box, {0, 0, 0, 1, 1, 1});
  add_geometry(2, geometry_sphere, {0, 0, 0, 1, 0.5});
  add_geometry(3, geometry_pipe, {0, 0, 0, 0, 0, 10, 2, 1});
  add_geometry(4, geometry_specimen, {0, 0, 0, 0, 0, 10, 2, 1});
  add_geometry(5, geometry_specimen, {0, 0, 0, 3, 7, 11, 2, 1});
  add_geometry(6, geometry_plane, {0, 0, 0, 0, 0, 1, 1e-6});
  add_geometry(10, geometry_box, {0, 0, 0, 2, 2, 2});
  add_geometry(11, geometry_sphere, {1, 1, 1, 0.5});
  add_geometry(20, geometry_combination, {10, -11});
  add_geometry(21, geometry_combination, {-11, 10});
  add_geometry(30, geometry_part, {7, 11});  // own position 11 among the entries
  add_geometry(31, geometry_efp, {0, 0, 0, 0, 0, 10, 1, 2, 3});
  // The part's face grid: one cell holding the twelve faces; its box is
  // the unit cube widened by 0.001 on every side.
  put_r("ip_geo_list_bbuk", std::vector<double>(6 * 10, 0.0));
  // These six values follow the ten zero boxes stored above, so they belong to entry 11, the part.
  // The cell counts below are padded in the same way.
  put_r("ip_geo_list_bbuk", {-0.001, -0.001, -0.001, 1.001, 1.001, 1.001});
  put_i("ip_geo_list_nbuk", std::vector<int32_t>(3 * 10, 0));
  put_i("ip_geo_list_nbuk", {1, 1, 1});
  // Entry 11 has cell offset 10. Pointer 10 (counting from 0) is 1 and pointer 11 is 13, so the
  // part's one cell holds list entries 1 to 12. The cells before it start and end at 1 and are
  // empty.
  put_i("ip_geo_buk0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  put_i("ip_geo_list_ptr", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 13});
  put_i("ip_geo_list", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});

  struct Case {
    int32_t id;
    double p[3];
    int32_t inside;
    const char* why;
  };
  // Objects 20 and 21 have the same members in a different order, and members apply in sequence,
  // so (1, 1, 1) is out for one and in for the other. The slanted points are 0.4 and 0.1 of the
  // axis (3, 7, 11): their distance from it is zero, and a squared distance rounded below 0 must
  // not reach a square root. The point at x = 1.0005 is within the grid box, which ends at 1.001,
  // so the faces have to reject it.
  const Case cases[] = {
      {1, {1, 0.5, 0.5}, 1, "box: the bound is widened by 1e-6 of the extent"},
      {1, {1.00001, 0.5, 0.5}, 0, "box: beyond the widened bound"},
      {2, {0, 0, 0}, 0, "sphere: the centre lies in the hollow"},
      {2, {0.75, 0, 0}, 1, "sphere: inside the shell"},
      {2, {1, 0, 0}, 1, "sphere: 1 < 1.000001"},
      {3, {1.5, 0, 5}, 1, "pipe: between the radii"},
      {3, {0.5, 0, 5}, 0, "pipe: inside the inner radius"},
      {3, {1.5, 0, 10.5}, 0, "pipe: beyond point 2"},
      {4, {1.5, 0, 5}, 0, "specimen: middle radius 1 at z = 5"},
      {4, {1.5, 0, 1}, 1, "specimen: end radius 2 at z = 1"},
      {4, {0, 0, 5}, 1, "specimen: on the axis"},
      {5, {1.2, 2.8, 4.4}, 1, "specimen: on a slanted axis, where |d|^2 - A^2 rounds below 0"},
      {5, {0.3, 0.7, 1.1}, 1, "specimen: on a slanted axis near its start"},
      {6, {0, 0, -1}, 1, "plane: behind the normal"},
      {6, {0, 0, 1}, 0, "plane: the side the normal points to"},
      {20, {1, 1, 1}, 0, "+A-B: inside B"},
      {20, {0.2, 0.2, 0.2}, 1, "+A-B: in A outside B"},
      {21, {1, 1, 1}, 1, "-B+A: A added after B removed"},
      {21, {3, 3, 3}, 0, "-B+A: outside A"},
      {30, {0.5, 0.5, 0.5}, 1, "part: centre of the closed cube"},
      {30, {0.9, 0.2, 0.7}, 1, "part: off-centre inside"},
      {30, {1.0005, 0.5, 0.5}, 0, "part: between the surface and the grid box edge"},
      {30, {1.5, 0.5, 0.5}, 0, "part: beyond the grid box"},
      {31, {0, 0, 1}, 1, "efp: inside the cylinder"},
      {31, {2.5, 0, 1}, 1, "efp: inside the flat rim"},
      {31, {3.5, 0, 1}, 0, "efp: beyond the outer radius"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inside_of(c.id, c.p), c.inside) << c.why;
  }
}

TEST_F(PointInGeometryTest, PartTestDecidesOutsideTheGridBoxWithoutFaces) {
  // The grid box covers only the middle of the cube: a point inside the
  // surface but outside the box is outside, whatever the faces say.
  cube_of_triangles();
  // The second parameter is the part's own entry position. As the first entry it needs no padding
  // in the grid arrays.
  add_geometry(30, geometry_part, {7, 1});
  put_r("ip_geo_list_bbuk", {0.4, 0.4, 0.4, 0.6, 0.6, 0.6});
  put_i("ip_geo_list_nbuk", {1, 1, 1});
  put_i("ip_geo_buk0", {0, 1});
  put_i("ip_geo_list_ptr", {1, 13});
  put_i("ip_geo_list", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  const double centre[3] = {0.5, 0.5, 0.5}, off[3] = {0.3, 0.5, 0.5};
  // Both points are inside the cube, but 0.3 is below the grid box's lower x of 0.4, so the second
  // is rejected before any face counts.
  EXPECT_EQ(inside_of(30, centre), 1);
  EXPECT_EQ(inside_of(30, off), 0);
}

TEST_F(PointInGeometryTest, SingleTestsOnlySetTheFlag) {
  add_geometry(1, geometry_box, {0, 0, 0, 1, 1, 1});
  add_geometry(2, geometry_seed_coordinate, {0, 0, 0});
  set_nodes({0, 0, 0});
  int32_t id = 1, type = 0, inside = 1;
  double params[16];
  geometry_find(id, type, params, 1);
  const double far[3] = {5, 5, 5};
  // The flag goes in as 1 and the point is far outside the box. A caller that wants a fresh answer
  // must therefore clear the flag itself.
  point_in_single_geometry(far, params, type, inside, 0.0);
  EXPECT_EQ(inside, 1) << "a miss leaves the caller's flag";
  id = 2;
  geometry_find(id, type, params, 1);
  inside = 0;
  point_in_single_geometry(far, params, type, inside, 0.0);
  EXPECT_EQ(inside, 0) << "seed objects have no point test";
  // The parameters still belong to the seed object, yet type 0 gives a hit without regard to them.
  point_in_geometry(far, params, 0, inside, 0.0);
  EXPECT_EQ(inside, 1) << "type 0 means everywhere";
}

TEST_F(PointInGeometryTest, LookUpBuildsTheParameterBlock) {
  set_nodes({0, 0, 0, 2, 1, 0.5});
  // The x bounds are stored in reverse and the y bounds are equal, so one object covers both the
  // sorting and the rule that a pair of equal bounds means no limit on that axis.
  add_geometry(1, geometry_box, {5, 0, 0, -5, 0, 3});
  add_geometry(2, geometry_plane, {0, 0, 0, 0, 0, 1, 0});
  add_geometry(3, geometry_part, {4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
  add_csys(5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  add_csys(6, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // ID 5 is stored twice, at positions 1 and 3. For the sphere that uses it, parameter 16 receives
  // the position of the later one, whereas a part keeps its own stored value there.
  add_csys(5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  add_geometry(4, geometry_sphere, {0, 0, 0, 1}, 5);

  int32_t id = 1, type = 0;
  double v[16];
  geometry_find(id, type, v, 1);
  EXPECT_EQ(type, geometry_box);
  EXPECT_EQ(v[0], -5.0) << "x1 5, x2 -5: sorted";
  EXPECT_EQ(v[3], 5.0);
  EXPECT_EQ(v[1], -1e20) << "y1 = y2 = 0: unbounded";
  EXPECT_EQ(v[4], 1e20);
  EXPECT_EQ(v[2], 0.0) << "z1 0, z2 3";
  EXPECT_EQ(v[5], 3.0);

  id = 2;
  geometry_find(id, type, v, 1);
  EXPECT_DOUBLE_EQ(v[6], 2e-6) << "tolerance 0: 1e-6 of the largest extent (2, 1, 0.5)";

  id = 3;
  geometry_find(id, type, v, 1);
  EXPECT_EQ(v[15], 9.0) << "a part keeps its stored parameter 16";

  id = 4;
  geometry_find(id, type, v, 1);
  EXPECT_EQ(v[15], 3.0) << "the last coordinate system with the ID";

  // With 0 as the last argument a miss returns: the ID becomes -1, and the type and all 16
  // parameters are cleared, so nothing from the sphere looked up before remains.
  id = 77;
  geometry_find(id, type, v, 0);
  EXPECT_EQ(id, -1) << "a silent miss";
  EXPECT_EQ(type, 0);
  for (const double value : v) EXPECT_EQ(value, 0.0);
}

TEST_F(PointInGeometryTest, LookUpFailuresStopTheRun) {
  set_nodes({0, 0, 0});
  add_geometry(1, geometry_box, {0, 0, 0, 1, 1, 1});
  add_geometry(2, geometry_box, {0, 0, 0, 1, 1, 1});
  add_geometry(1, geometry_sphere, {0, 0, 0, 1});
  add_geometry(3, geometry_box, {0, 0, 0, 1, 1, 1}, 44);
  int32_t type = 0;
  double v[16];
  // ID 1 is found at entry 1; the scan goes on and stops at entry 3.
  int32_t id = 1;
  // The last argument 0 silences an unknown ID but not a duplicate one. The scan cannot end at the
  // first match, because it would then miss the second entry with the same ID.
  EXPECT_DB_STOP(geometry_find(id, type, v, 0),
                 "GEOMETRY at line 30(.|\n)*Multiply defined geometry ID");
  id = 3;
  EXPECT_DB_STOP(geometry_find(id, type, v, 0), "line 40(.|\n)*Invalid coodinate system ID");
  // ID 9 is not stored. A nonzero last argument turns the silent miss into a stop.
  id = 9;
  EXPECT_DB_STOP(geometry_find(id, type, v, 24), "Invalid geometry ID");
}

TEST_F(PointInGeometryTest, TriangleDistanceRanksByPlaneDistance) {
  // Counter-clockwise seen from +z; centroid (1/3, 1/3, 0).
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  struct Case {
    double p[3];
    double distance, plane;
    const char* why;
  };
  const double third = 1.0 / 3.0;
  // The expected value is the distance to the triangle less 0.001 times the height |h| over its
  // plane. Above the centroid this is 2 - 0.002 = 1.998; from corner B the offset is (2, -1, 1),
  // giving the square root of 6 less 0.001. Of two triangles sharing the nearest corner, the one
  // with the larger |h| therefore ranks first.
  const Case cases[] = {
      {{third, third, 2}, 1.998, 2, "above the triangle: 0.999 |h|"},
      {{third, third, -2}, 1.998, -2, "below: the plane distance keeps its sign"},
      {{0.5, -1, 0}, std::sqrt(1.0), 0, "beside edge A-B: the edge distance"},
      {{3, -1, 1}, std::sqrt(6.0) - 0.001, 1, "beyond corner B: corner distance less 0.001 h"},
  };
  for (const Case& k : cases) {
    // The start value for best exceeds every distance in the table, so each call must replace it,
    // and 99 shows that the plane distance was written too.
    double plane = 99.0, best = 1e10;
    const double d = point_triangle_plane_distance(a, b, c, k.p, plane, best);
    EXPECT_NEAR(d, k.distance, 1e-12) << k.why;
    EXPECT_NEAR(plane, k.plane, 1e-12) << k.why;
    EXPECT_EQ(best, d) << k.why;
  }
  double plane = 99.0, best = 0.5;
  const double far[3] = {third, third, 2};
  point_triangle_plane_distance(a, b, c, far, plane, best);
  EXPECT_EQ(best, 0.5) << "a larger distance leaves best and the plane distance";
  EXPECT_EQ(plane, 99.0);
  // The three corners lie on the x axis, so the cross product of the edges is zero and no plane
  // exists. The returned 1e20 loses against any real distance.
  const double flat[3] = {2, 0, 0};
  EXPECT_EQ(point_triangle_plane_distance(a, b, flat, far, plane, best), 1e20)
      << "no normal: nothing changes";
  EXPECT_EQ(best, 0.5);
}

TEST_F(PointInGeometryTest, TriangleRayDistanceSignsByOrientation) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const double above[3] = {0.2, 0.2, 3}, below[3] = {0.2, 0.2, -1}, beside[3] = {2, 2, 0};
  // Both values carry over from call to call: s keeps the sign and best the size of the nearest
  // hit. The calls go from 3 to -1, and the checks after that rely on best being 1.
  double s = 0.0, best = 1e20;
  triangle_ray_distance(a, b, c, above, s, best, 3);
  EXPECT_DOUBLE_EQ(s, 3.0) << "on the side of the right-hand normal: positive";
  triangle_ray_distance(a, b, c, below, s, best, 3);
  EXPECT_DOUBLE_EQ(s, -1.0) << "nearer and on the other side";
  EXPECT_DOUBLE_EQ(best, 1.0);
  triangle_ray_distance(a, c, b, above, s, best, 3);
  EXPECT_DOUBLE_EQ(s, -1.0) << "farther than best: no change";
  // The point lies in the triangle's plane, so a hit would give 0 and beat the best of 1. That
  // best stays 1 proves the ray missed.
  triangle_ray_distance(a, b, c, beside, s, best, 3);
  EXPECT_DOUBLE_EQ(best, 1.0) << "the ray misses the triangle";
}

}  // namespace
