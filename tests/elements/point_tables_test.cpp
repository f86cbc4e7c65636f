// The step without the tables of F and of the coordinate gradients: where a
// family keeps neither, the one pass of the kinematics and the strains and
// the internal forces give every value of the work arrays and every force
// row the bits of a step that keeps them, on three threads, with elements
// that collapse in the kinematics and an element failed before the step;
// the tables are not touched; a reader of F gets F of the current
// coordinates, which before the nodes move again is the step's F. And which
// families a run lets go of them.
#include <cmath>
#include <cstring>
#include <limits>
#include <omp.h>
#include <string>
#include <vector>

#include "database/history_tables.h"
#include "database/integration_point_state.h"
#include "element_fixture.h"
#include "elements/reference_reset.h"
#include "model/setup/point_table_readers.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

constexpr int tables_elements = 40;
constexpr double tables_spacing = 4.0;

struct TablesStep {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  std::vector<double> rows;
  std::vector<ErodedElement> reports;
  std::vector<double> f_read;  // element_ip_deformation_gradient of every point
};

bool f_droppable(int f) {
  bool drop = false;
  element_kernels::with_family(f, [&](auto traits) { drop = decltype(traits)::f_in_pass_only; });
  return drop;
}

bool gradients_droppable(int f) {
  bool drop = false;
  element_kernels::with_family(f, [&](auto traits) { drop = decltype(traits)::gradients_in_forces; });
  return drop;
}

class PointTablesStep : public ElementTest {
 protected:
  void TearDown() override {
    keep_all_point_tables();
    ElementTest::TearDown();
  }

  static void build_tables_model(int material_type = material_type_elastic) {
    build_family_rows(tables_elements, tables_spacing, material_type);
  }

  // Two steps of kinematics, strains and forces (stresses that differ from
  // point to point); without the tables, they are filled with NaN first.
  static TablesStep run(bool kept) {
    build_tables_model();
    set_up_reference();
    ia[*element_kernels::phase_segments[2].fail + 4] = 1;
    ia[*element_kernels::phase_segments[8].fail + 5] = 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int f = 1; f <= 9; ++f) {
      const int64_t pts = int64_t{element_count[f]} * points_per_element[f];
      double* stress = ra + *element_kernels::phase_segments[f].stress;
      for (int64_t i = 0; i < 6 * pts; ++i) stress[i] = 1.0e6 * std::sin(0.37 * static_cast<double>(i + f));
      if (kept) continue;
      point_f_kept[f] = !f_droppable(f);
      point_gradients_kept[f] = !gradients_droppable(f);
      if (!point_f_kept[f]) std::fill_n(ra + *element_kernels::phase_segments[f].fmat, 9 * pts, nan);
      if (!point_gradients_kept[f])
        std::fill_n(ra + *element_kernels::phase_segments[f].dxi_dx, grad_values[f] * pts, nan);
    }
    current_point_f = current_point_deformation_gradient;
    TablesStep out;
    for (const double amount : {0.02, 0.05}) {
      step_clock.time += 1e-3;
      bend_family_rows(amount, tables_spacing);
      element_kinematics_cpu();
      strains_and_rotations();
      for (int32_t f : element_phase_order) family_internal_forces(f);
    }
    for (int f = 1; f <= 9; ++f) {
      const double* rows = element_force_row(f, 1, nodes_per_element[f]);
      out.rows.insert(out.rows.end(), rows, rows + 3 * int64_t{nodes_per_element[f]} * element_count[f]);
      for (int e = 1; e <= element_count[f]; ++e)
        for (int k = 1; k <= points_per_element[f]; ++k) {
          double fd[9];
          element_ip_deformation_gradient(e, f, k, fd);
          out.f_read.insert(out.f_read.end(), fd, fd + 9);
        }
    }
    out.ints.assign(ia, ia + ia_used + 1);
    out.reals.assign(ra, ra + ra_used + 1);
    out.reports = element_erosion_log;
    return out;
  }
};

// Index ranges of ra that hold a table the step without tables lets go of.
bool in_dropped_table(int64_t i) {
  for (int f = 1; f <= 9; ++f) {
    const int64_t pts = int64_t{element_count[f]} * points_per_element[f];
    const int64_t fmat = *element_kernels::phase_segments[f].fmat;
    const int64_t grad = *element_kernels::phase_segments[f].dxi_dx;
    if (f_droppable(f) && i >= fmat && i < fmat + 9 * pts) return true;
    if (gradients_droppable(f) && i >= grad && i < grad + grad_values[f] * pts) return true;
  }
  return false;
}

size_t differing_words(const std::vector<double>& a, const std::vector<double>& b, size_t& first) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0 && n++ == 0) first = i;
  return n;
}

TEST_F(PointTablesStep, WithoutTheTablesTheStepHasTheBitsOfOneThatKeepsThem) {
  const TablesStep kept = run(true);
  TearDown();
  SetUp();
  const int64_t grain = thread_work_grain_ns;
  const int threads = omp_get_max_threads();
  thread_work_grain_ns = 0;
  omp_set_num_threads(3);
  const TablesStep dropped = run(false);
  omp_set_num_threads(threads);
  thread_work_grain_ns = grain;

  ASSERT_EQ(kept.reports.size(), dropped.reports.size());
  for (size_t r = 0; r < kept.reports.size(); ++r) {
    EXPECT_EQ(kept.reports[r].element, dropped.reports[r].element) << "report " << r;
    EXPECT_EQ(kept.reports[r].family, dropped.reports[r].family) << "report " << r;
  }
  EXPECT_GE(kept.reports.size(), 9u * tables_elements / 3);
  ASSERT_EQ(kept.ints.size(), dropped.ints.size());
  EXPECT_EQ(std::memcmp(kept.ints.data(), dropped.ints.data(), kept.ints.size() * sizeof(int32_t)), 0);

  // Every value outside the tables let go of is the same; those tables hold
  // the NaN they were given (never written); the families that keep a
  // table have it as before.
  ASSERT_EQ(kept.reals.size(), dropped.reals.size());
  size_t differing = 0, untouched = 0, first = 0;
  for (size_t i = 0; i < kept.reals.size(); ++i) {
    if (in_dropped_table(static_cast<int64_t>(i))) {
      if (std::isnan(dropped.reals[i])) ++untouched;
      continue;
    }
    if (std::memcmp(&kept.reals[i], &dropped.reals[i], sizeof(double)) != 0 && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "first at ra[" << first << "]";
  int64_t dropped_words = 0;
  for (int f = 1; f <= 9; ++f) {
    const int64_t pts = int64_t{element_count[f]} * points_per_element[f];
    if (f_droppable(f)) dropped_words += 9 * pts;
    if (gradients_droppable(f)) dropped_words += grad_values[f] * pts;
  }
  EXPECT_GT(dropped_words, 0);
  EXPECT_EQ(static_cast<int64_t>(untouched), dropped_words);

  // The forces: the same bits, and not all zero.
  ASSERT_EQ(kept.rows.size(), dropped.rows.size());
  EXPECT_EQ(differing_words(kept.rows, dropped.rows, first), 0u) << "first force word " << first;
  size_t nonzero = 0;
  for (double v : kept.rows) nonzero += v != 0.0;
  EXPECT_GT(nonzero, kept.rows.size() / 2);

  // A reader of F (an output) gets the step's F: the nodes have not moved
  // since the kinematics. The failed elements of the families that drop F
  // (never formed by the step) are left out.
  ASSERT_EQ(kept.f_read.size(), dropped.f_read.size());
  size_t at = 0, compared = 0;
  for (int f = 1; f <= 9; ++f)
    for (int e = 1; e <= tables_elements; ++e)
      for (int k = 1; k <= points_per_element[f]; ++k, at += 9) {
        const bool failed_before = (f == 2 && e == 5) || (f == 8 && e == 6);
        if (failed_before) continue;
        ++compared;
        EXPECT_EQ(std::memcmp(&kept.f_read[at], &dropped.f_read[at], 9 * sizeof(double)), 0)
            << family_names[f] << " element " << e << " point " << k;
      }
  EXPECT_GT(compared, 1000u);
}

// What a run lets go of: nothing on the devices or with a trim; F only where
// no material, section, state deck or splitting reads it, and only for the
// families whose step can carry it outside its table.
TEST_F(PointTablesStep, ARunLetsGoOfATableOnlyWhereNothingReadsIt) {
  struct Case {
    const char* what;
    int material_type;
    int32_t* switch_on;  // a run setting that reads F or the gradients
    bool f_may_go, gradients_may_go;
  };
  const Case cases[] = {
      {"elastic", material_type_elastic, nullptr, true, true},
      {"Johnson-Cook", material_type_johnson_cook, nullptr, true, true},
      {"Mooney-Rivlin", material_type_mooney_rivlin, nullptr, false, true},
      {"tissue", material_type_tissue, nullptr, false, true},
      {"user material", material_type_user_first, nullptr, false, true},
      {"script material", material_type_user_script, nullptr, false, true},
      {"material directions (orthotropic)", material_type_orthotropic, nullptr, false, true},
      {"a cross section", material_type_elastic, &section_count, false, true},
      {"splitting", material_type_elastic, &splitting_active, false, true},
      {"a trim", material_type_elastic, &trim_count, false, false},
      {"devices", material_type_elastic, &gpu_element_processing, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build_tables_model(c.material_type);
    fill_history_tables();  // where each type keeps its material directions
    const int32_t before = c.switch_on != nullptr ? *c.switch_on : 0;
    if (c.switch_on != nullptr) *c.switch_on = 1;
    decide_point_tables();
    if (c.switch_on != nullptr) *c.switch_on = before;
    for (int f = 1; f <= 9; ++f) {
      EXPECT_EQ(point_f_kept[f], !(c.f_may_go && f_droppable(f))) << family_names[f];
      EXPECT_EQ(point_gradients_kept[f], !(c.gradients_may_go && gradients_droppable(f))) << family_names[f];
    }
    TearDown();
    SetUp();
  }
  // The linear hexahedron, the common case, can let go of both.
  EXPECT_TRUE(f_droppable(2));
  EXPECT_TRUE(gradients_droppable(2));
}

}  // namespace
