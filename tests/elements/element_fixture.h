// Fixture of the element phase tests: a fresh model database per test, the
// model helpers of element_mesh.h, and accessors of point values and nodal
// forces.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/force_gather.h"
#include "element_mesh.h"

namespace element_test {

class ElementTest : public ModelTest {
 protected:
  static void build(const std::vector<std::array<double, 3>>& nodes,
                    const std::vector<std::vector<int32_t>> (&elements)[10], int material_type = 1) {
    build_model(nodes, elements, material_type);
  }

  void SetUp() override {
    ModelTest::SetUp();
    element_erosion_log.clear();
    eroded_element_reporter = nullptr;
    invalidate_force_gather_lists();
    step_clock.time = 0.0;
  }
  void TearDown() override {
    eroded_element_reporter = report_eroded_element;
    element_erosion_log.clear();
    invalidate_force_gather_lists();
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }

  // `count` elements of every family in rows: element i of family f at
  // (spacing i, spacing f, 0), with nodes of its own.
  static void build_family_rows(int count, double spacing, int material_type = 1) {
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int32_t>> elements[10];
    for (int f = 1; f <= 9; ++f)
      for (int i = 0; i < count; ++i) {
        std::vector<int32_t> list;
        for (const auto& l : reference_nodes::solid(f)) {
          const auto x = reference_position(f, l);
          nodes.push_back({x[0] + spacing * i, x[1] + spacing * f, x[2]});
          list.push_back(static_cast<int32_t>(nodes.size()));
        }
        elements[f].push_back(list);
      }
    build(nodes, elements, material_type);
  }

  // The rows above with every third element turned inside out (its
  // kinematics fails), the others bent by `amount`.
  static void bend_family_rows(double amount, double spacing) {
    deform([amount, spacing](const double* x) {
      const double c = spacing * std::floor((x[0] + 2.0) / spacing);
      const double cy = spacing * std::floor((x[1] + 2.0) / spacing);
      const int i = static_cast<int>(std::lround(c / spacing));
      const double u = x[0] - c, v = x[1] - cy, w = x[2];
      if (i % 3 == 0) return std::array<double, 3>{c - u, x[1], w};
      return std::array<double, 3>{x[0] + amount * (u + 0.3 * v * w), x[1] + amount * (0.2 * u * u - 0.5 * v),
                                   w + amount * (0.4 * u * v + 0.1 * w)};
    });
  }

  static void step_kinematics() {
    element_kinematics_cpu();
    strains_and_rotations();
  }

 public:
  // Values of point `point` of element `element` in a per-point segment of
  // the family, e.g. at(2, &PhaseSegments::fmat, 9, 1, 1).
  static double* at(int family, int64_t* element_kernels::PhaseSegments::*segment, int width,
                    int element, int point) {
    return ra + *(element_kernels::phase_segments[family].*segment) +
           (static_cast<int64_t>(element - 1) * points_per_element[family] + point - 1) * width;
  }
  static double* node_force(int32_t node) { return ra + ip_node_force + 3 * (node - 1); }
};

}  // namespace element_test
