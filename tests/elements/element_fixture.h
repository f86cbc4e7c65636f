// Fixture of the element phase tests: a fresh model database per test, the
// model helpers of element_mesh.h, and accessors of point values and nodal
// forces.
#pragma once

#include <array>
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
