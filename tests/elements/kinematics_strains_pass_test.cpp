// The step's one-pass kinematics and strains against the two phases run one
// after the other: every value of the work arrays and every erosion report,
// in order, over the nine families, with elements that collapse in the
// kinematics, elements whose strains fail, an element failed before the
// step, over two steps; the one pass also on three threads, every family
// on the full team. And the pass's points, which run as vector code,
// against the point routines called one point at a time.
#include <cmath>
#include <cstring>
#include <omp.h>
#include <vector>

#include "element_fixture.h"
#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"
#include "state/step_state.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

constexpr int pass_elements = 40;  // three chunks of the loop
constexpr double pass_spacing = 4.0;

struct PassState {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  std::vector<ErodedElement> reports;
};

class KinematicsStrainsPass : public ElementTest {
 protected:
  // Element i of family f sits at (4 i, 4 f, 0) with nodes of its own.
  static void build_all_families() { build_family_rows(pass_elements, pass_spacing); }

  // Every third element turned inside out (its kinematics fails), the
  // others bent by an amount that grows with the step.
  static void move_nodes(double amount) { bend_family_rows(amount, pass_spacing); }

  static PassState run_two_steps(bool one_pass) {
    build_all_families();
    set_up_reference();
    // The mean dilatation of these elements meets a non-positive volume
    // ratio in the strains alone.
    for (int f : {2, 7})
      for (int k = 1; k <= points_per_element[f]; ++k) *at(f, &PhaseSegments::inivol, 1, 2, k) *= -1.0;
    ia[*element_kernels::phase_segments[2].fail + 4] = 1;
    ia[*element_kernels::phase_segments[8].fail + 5] = 1;
    const int32_t passes = strain_pass_count;
    for (const double amount : {0.02, 0.05}) {
      step_clock.time += 1e-3;
      move_nodes(amount);
      if (one_pass) {
        element_kinematics_cpu();
        strains_and_rotations();
      } else {
        for (int32_t f : element_phase_order) family_kinematics(f, KinematicsSource::current);
        for (int32_t f : element_phase_order) family_strains_and_rotations(f);
        ++strain_pass_count;
      }
    }
    EXPECT_EQ(strain_pass_count, passes + 2);
    return {std::vector<int32_t>(ia, ia + ia_used + 1), std::vector<double>(ra, ra + ra_used + 1),
            element_erosion_log};
  }
};

void expect_same(const PassState& two, const PassState& one) {
  ASSERT_EQ(two.reports.size(), one.reports.size());
  for (size_t r = 0; r < two.reports.size(); ++r) {
    EXPECT_EQ(two.reports[r].element, one.reports[r].element) << "report " << r;
    EXPECT_EQ(two.reports[r].family, one.reports[r].family) << "report " << r;
    EXPECT_EQ(two.reports[r].code, one.reports[r].code) << "report " << r;
  }
  ASSERT_EQ(two.ints.size(), one.ints.size());
  ASSERT_EQ(two.reals.size(), one.reals.size());
  EXPECT_EQ(std::memcmp(two.ints.data(), one.ints.data(), two.ints.size() * sizeof(int32_t)), 0);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < two.reals.size(); ++i)
    if (std::memcmp(&two.reals[i], &one.reals[i], sizeof(double)) != 0 && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "first at ra[" << first << "]";
}

TEST_F(KinematicsStrainsPass, OnePassGivesTheValuesAndReportsOfTheTwoPhases) {
  const PassState two = run_two_steps(false);
  TearDown();
  SetUp();
  const int64_t grain = thread_work_grain_ns;
  const int threads = omp_get_max_threads();
  thread_work_grain_ns = 0;
  omp_set_num_threads(3);
  const PassState threaded = run_two_steps(true);
  omp_set_num_threads(threads);
  thread_work_grain_ns = grain;
  {
    SCOPED_TRACE("one pass on three threads");
    expect_same(two, threaded);
  }
  TearDown();
  SetUp();
  const PassState one = run_two_steps(true);

  // Kinematics failures of every family first (the failed hexahedron and
  // quadratic prism not again), then the strain failures.
  ASSERT_GE(two.reports.size(), 9u * pass_elements / 3);
  EXPECT_EQ(two.reports.back().family, 7);
  EXPECT_EQ(two.reports.back().element, 2);
  expect_same(two, one);
  // The bent elements did deform.
  for (int f = 1; f <= 9; ++f) EXPECT_NE(at(f, &PhaseSegments::strain, 6, 2, 1)[0], 0.0) << family_names[f];
}

// The pass runs an element's points as vector code: every point's rotation,
// stretch and (where no volumetric treatment follows) strain increment are
// the bits of the point routines called one point at a time, over the nine
// families.
TEST_F(KinematicsStrainsPass, EachPointGetsTheBitsOfThePointRoutines) {
  build_all_families();
  set_up_reference();
  std::vector<double> old_stretch[10];
  int checked = 0;
  for (const double amount : {0.03, 0.08}) {
    for (int f = 1; f <= 9; ++f) {
      const double* u = at(f, &PhaseSegments::umat, 6, 1, 1);
      old_stretch[f].assign(u, u + 6 * pass_elements * points_per_element[f]);
    }
    step_clock.time += 1e-3;
    move_nodes(amount);
    element_kinematics_cpu();
    strains_and_rotations();
    for (int f = 1; f <= 9; ++f) {
      const bool increments_kept = f != 2 && f != 3 && f != 7;  // no volumetric treatment
      for (int e = 1; e <= pass_elements; ++e) {
        if ((e - 1) % 3 == 0) continue;  // turned inside out: not updated
        for (int k = 1; k <= points_per_element[f]; ++k) {
          const double* f_point = at(f, &PhaseSegments::fmat, 9, e, k);
          const double* u_old = old_stretch[f].data() + 6 * ((e - 1) * points_per_element[f] + k - 1);
          double r[9], u[6], ui[6], ui_old[6], d[6];
          tensor_kernels::symmetric_inverse(u_old, ui_old);
          tensor_kernels::polar_decomposition(f_point, r, u, ui);
          strain_increment_midpoint(u, u_old, ui, ui_old, d);
          const std::string where = std::string(family_names[f]) + " element " + std::to_string(e) +
                                    " point " + std::to_string(k);
          EXPECT_EQ(std::memcmp(r, at(f, &PhaseSegments::rmat, 9, e, k), sizeof r), 0) << where;
          EXPECT_EQ(std::memcmp(u, at(f, &PhaseSegments::umat, 6, e, k), sizeof u), 0) << where;
          if (increments_kept) {
            EXPECT_EQ(std::memcmp(d, at(f, &PhaseSegments::deps, 6, e, k), sizeof d), 0) << where;
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
