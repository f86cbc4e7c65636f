#include "model/setup/point_table_readers.h"

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "elements/element_kernels.h"
#include "elements/reference_reset.h"
#include "materials/stress_update.h"
#include "output/result_material_directions.h"
#include "restart/state_part_list.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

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

}  // namespace

void decide_point_tables() {
  keep_all_point_tables();
  current_point_f = current_point_deformation_gradient;
  if (gpu_element_processing != 0 || trim_count != 0) return;
  const bool run_reads_f = section_count != 0 || restart_part_count != 0 || splitting_active != 0;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    element_kernels::with_family(f, [&](auto traits) {
      using T = decltype(traits);
      if (T::f_in_pass_only && !run_reads_f && !family_material_reads_f(f)) point_f_kept[f] = false;
      if (T::gradients_in_forces) point_gradients_kept[f] = false;
    });
  }
}
