// Face and solid shape functions and weights: interpolation at the nodes,
// partition of unity, derivatives, non-negative weights and the stated
// values at element centres.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "maths/face_shape.h"
#include "maths/reference_nodes.h"
#include "maths/solid_shape.h"
#include "maths/element_families.h"

namespace {

// Node counts indexed directly by face type, and below by solid family; entry 0 only fills the
// place of the unused code 0.
constexpr int face_nodes[7] = {0, 3, 4, 6, 9, 10, 16};
constexpr int solid_nodes[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
using element_families::is_prism;
using element_families::is_tetrahedron;
using element_families::third;

// Holds for the face types 1 to 6 used here, where the odd ones are the triangles.
bool is_triangle(int type) { return type % 2 == 1; }

// Random point inside the reference face or element.
std::array<double, 4> random_face_point(std::mt19937& gen, int type) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (is_triangle(type)) {
    double a = u(gen), b = u(gen);
    // A point beyond the diagonal of the unit square is mirrored back into the triangle, which
    // keeps the spread even without drawing again: (0.9, 0.6) becomes (0.1, 0.4), with third
    // coordinate 0.5.
    if (a + b > 1.0) { a = 1.0 - a; b = 1.0 - b; }
    return {a, b, 1.0 - a - b, 0};
  }
  return {2 * u(gen) - 1, 2 * u(gen) - 1, 0, 0};
}

std::array<double, 4> random_solid_point(std::mt19937& gen, int family) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (is_tetrahedron(family)) {
    double l[4], sum = 0;
    // Four exponential deviates divided by their sum are spread evenly over the tetrahedron and
    // add up to one. The tiny offset keeps the logarithm finite should the generator return 0.
    for (double& x : l) sum += (x = -std::log(u(gen) + 1e-300));
    return {l[0] / sum, l[1] / sum, l[2] / sum, l[3] / sum};
  }
  if (is_prism(family)) {
    // Type 1 is passed only to pick the triangle; the same points serve the linear, quadratic and
    // cubic prisms.
    auto t = random_face_point(gen, 1);
    return {t[0], t[1], t[2], 2 * u(gen) - 1};
  }
  return {2 * u(gen) - 1, 2 * u(gen) - 1, 2 * u(gen) - 1, 0};
}

}  // namespace

class FaceType : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(AllFaceTypes, FaceType, testing::Values(1, 2, 3, 4, 5, 6));

TEST_P(FaceType, LagrangeValuesInterpolateTheNodes) {
  const int type = GetParam();
  const auto nodes = reference_nodes::face(type);
  // The lists written out by hand and the table of counts have to agree before the loops below
  // compare functions with nodes.
  ASSERT_EQ(static_cast<int>(nodes.size()), face_nodes[type]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    double n[16];
    face_shape_values(nodes[i].data(), type, n);
    for (size_t j = 0; j < nodes.size(); ++j)
      EXPECT_NEAR(n[j], i == j ? 1.0 : 0.0, 1e-14) << "node " << i + 1 << " function " << j + 1;
  }
}

TEST_P(FaceType, ValuesSumToOneAndWeightsAreNonNegative) {
  const int type = GetParam();
  // The seed is fixed for each type, so a failing point comes up again on the next run.
  std::mt19937 gen(31 + type);
  for (int trial = 0; trial < 200; ++trial) {
    auto p = random_face_point(gen, type);
    double n[16], w[16], sum_n = 0, sum_w = 0;
    face_shape_values(p.data(), type, n);
    face_weights(p.data(), type, w);
    for (int k = 0; k < face_nodes[type]; ++k) {
      sum_n += n[k];
      sum_w += w[k];
      EXPECT_GE(w[k], 0.0) << "node " << k + 1;
    }
    EXPECT_NEAR(sum_n, 1.0, 1e-14);
    EXPECT_NEAR(sum_w, 1.0, 1e-14);
  }
  // Weights stay non-negative on the boundary and at the nodes.
  for (const auto& node : reference_nodes::face(type)) {
    double w[16];
    face_weights(node.data(), type, w);
    for (int k = 0; k < face_nodes[type]; ++k) EXPECT_GE(w[k], 0.0);
  }
}

TEST_P(FaceType, DerivativesMatchFiniteDifferences) {
  const int type = GetParam();
  std::mt19937 gen(41 + type);
  // The two directions are stored in columns of fixed length, 10 for triangles and 16 for
  // quadrilaterals, whatever the node count. For the three-node triangle the second direction
  // still starts at d[10].
  const int rows = is_triangle(type) ? 10 : 16;
  // Small enough that the error of the central difference, of order h squared, is negligible, and
  // large enough that rounding divided by 2 h stays well below the 1e-8 allowed.
  const double h = 1e-6;
  for (int trial = 0; trial < 20; ++trial) {
    auto p = random_face_point(gen, type);
    double v[16], d[32], vp[16], vm[16], dd[32];
    double local[3] = {p[0], p[1], p[2]};
    if (is_triangle(type))
      face_shape_derivs_tri(v, d, local, type);
    else
      face_shape_derivs_quad(v, d, local, type);
    for (int dir = 0; dir < 2; ++dir) {
      // The third coordinate stays 0 because the triangle routine is relied on to form it from the
      // first two. A step in one of them therefore takes the same amount off the third, and the
      // difference is a derivative within the face.
      double plus[3] = {p[0], p[1], 0}, minus[3] = {p[0], p[1], 0};
      plus[dir] += h;
      minus[dir] -= h;
      if (is_triangle(type)) {
        face_shape_derivs_tri(vp, dd, plus, type);
        face_shape_derivs_tri(vm, dd, minus, type);
      } else {
        face_shape_derivs_quad(vp, dd, plus, type);
        face_shape_derivs_quad(vm, dd, minus, type);
      }
      for (int k = 0; k < face_nodes[type]; ++k)
        EXPECT_NEAR(d[k + rows * dir], (vp[k] - vm[k]) / (2 * h), 1e-8)
            << "node " << k + 1 << " direction " << dir;
    }
  }
}

TEST(FaceWeights, StatedCentreValues) {
  const double centre[3] = {0, 0, 0};
  double w[16];
  face_weights(centre, 4, w);
  // The stated values are consistent with a sum of one: 4 * 9/64 + 4 * 3/32 + 1/16 = (36 + 24 + 4)
  // / 64.
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(w[k], 9.0 / 64);
  for (int k = 4; k < 8; ++k) EXPECT_DOUBLE_EQ(w[k], 3.0 / 32);
  EXPECT_DOUBLE_EQ(w[8], 1.0 / 16);

  const double centroid[3] = {third, third, third};
  face_weights(centroid, 5, w);
  // In 27ths the weights are 3 * 3 + 6 * 2 + 6 = 27, so these also sum to one.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], 1.0 / 9, 1e-15);
  for (int k = 3; k < 9; ++k) EXPECT_NEAR(w[k], 2.0 / 27, 1e-15);
  EXPECT_NEAR(w[9], 2.0 / 9, 1e-15);

  double n[6];
  face_shape_values(centroid, 3, n);
  EXPECT_NEAR(n[0], -1.0 / 9, 1e-15);  // the Lagrange corner value is negative there
}

TEST(FaceShapeValues, TriangleCoordinatesAreUsedAsSupplied) {
  const double l[3] = {0.5, 0.3, 0.4};  // sums to 1.2
  double n[6];
  face_shape_values(l, 3, n);
  EXPECT_DOUBLE_EQ(n[3], 4 * 0.5 * 0.3);
  // The corner value is formed by subtracting half of the two adjacent edge values: 0.5 - (0.6 +
  // 0.8) / 2 = -0.2. The familiar L1 (2 L1 - 1) would give 0; the two forms agree only when the
  // coordinates sum to one, so this input tells them apart.
  EXPECT_DOUBLE_EQ(n[0], 0.5 - (4 * 0.5 * 0.3 + 4 * 0.4 * 0.5) / 2);
  EXPECT_NE(n[0], 0.5 * (2 * 0.5 - 1));
}

TEST(FaceShapeDerivatives, ProjectedAndClampedOutsideTheFace) {
  double v[10], d_out[20], d_in[20];
  double outside[3] = {1.2, -0.2, 0.5}, corner[3] = {1.0, 0.0, 0.0};
  face_shape_derivs_tri(v, d_out, outside, 3);
  // The comparison is exact, so the expected value repeats the same order of subtraction; rounding
  // leaves a remainder near 5.6e-17 here and not a plain 0.
  EXPECT_EQ(outside[2], 1.0 - 1.2 - -0.2);  // third coordinate rewritten as 1 - L1 - L2
  face_shape_derivs_tri(v, d_in, corner, 3);
  for (int k = 0; k < 6; ++k) {
    EXPECT_DOUBLE_EQ(d_out[k], d_in[k]);
    // The second direction starts at 10 even though this face has only six nodes.
    EXPECT_DOUBLE_EQ(d_out[10 + k], d_in[10 + k]);
  }
  // The cubic triangle is differentiated exactly where it is asked.
  double cubic_out[3] = {1.2, -0.2, 0}, cubic_in[3] = {1.0, 0.0, 0};
  face_shape_derivs_tri(v, d_out, cubic_out, 5);
  face_shape_derivs_tri(v, d_in, cubic_in, 5);
  // With clamping, both points would have become the corner and the derivatives would be equal.
  EXPECT_NE(d_out[0], d_in[0]);

  // Bilinear face: derivatives at xi = 1.5 are those at xi = 1, values extrapolate.
  const double far[2] = {1.5, 0.25}, edge[2] = {1.0, 0.25};
  double vf[16], ve[16], df[32], de[32];
  face_shape_derivs_quad(vf, df, far, 2);
  face_shape_derivs_quad(ve, de, edge, 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(df[k], de[k]);
    EXPECT_DOUBLE_EQ(df[16 + k], de[16 + k]);
  }
  EXPECT_DOUBLE_EQ(vf[1], 1.25 * 0.375);  // (1 + 1.5)(1 - 0.25)/4
}

TEST(PointInReferenceFace, ToleranceBand) {
  // With the tolerance of 0.01 passed below, a triangle point counts as inside down to an area
  // coordinate of -0.01, that value included; a quadrilateral point passes at 1.005 and fails at
  // 1.02.
  struct Case {
    double local[3];
    int type;
    int inside;
    const char* why;
  } cases[] = {
      {{-0.005, 0.5, 0.505}, 1, 1, "triangle, just outside within the tolerance"},
      {{-0.02, 0.5, 0.52}, 3, 0, "triangle, beyond the tolerance"},
      {{-0.5, 0.75, 0.75}, 5, 0, "inside the square bounds but not the triangle"},
      {{-0.01, 0.5, 0.51}, 1, 1, "a measure equal to the tolerance is inside"},
      {{1.005, 0, 0}, 2, 1, "quadrilateral within the tolerance"},
      {{1.02, 0, 0}, 4, 0, "quadrilateral beyond the tolerance"},
      {{0.2, -0.3, 0}, 6, 1, "interior of a quadrilateral"},
  };
  for (const Case& c : cases) EXPECT_EQ(point_in_reference_face(c.local, c.type, 0.01), c.inside) << c.why;
}

class SolidFamily : public testing::TestWithParam<int> {};
// Range leaves out its upper end, so this runs families 1 to 9.
INSTANTIATE_TEST_SUITE_P(AllFamilies, SolidFamily, testing::Range(1, 10));

TEST_P(SolidFamily, LagrangeValuesInterpolateTheNodes) {
  const int family = GetParam();
  const auto nodes = reference_nodes::solid(family);
  ASSERT_EQ(static_cast<int>(nodes.size()), solid_nodes[family]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    double n[64], e[64];
    element_shape(nodes[i].data(), family, n);
    element_shape_eval(family, nodes[i].data(), e);
    for (size_t j = 0; j < nodes.size(); ++j) {
      EXPECT_NEAR(n[j], i == j ? 1.0 : 0.0, 1e-13) << "node " << i + 1 << " function " << j + 1;
      // element_shape_eval takes the family first and the point second. It must give identical
      // values, not merely close ones, so no tolerance is allowed.
      EXPECT_EQ(e[j], n[j]);
    }
  }
}

TEST_P(SolidFamily, ValuesSumToOneAndWeightsAreNonNegative) {
  const int family = GetParam();
  std::mt19937 gen(51 + family);
  for (int trial = 0; trial < 200; ++trial) {
    auto p = random_solid_point(gen, family);
    double n[64], w[64], sum_n = 0, sum_w = 0;
    element_shape(p.data(), family, n);
    element_weights(p.data(), family, w);
    for (int k = 0; k < solid_nodes[family]; ++k) {
      sum_n += n[k];
      sum_w += w[k];
      EXPECT_GE(w[k], 0.0) << "node " << k + 1;
    }
    EXPECT_NEAR(sum_n, 1.0, 1e-13);
    EXPECT_NEAR(sum_w, 1.0, 1e-13);
  }
  // Random points practically never land on a corner or an edge, so the nodes are tried
  // separately.
  for (const auto& node : reference_nodes::solid(family)) {
    double w[64];
    element_weights(node.data(), family, w);
    for (int k = 0; k < solid_nodes[family]; ++k) EXPECT_GE(w[k], 0.0);
  }
}

TEST_P(SolidFamily, UnknownCodeLeavesTheOutputAlone) {
  const double local[4] = {0.25, 0.25, 0.25, 0.25};
  double out[4] = {7, 7, 7, 7};
  // Over the nine families these calls use the codes 11 to 19, -1 to -9 and 0, all outside the
  // valid 1 to 9. The sevens show whether anything was written.
  element_shape(local, 10 + GetParam(), out);
  element_weights(local, -GetParam(), out);
  element_shape_eval(0, local, out);
  for (double x : out) EXPECT_EQ(x, 7.0);
}

TEST(SolidShape, StatedCentreValues) {
  const double tet_centre[4] = {0.25, 0.25, 0.25, 0.25};
  double n[64], w[64];
  element_shape(tet_centre, 3, n);
  element_weights(tet_centre, 3, w);
  // Both sets sum to one: the values as -4/8 + 6/4, the weights as 20/32 + 12/32.
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(n[k], -1.0 / 8);
    EXPECT_DOUBLE_EQ(w[k], 5.0 / 32);
  }
  for (int k = 4; k < 10; ++k) {
    EXPECT_DOUBLE_EQ(n[k], 1.0 / 4);
    EXPECT_DOUBLE_EQ(w[k], 1.0 / 16);
  }

  const double hex_centre[4] = {0, 0, 0, 0};
  element_weights(hex_centre, 4, w);
  // In 512ths the four groups give 216 + 216 + 72 + 8 = 512, so the weights sum to one.
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(w[k], 27.0 / 512);
  for (int k = 8; k < 20; ++k) EXPECT_DOUBLE_EQ(w[k], 9.0 / 256);
  for (int k = 20; k < 26; ++k) EXPECT_DOUBLE_EQ(w[k], 3.0 / 128);
  EXPECT_DOUBLE_EQ(w[26], 1.0 / 64);
}

TEST(SolidShape, LinearPrismReadsOnlyTheFirstTwoAreaCoordinates) {
  // The points differ only in the third area coordinate, and 99 is far enough off that any use of
  // it would show.
  const double a[4] = {0.2, 0.3, 0.5, 0.4}, b[4] = {0.2, 0.3, 99.0, 0.4};
  double na[6], nb[6];
  element_shape(a, 7, na);
  element_shape(b, 7, nb);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(na[k], nb[k]);
  // The quadratic prism reads all three.
  double qa[18], qb[18];
  element_shape(a, 8, qa);
  element_shape(b, 8, qb);
  // One differing value is enough to prove that the third coordinate is read.
  EXPECT_NE(qa[0], qb[0]);
}

TEST(SolidShape, CubicPrismNodeWeightMatchesTheFullSet) {
  const double l[4] = {0.1, 0.6, 0.3, -0.45};
  double w[40];
  element_weights(l, 9, w);
  // Node numbers start at 1 while w starts at 0. Equality is exact, so the single-node routine
  // must reproduce the full set to the last bit; the numbers just outside, 0 and 41, must give 0.
  for (int node = 1; node <= 40; ++node)
    EXPECT_EQ(pric_weight_of_node(l[0], l[1], l[2], l[3], node), w[node - 1]) << node;
  EXPECT_EQ(pric_weight_of_node(l[0], l[1], l[2], l[3], 0), 0.0);
  EXPECT_EQ(pric_weight_of_node(l[0], l[1], l[2], l[3], 41), 0.0);
}
