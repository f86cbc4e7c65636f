// Contact surfaces: the triangles of every face type, the point rules with
// their weights and edges, and which parts count as erodible.
#include "contact/contact_surfaces.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"

namespace {

// Each row gives a face type, an element family and the expected number of contact faces. Family
// 100 doubles the count, as type 1 shows with 1 and 2, and type 7 stands for a type that has no
// triangles.
TEST(ContactSurfaces, TrianglesOfEachFaceType) {
  const struct {
    int32_t type, family, triangles;
  } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {5, 5, 9}, {6, 6, 18}, {1, 100, 2}, {2, 100, 4}, {7, 2, 0}};
  for (const auto& c : cases) {
    int32_t slots[max_face_triangles][3];
    double local[max_face_triangles][3][2];
    double pair[max_face_triangles][2];
    const int32_t n = split_face_into_contact_faces(c.type, c.family, slots, local, pair);
    EXPECT_EQ(n, c.triangles) << "type " << c.type << " family " << c.family;
    // The triangles of a face (not the reversed shell ones) tile it without
    // overlap, counter-clockwise in the face's coordinates.
    double area = 0.0;
    // For family 100 the second half of the triangles are the reversed ones, whose signed area
    // would be negative, so only the first half is summed.
    const int32_t solid = c.family == 100 ? n / 2 : n;
    for (int32_t t = 0; t < solid; ++t) {
      const double(&x)[3][2] = local[t];
      // The cross product of two edges is twice the signed area, positive only for a
      // counter-clockwise circuit.
      const double twice = (x[1][0] - x[0][0]) * (x[2][1] - x[0][1]) - (x[1][1] - x[0][1]) * (x[2][0] - x[0][0]);
      EXPECT_GT(twice, 0.0) << "type " << c.type << " triangle " << t;
      area += 0.5 * twice;
      EXPECT_EQ(pair[t][0], 1.0);
      EXPECT_EQ(pair[t][1], 0.0);
    }
    if (n > 0) {
      // Odd types are triangles with a parametric area of 0.5; even types are quadrilaterals over
      // [-1, 1] x [-1, 1], hence 4.
      EXPECT_NEAR(area, c.type % 2 == 1 ? 0.5 : 4.0, 1e-12) << "type " << c.type;
    }
  }
}

// The expected half height is 4 divided by the triangle count of the face type, whatever n_s and
// n_t are: type 3 has 4 triangles and gives 1.0, type 4 has 8 and gives 0.5.
TEST(ContactSurfaces, PointRulesCountsWeightsAndEdges) {
  const struct {
    int32_t type, n_s, n_t;
    size_t points;
    double half_height;
  } cases[] = {
      {1, 1, 1, 12, 4.0},  {3, 1, 1, 12, 1.0},   {1, 2, 2, 19, 4.0},  {5, 2, 2, 19, 4 * 0.11111111f},
      {2, 1, 1, 9, 2.0},   {4, 1, 1, 9, 0.5},    {2, 1, 2, 18, 2.0},  {6, 1, 1, 16, 4 * 0.055555555f},
      {2, 5, 1, 18 * 3, 2.0}, {6, 7, 1, 48 * 4, 4 * 0.055555555f},
  };
  for (const auto& c : cases) {
    std::vector<FacePoint> points;
    double half_height = 0.0;
    face_point_rule(c.type, c.n_s, c.n_t, points, half_height);
    EXPECT_EQ(points.size(), c.points) << "type " << c.type;
    // Types 5 and 6 match only with single-precision fractions: 4.0 / 9.0 in double differs too
    // much from 4 * 0.11111111f.
    EXPECT_DOUBLE_EQ(half_height, c.half_height) << "type " << c.type;
    double sum = 0.0;
    for (const FacePoint& p : points) {
      sum += p.weight;
      // Triangles use three area coordinates, which must add up to 1.
      if (c.type % 2 == 1) {
        EXPECT_NEAR(p.xi[0] + p.xi[1] + p.xi[2], 1.0, 2e-7);
      }
    }
    EXPECT_NEAR(sum, 1.0, 2e-6) << "type " << c.type;
  }
  // The first point of the 12-point rule lies near corner 1, on edges 1 and
  // 3; a quadrilateral's first point is at its corner 1: edges 4 and 1.
  std::vector<FacePoint> points;
  double h = 0.0;
  face_point_rule(1, 1, 1, points, h);
  EXPECT_EQ(points[0].edges[0], 1);
  EXPECT_EQ(points[0].edges[1], 3);
  // An edge number of 0 means that the point lies along no edge.
  EXPECT_EQ(points[3].edges[0], 0);
  // The vector still holds the triangle's points, so the rule must replace them rather than
  // append.
  face_point_rule(2, 1, 1, points, h);
  EXPECT_EQ(points[0].edges[0], 4);
  EXPECT_EQ(points[0].edges[1], 1);
  EXPECT_EQ(points[4].edges[0], 0) << "the centre point";
  EXPECT_EQ(points[8].edges[0], 2);
  EXPECT_EQ(points[8].edges[1], 3);
  EXPECT_FLOAT_EQ(static_cast<float>(points[0].xi[0]), -0.7745967f);
  // The factor 0.25 scales the 3 x 3 Gauss weights, which add up to 4, to a sum of 1.
  EXPECT_FLOAT_EQ(static_cast<float>(points[4].weight), 0.25f * 0.8888889f * 0.8888889f);
}

class ErodibleParts : public ModelTest {};

TEST_F(ErodibleParts, DamageErosionLimitsAndSelfFailingTypes) {
  // The sign matters differently per limit: a negative time step is ignored, while a negative
  // volumetric strain counts.
  const struct {
    int32_t type;
    double damage, time_step, strain, volumetric;
    int32_t erodes;
    const char* why;
  } cases[] = {
      {3, 0, 0, 0, 0, 0, "a metal without damage or erosion"},
      {3, 2, 0, 0, 0, 1, "any damage model"},
      {3, 0, 1e-9, 0, 0, 1, "an erosion time step"},
      {3, 0, -1e-9, 0, 0, 0, "a negative erosion time step does not count"},
      {3, 0, 0, 0.5, 0, 1, "an erosion strain"},
      {3, 0, 0, 0, -0.1, 1, "a volumetric erosion strain"},
      {4, 2, 1e-9, 0.5, 0, 0, "rigid parts never erode by their limits"},
      {20, 0, 0, 0, 0, 1, "a material type that fails by itself"},
      {44, 0, 0, 0, 0, 1, "another"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's segments, so that part 1 and material 1 are the records stored
    // below.
    db_reset();
    std::vector<double> material(100, 0.0), part(100, 0.0);
    material[79] = c.damage;
    part[5] = c.time_step;
    part[6] = c.strain;
    part[7] = c.volumetric;
    put_i("ip_part_matid", {1});
    put_i("ip_mat_type", {c.type});
    put_r("ip_mat_parm", material);
    put_r("ip_part_rdata", part);
    EXPECT_EQ(part_can_erode(1), c.erodes) << c.why;
  }
}

}  // namespace
