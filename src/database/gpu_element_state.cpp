#include "database/gpu_element_state.h"

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "state/run_control.h"
#include "state/setup_counts.h"

namespace {

bool device_elements() { return gpu_element_processing != 0 && gpu_solver_exists(); }

}  // namespace

void fetch_device_element_state() {
  if (!device_elements()) return;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    const FamilySegments& s = family_segments[f];
    gpu_get_element_array(f, gpu_array_rotation, &ra[*s.rmat]);
    gpu_get_element_array(f, gpu_array_strain, &ra[*s.strain]);
    gpu_get_element_array(f, gpu_array_defgrad, &ra[*s.fmat]);
    gpu_get_element_array(f, gpu_array_stretch, &ra[*s.umat]);
    if (gpu_run == 1) {
      gpu_get_element_array(f, gpu_array_stress, &ra[*s.stress]);
      gpu_get_element_array(f, gpu_array_history, &ra[*s.history]);
    }
  }
}

void fetch_device_material_state() {
  if (!device_elements() || gpu_run != 1) return;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    const FamilySegments& s = family_segments[f];
    gpu_get_element_array(f, gpu_array_stress, &ra[*s.stress]);
    gpu_get_element_array(f, gpu_array_history, &ra[*s.history]);
  }
}

void send_device_temperatures() {
  if (!device_elements() || gpu_run != 1) return;
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] > 0) gpu_set_element_array(f, gpu_array_temperature, &ra[*family_segments[f].history]);
}

void send_device_element_state() {
  if (!device_elements()) return;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    const FamilySegments& s = family_segments[f];
    gpu_set_element_array(f, gpu_array_rotation, &ra[*s.rmat]);
    gpu_set_element_array(f, gpu_array_strain, &ra[*s.strain]);
    gpu_set_element_array(f, gpu_array_stretch, &ra[*s.umat]);
    gpu_set_element_array(f, gpu_array_reference, nullptr);
    if (gpu_run == 1) {
      gpu_set_element_array(f, gpu_array_stress, &ra[*s.stress]);
      gpu_set_element_array(f, gpu_array_history, &ra[*s.history]);
    }
  }
}
