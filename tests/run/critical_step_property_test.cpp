// The critical step that the time step control gives an element never
// exceeds the element's own critical step, in every family: for lone
// elements (regular, stretched 10:1, sheared, the corner of a cube-sphere
// and random valid shapes), the control's step at scale 1 is compared with
// 2 / sqrt(lambda_max) of the element's linearised step as the solver
// integrates it (element_dynamics.h). Thin plates two elements thick keep
// the default step scale stable with a margin, with the damping of the
// default bulk viscosity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "maths/reference_nodes.h"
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

// A plate of nx x ny x layers cells of dx x dy x dz, each cell one element
// of the family (hexahedra), six (tetrahedra, the cube split along its
// diagonal) or two (prisms, the triangles in the plate's plane); the nodes
// of the reference element are mapped into the cell, so higher-order nodes
// are shared where elements meet.
struct Mesh {
  std::vector<Point> nodes;
  std::vector<std::vector<int32_t>> elements;
};

Mesh plate(int family, int nx, int ny, int layers, double dx, double dy, double dz) {
  Mesh mesh;
  std::map<std::array<long long, 3>, int32_t> ids;
  auto node_id = [&](const Point& x) {
    const std::array<long long, 3> key = {std::llround(x[0] * 1e9), std::llround(x[1] * 1e9),
                                          std::llround(x[2] * 1e9)};
    const auto [it, added] = ids.emplace(key, static_cast<int32_t>(mesh.nodes.size()) + 1);
    if (added) mesh.nodes.push_back(x);
    return it->second;
  };
  // One element: the unit element of the family mapped by origin + M p.
  auto add = [&](const Point& origin, const Matrix& m) {
    std::vector<int32_t> element;
    for (const auto& l : reference_nodes::solid(family)) {
      const Point p = unit_position(family, l);
      Point x = origin;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) x[i] += m[i][j] * p[j];
      element.push_back(node_id(x));
    }
    mesh.elements.push_back(element);
  };
  const bool tetrahedron = family == 1 || family == 3 || family == 5;
  const bool prism = family >= 7;
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const Point o = {i * dx, j * dy, k * dz};
        const Point edge[3] = {{dx, 0, 0}, {0, dy, 0}, {0, 0, dz}};
        if (prism) {
          // Triangles (0, 0), (1, 0), (1, 1) and (0, 0), (1, 1), (0, 1).
          add(o, {{{dx, dx, 0}, {0, dy, 0}, {0, 0, dz}}});
          add(o, {{{dx, 0, 0}, {dy, dy, 0}, {0, 0, dz}}});
        } else if (tetrahedron) {
          // The six tetrahedra of the cell around its diagonal: corners 0,
          // e_a, e_a + e_b, e_a + e_b + e_c for the orders (a, b, c), with
          // the last two edges swapped where that turns the element over.
          const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                    {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
          for (const auto& order : orders) {
            Matrix m{};  // columns: the three corners after the origin
            for (int column = 0; column < 3; ++column)
              for (int q = 0; q <= column; ++q)
                for (int i = 0; i < 3; ++i) m[i][column] += edge[order[q]][i];
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            if (det < 0.0)
              for (int i = 0; i < 3; ++i) std::swap(m[i][1], m[i][2]);
            add(o, m);
          }
        } else {
          add(o, {{{dx, 0, 0}, {0, dy, 0}, {0, 0, dz}}});
        }
      }
  return mesh;
}

std::string family_name(const testing::TestParamInfo<int>& info) {
  static const char* const names[10] = {"", "tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CriticalStepProperty, testing::Range(1, 10), family_name);

struct PlateCase {
  std::string name;
  int nx, ny, layers;
  double dx, dy, dz;
};

// Thin plates two elements thick: of elements of 6.25 x 6.25 x 1 mm and of
// 20 x 20 x 1 mm; the prisms also with their axes in the plate's plane (the
// triangles across the thickness). Four by four cells in the plane for the
// linear families, two by two for the quadratic and one for the cubic ones,
// whose operators are larger.
std::vector<PlateCase> plate_cases(int family) {
  const int order = family == 1 || family == 2 || family == 7   ? 1
                    : family == 5 || family == 6 || family == 9 ? 3
                                                                : 2;
  const int n = order == 1 ? 4 : order == 2 ? 2 : 1;
  std::vector<PlateCase> out = {{"6.25:1", n, n, 2, 0.00625, 0.00625, 0.001},
                                {"20:1", n, n, 2, 0.02, 0.02, 0.001}};
  if (family >= 7)
    out.push_back({"20:1, axes in the plane", 2, n, std::max(n, 2), 0.001, 0.02, 0.02});
  return out;
}

class CriticalStepPlate : public kestova_run::KestovaRun,
                          public testing::WithParamInterface<int> {};

// In a mesh the highest mode is shared by the elements around a node; its
// critical step may lie a few per cent below the control's (2 x 2 x 2 cubes
// of a block: 4 %), which the default step scale of 0.9 leaves room for,
// together with the damping of the default bulk viscosity, which lowers the
// stable step of a damped mode to (2 / omega) (sqrt(1 + xi^2) - xi). The
// plate's own stable step so found must keep the default scale with a
// margin: at least 0.92 of the control's step at scale 1. The viscosity's
// length, the cube root of the point volume, exceeded the thickness of flat
// elements: 20 x 20 x 1 mm hexahedra came to 0.896 (xi 0.11), tetrahedra
// 0.837, and such plates grew from round-off at the default scale.
TEST_P(CriticalStepPlate, TheDefaultStepKeepsAMarginBelowTheDampedStepOfThinPlates) {
  const int family = GetParam();
  for (const PlateCase& c : plate_cases(family)) {
    const Mesh mesh = plate(family, c.nx, c.ny, c.layers, c.dx, c.dy, c.dz);
    element_dynamics::Measured m;
    ASSERT_TRUE(
        element_dynamics::measure_mesh(folder_ / "plate", family, mesh.nodes, mesh.elements, m))
        << c.name;
    ASSERT_GT(m.smallest_volume, 0.0) << c.name << " is not a valid mesh";
    const double stable_scale = m.damped_step / m.rule_step;
    std::printf(
        "family %d, plate %-24s control %.4g s, plate %.4g s, ratio %.4f, damping %.4f, stable "
        "scale %.3f\n",
        family, c.name.c_str(), m.rule_step, m.element_step, m.rule_step / m.element_step,
        m.damping_ratio, stable_scale);
    EXPECT_GE(stable_scale, 0.92) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CriticalStepPlate, testing::Range(1, 10), family_name);

}  // namespace critical_step_property
