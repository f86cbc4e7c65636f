#include "database/gpu_element_state.h"

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "state/run_control.h"
#include "state/part_record.h"
#include "state/setup_counts.h"

#include <vector>

namespace {

bool device_elements() { return gpu_element_processing != 0 && gpu_solver_exists(); }

// The sum of the point energies of each part's solid elements when the
// stress work was last booked (index part - 1).
std::vector<double> booked_point_energy;

std::vector<double> part_point_energies() {
  std::vector<double> sums(static_cast<size_t>(n_parts > 0 ? n_parts : 0), 0.0);
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    const float* eint = sa + *family_segments[f].eint;
    const int32_t p = points_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t part = element_part(e, f);
      if (part < 1 || part > n_parts) continue;
      double sum = 0.0;
      for (int32_t k = 0; k < p; ++k) sum += eint[int64_t{e - 1} * p + k];
      sums[static_cast<size_t>(part - 1)] += sum;
    }
  }
  return sums;
}

// The devices' stress work since the last booking, into each part's
// internal energy (the host books its own stress work there every step).
void book_device_stress_work() {
  const std::vector<double> sums = part_point_energies();
  if (booked_point_energy.size() != sums.size()) booked_point_energy.assign(sums.size(), 0.0);
  for (size_t k = 0; k < sums.size(); ++k) {
    ra[ip_part_rdata + int64_t{part_rdata_width} * static_cast<int64_t>(k) + part_slot_internal_energy - 1] +=
        sums[k] - booked_point_energy[k];
    booked_point_energy[k] = sums[k];
  }
}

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
      // The point energies the devices accumulate with the stresses: the
      // elastic energy of the part rows.
      gpu_get_element_array_energy(f, gpu_array_internal_energy, &sa[*s.eint]);
      // The equation-of-state energies the dump and the part rows read.
      if (eos_volume_work_active == 1) gpu_get_element_array(f, gpu_array_eos_values, &ra[*s.eosdata]);
    }
  }
  if (gpu_run == 1) book_device_stress_work();
}

void start_device_stress_work() { booked_point_energy = part_point_energies(); }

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
    // The re-read starts the current volumes from the initial ones: the
    // host's current ones follow (a failed element keeps its last one, and
    // the force job of a trim step takes the re-formed ones).
    gpu_set_element_array(f, gpu_array_current_volumes, &ra[*s.volume]);
    if (gpu_run == 1) {
      gpu_set_element_array(f, gpu_array_stress, &ra[*s.stress]);
      gpu_set_element_array(f, gpu_array_history, &ra[*s.history]);
      if (eos_volume_work_active == 1) gpu_set_element_array(f, gpu_array_eos_values, &ra[*s.eosdata]);
    }
  }
}
