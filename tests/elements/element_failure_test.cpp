// Collapsed and inverted elements: one erosion report (code 5) per element in
// every family, the collapse branches of the point values, and the mean
// dilatation of an element whose volume ratio is not positive.
#include <cmath>

#include "element_fixture.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

class ElementFailure : public ElementTest {
 protected:
  static std::vector<ErodedElement>& reports() { return recorded; }
  static void record(int32_t e, int32_t f, int32_t code) {
    recorded.push_back({e, f, code});
    report_element_erosion_flag(e, f);
  }
  static void report_element_erosion_flag(int32_t e, int32_t f) {
    ia[*family_segments[f].fail + e - 1] = 1;
  }
  void SetUp() override {
    ElementTest::SetUp();
    recorded.clear();
    eroded_element_reporter = record;
  }
  static inline std::vector<ErodedElement> recorded;

  // Sets up the element, then mirrors it in x (every point inverts).
  static void mirror_after_setup() {
    set_up_reference();
    deform([](const double* x) { return std::array<double, 3>{-x[0], x[1], x[2]}; });
  }
};

TEST_F(ElementFailure, AnInvertedElementIsReportedOnceInEveryFamily) {
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    mirror_after_setup();
    step_clock.time = 1e-3;
    element_kinematics_cpu();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].element, 1);
    EXPECT_EQ(reports()[0].family, f);
    EXPECT_EQ(reports()[0].code, 5);
    // The failed element is skipped from then on.
    element_kinematics_cpu();
    EXPECT_EQ(reports().size(), 1u);
    TearDown();
  }
}

// An element already inverted in the mesh fails in the set-up call, before
// any initial volume exists: its point volumes stay numbers (the quadratic
// tetrahedron's floor is then 0, and its volume correction must not divide
// 0 by 0), and a step leaves its strains numbers (the linear tetrahedron's
// F was never written).
TEST_F(ElementFailure, AnElementInvertedInTheMeshKeepsItsValuesNumbers) {
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    for (int32_t n = 0; n < n_nodes; ++n) ra[ip_node_ini_coord + 3 * n] *= -1.0;
    deform([](const double* x) { return std::array<double, 3>{x[0], x[1], x[2]}; });
    set_up_reference();
    step_clock.time = 1e-3;
    step_kinematics();
    double total = 0.0;
    for (int k = 1; k <= points_per_element[f]; ++k) {
      total += *at(f, &PhaseSegments::volume, 1, 1, k);
      for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(at(f, &PhaseSegments::strain, 6, 1, k)[i])) << k;
    }
    EXPECT_TRUE(std::isfinite(total));
    if (f == 3) {
      EXPECT_LE(total, 0.0) << "the mass set-up stops on it";
    }
    TearDown();
  }
}

TEST_F(ElementFailure, CubicHexahedronIsSilentAtTimeZero) {
  build_single(6);
  mirror_after_setup();
  element_kinematics_cpu();
  EXPECT_TRUE(reports().empty());
  // Small volume at the first point, the old values at the points after it.
  EXPECT_NEAR(*at(6, &PhaseSegments::volume, 1, 1, 1),
              1e-12 * *at(6, &PhaseSegments::inivol, 1, 1, 1), 1e-28);
  EXPECT_EQ(*at(6, &PhaseSegments::volume, 1, 1, 2), *at(6, &PhaseSegments::inivol, 1, 1, 2));
}

TEST_F(ElementFailure, MirroredLinearHexahedronTakesTheCollapseBranch) {
  build_single(2);
  set_up_reference();
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NEAR(*at(2, &PhaseSegments::volume, 1, 1, k), 1.0, 1e-12) << "nodes at +-1";
    const double* g = at(2, &PhaseSegments::dxi_dy, 9, 1, k);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(g[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
  }
  deform([](const double* x) { return std::array<double, 3>{-x[0], x[1], x[2]}; });
  step_clock.time = 1e-3;
  element_kinematics_cpu();
  ASSERT_EQ(reports().size(), 1u) << "one row, not one per point";
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NEAR(*at(2, &PhaseSegments::volume, 1, 1, k), 1e-12, 1e-24);
    const double* g = at(2, &PhaseSegments::dxi_dx, 9, 1, k);
    const double* fm = at(2, &PhaseSegments::fmat, 9, 1, k);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(g[i], 0.0);
      EXPECT_EQ(fm[i], i % 4 == 0 ? 1.0 : 0.0);
    }
  }
}

TEST_F(ElementFailure, ReportsFollowElementOrderForAnyThreadCount) {
  // A row of 100 linear hexahedra; every third one is inverted.
  std::vector<std::array<double, 3>> nodes;
  std::vector<std::vector<int32_t>> elements[10];
  for (int e = 0; e < 100; ++e) {
    std::vector<int32_t> list;
    for (const auto& l : reference_nodes::solid(2)) {
      nodes.push_back({l[0] + 3.0 * e, l[1], l[2]});
      list.push_back(static_cast<int32_t>(nodes.size()));
    }
    elements[2].push_back(list);
  }
  build(nodes, elements);
  set_up_reference();
  deform([](const double* x) {
    const int e = static_cast<int>(std::floor((x[0] + 1.5) / 3.0));
    const double c = 3.0 * e;
    return std::array<double, 3>{e % 3 == 0 ? 2 * c - x[0] : x[0], x[1], x[2]};
  });
  step_clock.time = 1e-3;
  element_kinematics_cpu();
  ASSERT_EQ(reports().size(), 34u);
  for (size_t i = 0; i < reports().size(); ++i) EXPECT_EQ(reports()[i].element, 1 + 3 * static_cast<int>(i));
}

TEST_F(ElementFailure, NonPositiveVolumeRatioErodesAndKeepsFiniteStrains) {
  for (int f : {2, 7}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    // A reference volume reset from an inverted shape is negative.
    for (int k = 1; k <= points_per_element[f]; ++k) *at(f, &PhaseSegments::inivol, 1, 1, k) *= -1.0;
    deform([](const double* x) { return std::array<double, 3>{1.01 * x[0], x[1], x[2]}; });
    step_kinematics();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, 5);
    for (int k = 1; k <= points_per_element[f]; ++k)
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(at(f, &PhaseSegments::strain, 6, 1, k)[i]));
    TearDown();
  }
}

TEST_F(ElementFailure, RecordingReportSetsTheFailFlagAndLogsTheElement) {
  eroded_element_reporter = nullptr;
  build_single(3);
  mirror_after_setup();
  element_kinematics_cpu();
  ASSERT_EQ(element_erosion_log.size(), 1u);
  EXPECT_EQ(element_erosion_log[0].family, 3);
  EXPECT_EQ(ia[ip_tetq_fail], 1);
}

TEST_F(ElementFailure, QuadraticTetrahedronFloorKeepsTheRawTotalVolume) {
  build_single(3);
  set_up_reference();
  double raw = 0.0;
  for (int k = 1; k <= 4; ++k) raw += *at(3, &PhaseSegments::volume, 1, 1, k);
  // Point 2's initial volume so large that its volume is below 0.001 of it.
  *at(3, &PhaseSegments::inivol, 1, 1, 2) *= 1e4;
  step_clock.time = 1e-3;
  element_kinematics_cpu();
  ASSERT_EQ(reports().size(), 1u);
  double sum = 0.0;
  for (int k = 1; k <= 4; ++k) sum += *at(3, &PhaseSegments::volume, 1, 1, k);
  EXPECT_NEAR(sum, raw, 1e-15);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at(3, &PhaseSegments::dxi_dx, 12, 1, 2)[i], 0.0);
  EXPECT_GT(*at(3, &PhaseSegments::volume, 1, 1, 2), *at(3, &PhaseSegments::volume, 1, 1, 1));
}

TEST_F(ElementFailure, QuadraticTetrahedronAveragesItsVolumetricIncrements) {
  build_single(3);
  set_up_reference();
  deform([](const double* x) {
    return std::array<double, 3>{x[0] + 0.05 * x[0] * x[0], x[1] - 0.04 * x[1] * x[2], x[2]};
  });
  step_kinematics();
  const double* d1 = at(3, &PhaseSegments::deps, 6, 1, 1);
  for (int k = 2; k <= 4; ++k) {
    const double* d = at(3, &PhaseSegments::deps, 6, 1, k);
    EXPECT_NEAR(d[0] + d[1] + d[2], d1[0] + d1[1] + d1[2], 1e-15) << "point " << k;
  }
  EXPECT_GT(std::fabs(d1[0] - at(3, &PhaseSegments::deps, 6, 1, 2)[0]), 1e-4)
      << "the deviatoric parts still differ";
  EXPECT_TRUE(reports().empty());
}

}  // namespace
