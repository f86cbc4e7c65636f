// The host kinematics and strains of a step in one pass over each family's
// elements: an element's coordinates, gradients and F are formed and at once
// decomposed into R U and turned into strain increments, while its values
// are still in the cache, instead of two loops that each stream every table
// of every element through memory.
//
// The values are those of the two separate phases (the same per-element
// code, element_step_kernels.h). So are the erosion reports: the separate
// kinematics reports a failed element before the strains run, which then
// skip it; here the strains of an element that the kinematics failed see it
// failed, and the strains' own marks wait in the later mark rows until the
// kinematics marks of every family have been reported.
#include "database/integration_point_state.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/element_step_kernels.h"
#include "state/run_control.h"

using namespace element_kernels;

namespace {

struct PassMarks {
  int64_t kinematics = 0, strains = 0;
};

template <class T>
PassMarks kinematics_strains_kernel(int32_t count) {
  constexpr int P = T::points;
  KinematicsArrays k = current_kinematics_arrays<T>();
  const StrainArrays s = strain_arrays<T>();
  // F goes from the kinematics to the strains through the thread's own rows
  // where nothing else reads it; the gradients are left to the forces where
  // they form them again.
  const bool f_in_rows = T::f_in_pass_only && !point_f_kept[T::code];
  if (T::gradients_in_forces && !point_gradients_kept[T::code]) k.dxi_dx = nullptr;
  uint8_t* kinematics_marks = erosion_mark_row(T::code);
  uint8_t* strain_marks = later_erosion_mark_row(T::code);
  const bool time_zero = sim_time == 0.0;
  int64_t kinematics_marked = 0, strains_marked = 0;
  const int32_t team = element_team(count, P, kinematics_ns_per_point + strains_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : kinematics_marked, strains_marked) \
    num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    double f_local[P * 9];
    double* f_rows = f_in_rows ? f_local : k.fmat + static_cast<int64_t>(e) * P * 9;
    int32_t fail = s.fail[e];
    if (kinematics_element<T, false>(k, e, time_zero, f_rows)) {
      kinematics_marks[e] = 1;
      ++kinematics_marked;
      // Its report would set the flag of an element not yet failed.
      if (fail == 0) fail = 1;
    }
    if (strains_element<T>(s, e, fail, f_rows)) {
      strain_marks[e] = 1;
      ++strains_marked;
    }
  }
  return {kinematics_marked, strains_marked};
}

}  // namespace

void element_kinematics_and_strains() {
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  PassMarks marks[10];
  for (int32_t f : element_phase_order) {
    if (element_count[f] <= 0) continue;
    with_family(f, [&](auto traits) { marks[f] = kinematics_strains_kernel<decltype(traits)>(element_count[f]); });
  }
  for (int32_t f : element_phase_order)
    if (marks[f].kinematics > 0) report_marked_erosions(f, erosion_negative_volume);
  for (int32_t f : element_phase_order)
    if (marks[f].strains > 0) report_later_erosions(f, erosion_negative_volume);
}
