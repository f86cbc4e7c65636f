// The critical step that the time step control gives an element never
// exceeds the element's own critical step, in every family: for lone
// elements (regular, stretched 10:1, sheared, the corner of a cube-sphere
// and random valid shapes), the control's step at scale 1 is compared with
// 2 / sqrt(lambda_max) of the element's linearised step as the solver
// integrates it (element_dynamics.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numerics/reference_nodes.h"
#include "run/element_dynamics.h"
#include "run/kestova_run.h"

namespace critical_step_property {

using element_dynamics::Element;
using element_dynamics::Point;
using Matrix = std::array<std::array<double, 3>, 3>;

// The family's reference element at unit size: hexahedra the unit cube,
// tetrahedra the unit corner tetrahedron, prisms the unit right triangle
// over [0, 1].
Point unit_position(int family, const reference_nodes::Local& l) {
  switch (family) {
    case 1: case 3: case 5: return {l[1], l[2], l[3]};
    case 7: return {l[0], l[1], 0.5 * (l[3] + 1.0)};
    case 8: case 9: return {l[1], l[0], 0.5 * (l[3] + 1.0)};
    default: return {0.5 * (l[0] + 1.0), 0.5 * (l[1] + 1.0), 0.5 * (l[2] + 1.0)};
  }
}

// Every node of the reference element mapped by `map`; higher-order nodes
// follow the map, so curved maps give curved edges.
template <class Map>
Element mapped(int family, Map map) {
  Element out;
  for (const auto& l : reference_nodes::solid(family)) out.push_back(map(unit_position(family, l)));
  return out;
}

Element linear_map(int family, const Matrix& a, double size) {
  return mapped(family, [&](const Point& p) {
    Point q{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i] += size * a[i][j] * p[j];
    return q;
  });
}

// The corner cell of a cube-sphere of radius 10 mm with 8 x 8 x 8 cells:
// every shell of the cube [-1, 1]^3 is blended onto its sphere, so the
// outer corner of the cell is where three faces meet at 120 degrees.
Element cube_sphere_corner(int family) {
  return mapped(family, [](const Point& p) {
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = 0.75 + 0.25 * p[i];
    const double m = std::max({q[0], q[1], q[2]});
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    Point x;
    for (int i = 0; i < 3; ++i) x[i] = 0.01 * ((1.0 - m) * q[i] + m * m * q[i] / length);
    return x;
  });
}

struct Shape {
  std::string name;
  Element nodes;
};

std::vector<Shape> shapes(int family) {
  const double size = 0.002;
  std::vector<Shape> out = {
      {"regular", linear_map(family, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, size)},
      {"stretched 10:1", linear_map(family, {{{10, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, size)},
      {"flat 1:10", linear_map(family, {{{0.1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, size)},
      {"sheared 30 degrees", linear_map(family, {{{1, 0.5, 0}, {0, 0.866, 0}, {0, 0, 1}}}, size)},
      {"sheared twice", linear_map(family, {{{1, 0.9, 0.9}, {0, 0.44, 0.3}, {0, 0, 0.3}}}, size)},
      {"cube-sphere corner", cube_sphere_corner(family)},
  };
  // Random valid elements: a random linear map near the identity and a
  // random bilinear bend of up to 0.3 of the size.
  std::mt19937 random(1000 + family);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int r = 0; r < 4; ++r) {
    Matrix a, bend;
    for (auto& row : a)
      for (double& v : row) v = 0.4 * unit(random);
    for (int i = 0; i < 3; ++i) a[i][i] += 1.0;
    for (auto& row : bend)
      for (double& v : row) v = 0.1 * r * unit(random);
    out.push_back({"random " + std::to_string(r), mapped(family, [&](const Point& p) {
                     Point q{};
                     for (int i = 0; i < 3; ++i) {
                       for (int j = 0; j < 3; ++j) q[i] += a[i][j] * p[j];
                       q[i] += bend[i][0] * p[0] * p[1] + bend[i][1] * p[1] * p[2] + bend[i][2] * p[0] * p[2];
                       q[i] *= size;
                     }
                     return q;
                   })});
  }
  return out;
}

class CriticalStepProperty : public kestova_run::KestovaRun, public testing::WithParamInterface<int> {};

TEST_P(CriticalStepProperty, TheControlsStepNeverExceedsTheElementsOwnCriticalStep) {
  const int family = GetParam();
  const std::vector<Shape> cases = shapes(family);
  std::vector<Element> elements;
  for (const Shape& s : cases) elements.push_back(s.nodes);
  const std::vector<element_dynamics::Measured> measured =
      element_dynamics::measure(folder_ / "elements", family, elements);
  ASSERT_EQ(measured.size(), cases.size()) << "the set-up of the elements failed";
  for (size_t e = 0; e < cases.size(); ++e) {
    const element_dynamics::Measured& m = measured[e];
    ASSERT_GT(m.smallest_volume, 0.0) << cases[e].name << " is not a valid element";
    const double ratio = m.rule_step / m.element_step;
    std::printf("family %d, %-20s control %.4g s, element %.4g s, ratio %.3f\n", family, cases[e].name.c_str(),
                m.rule_step, m.element_step, ratio);
    EXPECT_LE(ratio, 1.0) << cases[e].name;
  }
}

std::string family_name(const testing::TestParamInfo<int>& info) {
  static const char* const names[10] = {"", "tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CriticalStepProperty, testing::Range(1, 10), family_name);

}  // namespace critical_step_property
