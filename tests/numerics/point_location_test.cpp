// Point location in solid elements: round trips on distorted elements of every
// family and the stop rules of the search.
#include "numerics/point_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "maths/reference_nodes.h"
#include "maths/solid_shape.h"
#include "maths/element_families.h"

namespace {

using element_families::is_prism;
using element_families::is_tetrahedron;
using element_families::third;

// Straight-sided element in space: a tetrahedron, a box or a triangular prism.
std::array<double, 3> undistorted(int family, const reference_nodes::Local& l) {
  if (is_tetrahedron(family)) {
    const double v[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1.5, 0}, {0.2, 0.3, 1.8}};
    std::array<double, 3> x{0, 0, 0};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) x[i] += l[c] * v[c][i];
    return x;
  }
  if (is_prism(family)) {
    // Area coordinates over A (0,0), B (2,0), C (0.5,1.5); zeta along z.
    return {2 * l[1] + 0.5 * l[2], 1.5 * l[2], 0.9 * l[3]};
  }
  return {1.5 * l[0], 0.8 * l[1] + 0.2 * l[0], 1.1 * l[2]};
}

// Node coordinates of an element whose nodes sit on a smoothly distorted
// image of the straight-sided one (curved edges for the higher orders).
std::vector<double> element_nodes(int family, double distortion) {
  std::vector<double> coords;
  for (const auto& node : reference_nodes::solid(family)) {
    auto x = undistorted(family, node);
    coords.push_back(x[0] + distortion * std::sin(1.3 * x[1]) + 0.3 * x[2]);
    coords.push_back(x[1] + distortion * x[0] * x[2]);
    coords.push_back(x[2] + distortion * std::cos(x[0]) - 0.2 * x[0]);
  }
  return coords;
}

void element_point(int family, const std::vector<double>& coords, const double local[4],
                   double p[3]) {
  double n[64];
  element_shape(local, family, n);
  p[0] = p[1] = p[2] = 0;
  for (size_t k = 0; k < coords.size() / 3; ++k)
    for (int i = 0; i < 3; ++i) p[i] += n[k] * coords[3 * k + i];
}

std::array<double, 4> random_inside(std::mt19937& gen, int family) {
  std::uniform_real_distribution<double> u(0.05, 0.95);
  if (is_tetrahedron(family)) {
    double l[4], sum = 0;
    for (double& x : l) sum += (x = u(gen));
    return {l[0] / sum, l[1] / sum, l[2] / sum, l[3] / sum};
  }
  if (is_prism(family)) {
    double a = u(gen), b = u(gen), c = u(gen), s = a + b + c;
    return {a / s, b / s, c / s, 2 * u(gen) - 1};
  }
  return {2 * u(gen) - 1, 2 * u(gen) - 1, 2 * u(gen) - 1, 0};
}

}  // namespace

class LocateFamily : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(AllFamilies, LocateFamily, testing::Range(1, 10));

TEST_P(LocateFamily, RoundTripOnStraightAndDistortedElements) {
  const int family = GetParam();
  std::mt19937 gen(61 + family);
  for (double distortion : {0.0, 0.08}) {
    const auto coords = element_nodes(family, distortion);
    for (int trial = 0; trial < 20; ++trial) {
      const auto want = random_inside(gen, family);
      double p[3], got[4];
      element_point(family, coords, want.data(), p);
      locate_in_element_coords(family, coords.data(), p, got, 1e-20);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-8) << "coordinate " << i << " distortion " << distortion;
    }
  }
}

TEST(LocateInElement, LinearTetrahedronIsExactInsideAndOutside) {
  const auto coords = element_nodes(1, 0.0);
  const double want[4] = {1.5, -0.3, 0.2, -0.4};
  double p[3], got[4];
  element_point(1, coords, want, p);
  locate_in_element_coords(1, coords.data(), p, got, 1e-6);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-13);
}

TEST(LocateInElement, ParallelepipedStopsWhenTheCorrectionIsShort) {
  // Each step removes a fifth of the error; with tolerance 1e-6 the search
  // stops at the first full correction shorter than 1e-3, leaving an error
  // between 0.64e-3 and 0.8e-3 of it along the original direction.
  const auto coords = element_nodes(2, 0.0);
  const double want[4] = {0.6, -0.3, 0.2, 0};
  double p[3], got[4];
  element_point(2, coords, want, p);
  locate_in_element_coords(2, coords.data(), p, got, 1e-6);
  const double err = std::sqrt(std::pow(got[0] - want[0], 2) + std::pow(got[1] - want[1], 2) +
                               std::pow(got[2] - want[2], 2));
  EXPECT_GT(err, 0.64e-3);
  EXPECT_LE(err, 0.8e-3 + 1e-15);
  EXPECT_EQ(got[3], 0.0);

  // Tolerance 0 means 1e-6.
  double got0[4];
  locate_in_element_coords(2, coords.data(), p, got0, 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got0[i], got[i]);
}

TEST(LocateInElement, ToleranceOneOrMoreReturnsTheStart) {
  const double p[3] = {0.4, 0.3, 0.2};
  double got[4];
  const auto hex = element_nodes(4, 0.08);
  locate_in_element_coords(4, hex.data(), p, got, 1.0);
  for (double x : got) EXPECT_EQ(x, 0.0);

  const auto prism = element_nodes(8, 0.08);
  locate_in_element_coords(8, prism.data(), p, got, 2.0);
  EXPECT_EQ(got[0], third);
  EXPECT_EQ(got[1], third);
  EXPECT_EQ(got[2], third);
  EXPECT_EQ(got[3], 0.0);

  // A curved quadratic tetrahedron starts from its corner tetrahedron.
  const auto tet = element_nodes(3, 0.08);
  const auto corners = std::vector<double>(tet.begin(), tet.begin() + 12);
  double from_corners[4];
  locate_in_element_coords(1, corners.data(), p, from_corners, 1e-6);
  locate_in_element_coords(3, tet.data(), p, got, 1.0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], from_corners[i], 1e-12);
}

TEST(LocateInElement, OutsidePointsComeBackOutsideTheBounds) {
  // No success flag: a point outside gives coordinates outside the bounds,
  // for the caller to judge.
  struct Case {
    int family;
    std::array<double, 4> local;
  } cases[] = {
      {3, {-0.4, 0.6, 0.5, 0.3}},
      {5, {1.3, -0.5, 0.1, 0.1}},
      {4, {1.4, -0.2, 0.3, 0}},
      {6, {0.1, -1.3, 0.8, 0}},
      {8, {-0.3, 0.8, 0.5, 0.2}},
      {9, {0.3, 0.3, 0.4, -1.4}},
  };
  for (const Case& c : cases) {
    const auto coords = element_nodes(c.family, 0.08);
    double p[3], got[4];
    element_point(c.family, coords, c.local.data(), p);
    locate_in_element_coords(c.family, coords.data(), p, got, 1e-20);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.local[i], 1e-4) << "family " << c.family;
  }
  // Tetrahedra and prisms stop from step 101 on once a coordinate is below
  // -0.1, before the search has converged as far as it does inside.
  const auto coords = element_nodes(5, 0.08);
  const double outside[4] = {1.3, -0.5, 0.1, 0.1};
  double p[3], got[4];
  element_point(5, coords, outside, p);
  locate_in_element_coords(5, coords.data(), p, got, 1e-20);
  EXPECT_GT(std::fabs(got[1] - outside[1]), 1e-7);
}

TEST(LocateInElement, UnknownFamilyReturnsThePrismStart) {
  const double coords[18] = {};
  const double p[3] = {1, 2, 3};
  double got[4] = {5, 5, 5, 5};
  locate_in_element_coords(12, coords, p, got, 1e-6);
  EXPECT_EQ(got[0], third);
  EXPECT_EQ(got[3], 0.0);
}
