#include "sms/sms_updates.h"

#include <algorithm>
#include <vector>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "gpu/gpu_solver.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "sms/sms_matrix.h"

namespace {

// The element block of the run-time matrix updates (filled by the builder).
float* sms_work_block() {
  static std::vector<float> block(sms_block_size * sms_block_size);
  return block.data();
}

// Contact masses of the step enter the matrix diagonal (with a margin) as
// far as they exceed what was added before.
void add_contact_masses() {
  if (contact_mass_added != 1) return;
  const int32_t n = n_nodes;
  float* kept = sa + ip_cont_mass;
  for (int32_t i = 0; i < n; ++i) kept[2 * i] = 0.0f;
  for (int32_t c = 0; c < legacy_contact_count; ++c)
    for (int32_t i = 0; i < n; ++i)
      kept[2 * i] = static_cast<float>(kept[2 * i] + ra[ip_node_cmass + int64_t{c} * n + i]);
  for (int32_t i = 0; i < n; ++i) {
    if (!(kept[2 * i] > kept[2 * i + 1])) continue;
    const double dm = 1.1 * (static_cast<double>(kept[2 * i]) - kept[2 * i + 1]);
    kept[2 * i + 1] = static_cast<float>(kept[2 * i + 1] + dm);
    sms_add_node_mass(i + 1, dm);
    sms_matrix_changed = 1;
  }
}

// Conventional mass scaling of a model with the matrix: an element whose
// factor rose above what the matrix carries adds the increment (with a
// margin) as an element block.
void add_mass_scaling_increments() {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t count = element_count[family];
    if (count == 0) continue;
    const FamilySegments& s = family_segments[family];
    for (int32_t k = 0; k < count; ++k) {
      if (ia[*s.fail + k] == 1) continue;
      double* m = ra + *s.mscale + 2 * int64_t{k};
      if (!(m[0] > 1.0) || !(m[0] > m[1])) continue;
      const double x = mass_scaling_margin(m[0]);
      const double old = m[1];
      sms_matrix_changed = 1;
      m[0] = m[1] = x;
      int32_t nodes[sms_block_size];
      const int32_t element = k + 1;
      sms_element_matrix(element, family, sa[*s.sms + k], x, old, nodes, sms_work_block());
      sms_assemble_type(family, nodes, sms_work_block(), 0);
    }
  }
}

}  // namespace

// The matrix share of an eroded scaled element goes: its coupling for the
// factor the matrix carries (the larger of the two kept factors; set-up
// leaves both at 1) is taken out again.
void sms_remove_element_coupling(int32_t element, int32_t family, double beta, const double* m) {
  const double carried = std::max(m[0], m[1]);
  if (!(carried > 0.0)) return;
  sms_matrix_changed = 1;
  int32_t nodes[sms_block_size];
  sms_element_matrix(element, family, beta, 0.0, carried, nodes, sms_work_block());
  sms_assemble_type(family, nodes, sms_work_block(), 0);
}

void sms_apply_mass_scaling() {
  add_contact_masses();
  add_mass_scaling_increments();
  if (sms_device_form() && sms_matrix_changed == 1) gpu_cg_copy(sa + ip_sms_val);
}
