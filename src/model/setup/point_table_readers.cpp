#include "model/setup/point_table_readers.h"

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/reference_reset.h"
#include "materials/material_state.h"
#include "materials/stress_update.h"
#include "output/hardening_fit.h"
#include "output/result_material_directions.h"
#include "restart/state_part_list.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/run_control.h"
#include "state/split_counts.h"
#include "state/step_state.h"

namespace {

// Whether an element of family f has a material whose update or whose
// result directions read F.
bool family_material_reads_f(int32_t f) {
  int32_t last = -1;
  for (int32_t e = 1; e <= element_count[f]; ++e) {
    const int32_t m = element_material(e, f);
    if (m == last) continue;
    last = m;
    if (m < 1) continue;
    if (material_type_reads_f(material_type_of(m)) || material_direction_count(m) > 0) return true;
  }
  return false;
}

// Whether the run's steps may take the element work in one pass
// (element_phases.h): nothing between the phases, every family with elements
// one whose forces can take the kinematics' gradients, every family's groups
// covering its elements in order, every group's material one the pass runs.
bool run_takes_one_element_pass() {
  if (gpu_element_processing != 0 || gpu_run != 0 || trim_count != 0 || stiffness_damping_on != 0) return false;
  if (thermal_active != 0 || activation_count != 0 || n_specimens != 0) return false;
  if (perode_active != 0 || n_split_groups != 0 || splitting_active != 0) return false;
  bool any = false;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    bool family_fits = false;
    element_kernels::with_family(f, [&](auto traits) { family_fits = decltype(traits)::gradients_in_forces; });
    if (!family_fits || n_element_groups[f] < 1) return false;
    if (group_first_element(f, 1) != 1 || group_first_element(f, n_element_groups[f] + 1) != element_count[f] + 1)
      return false;
    for (int32_t g = 1; g <= n_element_groups[f]; ++g) {
      const int32_t first = group_first_element(f, g);
      if (group_first_element(f, g + 1) < first) return false;
      if (group_first_element(f, g + 1) == first) continue;
      const int32_t m = element_material(first, f);
      if (m < 1 || !material_type_in_element_pass(material_type_of(m))) return false;
    }
    any = true;
  }
  return any;
}

}  // namespace

void decide_point_tables() {
  keep_all_point_tables();
  current_point_f = current_point_deformation_gradient;
  element_pass_in_one_loop = run_takes_one_element_pass();
  if (gpu_element_processing != 0 || trim_count != 0) return;
  const bool run_reads_f = section_count != 0 || restart_part_count != 0 || splitting_active != 0;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    element_kernels::with_family(f, [&](auto traits) {
      using T = decltype(traits);
      if (T::f_in_pass_only && !run_reads_f && !family_material_reads_f(f)) point_f_kept[f] = false;
      // The pass keeps them in the thread's rows.
      if (T::gradients_in_forces && (form_gradients_again_in_forces || element_pass_in_one_loop))
        point_gradients_kept[f] = false;
    });
  }
}
