// The element work of a step in one pass over each family's elements, for
// runs where nothing stands between the element phases (element_phases.h,
// element_pass_in_one_loop): a thread takes a chunk of a group's elements
// through their kinematics and strains, the material update with the
// equation-of-state volume work of their points, the bulk viscosity and
// their force rows while their values are in the cache, and their
// coordinate gradients never leave the thread.
//
// The values are those of the separate phases: the same per-element code
// (element_step_kernels.h, the material update's and the bulk viscosity's
// element functions), each element reading and writing only its own rows.
// What the separate phases do between elements (the erosion reports, the
// stops, the sums into the parts) waits until after the pass and is done in
// their order: the kinematics and strains reports, then per family and
// group the material update's, then the bulk viscosity's works. An element
// the kinematics or the strains fail is reported there before its update
// would see its flag, so its update here takes it as failed already; and an
// element the update's reports will fail carries no viscosity and no forces,
// as after those reports.
#include <algorithm>
#include <vector>

#include "database/element_families.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/bulk_viscosity.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/element_step_kernels.h"
#include "elements/force_gather.h"
#include "materials/eroded_elements.h"
#include "materials/material_state.h"
#include "materials/pressure_update.h"
#include "materials/stress_update.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"
#include "state/timers.h"

using namespace element_kernels;

namespace {

// Single-core nanoseconds per integration point of the material update and
// the bulk viscosity in the pass, for the size of its team.
constexpr int64_t update_and_viscosity_ns_per_point = 75;

// Elements a thread takes at a time: each stage of the pass (kinematics and
// strains, material update, viscosity and forces) runs over the chunk in
// turn, while the chunk's rows are still in the cache; one loop per stage
// keeps the streams each loop draws from memory few.
constexpr int32_t pass_chunk = 16;

struct PassMarks {
  int64_t kinematics = 0, strains = 0;
};

// The bulk viscosity works of each family's elements (entry e - 1), booked
// after the pass group by group, and whether the pass formed them; the
// family's groups of the viscosity (entry group - 1), kept from step to step.
std::vector<double> viscosity_work[10];
bool viscosity_formed[10] = {};
std::vector<BulkViscosityGroup> viscosity_groups_of[10];

template <class T>
PassMarks family_pass() {
  constexpr int P = T::points, G = T::grad;
  const int32_t code = T::code;
  const int32_t count = element_count[code];
  KinematicsArrays k = current_kinematics_arrays<T>();
  k.dxi_dx = nullptr;  // the gradients stay in the thread's rows
  const StrainArrays s = strain_arrays<T>();
  const bool f_in_rows = T::f_in_pass_only && !point_f_kept[code];
  uint8_t* kinematics_marks = erosion_mark_row(code);
  uint8_t* strain_marks = later_erosion_mark_row(code);
  const bool time_zero = sim_time == 0.0;

  material_pass_prepare(code);
  const PhaseSegments& ps = phase_segments[code];
  const double* deps = ra + *ps.deps;
  const double* volume = ra + *ps.volume;
  double* eosdata = ra + *family_segments[code].eosdata;

  const bool viscosity = bulk_viscosity_in_step();
  const bool after_start = bulk_viscosity_after_start();
  double* q_all = viscosity ? bulk_viscosity_pressures_to_fill(code) : nullptr;
  std::vector<BulkViscosityGroup>& viscosity_groups = viscosity_groups_of[code];
  viscosity_groups.clear();
  for (int32_t group = 1; group <= n_element_groups[code]; ++group)
    viscosity_groups.push_back(bulk_viscosity_group(code, group));
  std::vector<double>& work = viscosity_work[code];
  if (viscosity && static_cast<int32_t>(work.size()) < count) work.resize(static_cast<size_t>(count));
  viscosity_formed[code] = viscosity;

  // The forces take the gradients from the thread's rows, not from a.dxi_dx.
  const ForceArrays a = force_arrays<T>(q_all);

  int64_t kinematics_marked = 0, strains_marked = 0;
  const int32_t team = element_team(
      count, P, kinematics_ns_per_point + strains_ns_per_point + update_and_viscosity_ns_per_point + forces_ns_per_point);
#pragma omp parallel num_threads(team) if (team > 1) reduction(+ : kinematics_marked, strains_marked)
  {
    MaterialThread thread;
    // A chunk's gradients and flags between its stages.
    double g_rows[pass_chunk][P * G];
    bool failed_in_step[pass_chunk];
    int32_t flag_after[pass_chunk];
    for (int32_t group = 1; group <= n_element_groups[code]; ++group) {
      const BulkViscosityGroup& vg = viscosity_groups[static_cast<size_t>(group - 1)];
      const int32_t first = group_first_element(code, group) - 1;
      const int32_t end = group_first_element(code, group + 1) - 1;
      const int32_t chunks = (end - first + pass_chunk - 1) / pass_chunk;
      // Each element writes only its own rows and entries: no thread waits
      // for the others between groups.
#pragma omp for schedule(dynamic, 1) nowait
      for (int32_t c = 0; c < chunks; ++c) {
        const int32_t from = first + c * pass_chunk;
        const int32_t to = std::min(end, from + pass_chunk);
        for (int32_t e = from; e < to; ++e) {
          const int64_t p0 = static_cast<int64_t>(e) * P;
          double f_local[P * 9];
          double* f_rows = f_in_rows ? f_local : k.fmat + p0 * 9;
          const int32_t flag = s.fail[e];
          int32_t fail = flag;
          bool marked = false;
          if (kinematics_element<T, false>(k, e, time_zero, f_rows, g_rows[e - from])) {
            kinematics_marks[e] = 1;
            ++kinematics_marked;
            marked = true;
            // Its report would set the flag of an element not yet failed.
            if (fail == 0) fail = 1;
          }
          if (strains_element<T>(s, e, fail, f_rows)) {
            strain_marks[e] = 1;
            ++strains_marked;
            marked = true;
          }
          // The reports of the marks fail only an element whose flag is 0.
          failed_in_step[e - from] = marked && flag == 0;
        }
        for (int32_t e = from; e < to; ++e) {
          const int64_t p0 = static_cast<int64_t>(e) * P;
          eos_volume_work(deps + p0 * 6, volume + p0, eosdata + p0 * 3, P);
          flag_after[e - from] = material_pass_element(code, group, e + 1, failed_in_step[e - from]);
          eos_volume_work(deps + p0 * 6, volume + p0, eosdata + p0 * 3, P);
        }
        for (int32_t e = from; e < to; ++e) {
          const int64_t p0 = static_cast<int64_t>(e) * P;
          if (viscosity && vg.material != 0)
            work[static_cast<size_t>(e)] = bulk_viscosity_element(vg, code, e, flag_after[e - from], deps + p0 * 6,
                                                                  volume + p0, q_all + p0, after_start);
          const double* g = g_rows[e - from];
          forces_element<T>(a, e, flag_after[e - from], [g](int point, double*) -> const double* { return g + point * G; });
        }
      }
    }
  }
  return {kinematics_marked, strains_marked};
}

}  // namespace

void element_pass() {
  timer_start(timer_strains_rotations);
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  ensure_force_gather_lists();
  PassMarks marks[10];
  for (int32_t f : element_phase_order) {
    viscosity_formed[f] = false;
    if (element_count[f] <= 0) continue;
    with_family(f, [&](auto traits) {
      using T = decltype(traits);
      if constexpr (T::gradients_in_forces) marks[f] = family_pass<T>();
    });
  }
  ++strain_pass_count;
  // The reports in the order of the separate phases.
  for (int32_t f : element_phase_order)
    if (marks[f].kinematics > 0) report_marked_erosions(f, erosion_negative_volume);
  for (int32_t f : element_phase_order)
    if (marks[f].strains > 0) report_later_erosions(f, erosion_negative_volume);
  timer_stop(timer_strains_rotations);

  timer_start(3);
  element_eroded_in_step = 0;
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] > 0) material_pass_finish(f);
  timer_stop(3);

  timer_start(timer_internal_forces);
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] > 0 && viscosity_formed[f]) book_family_bulk_viscosity_work(f, viscosity_work[f].data());
  if (n_nodes > 0) gather_element_forces(true);
  timer_stop(timer_internal_forces);
}
