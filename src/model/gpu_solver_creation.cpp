/*
 * Checks the run's GPU switches against the machine, copies them into the flags the run reads, and
 * creates the GPU solver. Both public steps read the shared gpu_switches array, but only
 * settle_gpu_switches tests for a device and can stop the run, so it belongs before
 * create_gpu_solver, which makes no such test itself.
 */
#include "model/gpu_solver_creation.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "database/model_counts.h"
#include "gpu/gpu_solver.h"
#include "model/run_controls.h"
#include "platform/device_api.h"
#include "report/output_file_names.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/timers.h"

namespace {

void set_derived_flags() {
  gpu_time_integration = gpu_switches[1];
  gpu_element_processing = gpu_switches[2];
  contact_on_gpu = gpu_switches[4];
  // One particle component on one device, whatever the switch's count.
  gpu_particle_blast = gpu_switches[3];
  particles_on_gpu = gpu_switches[3] > 0 ? 1 : 0;
}

}  // namespace

int32_t gpu_devices_reported() {
  int count = 0;
  if (cudaGetDeviceCount(&count) != cudaSuccess) {
    // Fetching the last error also resets it, so a later runtime check does not pick up this
    // failed query.
    cudaGetLastError();
    return 0;
  }
  return count;
}

void settle_gpu_switches() {
  if (gpu_use_requested() && gpu_devices_reported() == 0) {
    // The deck asked for the devices: the run does not go on elsewhere,
    // and stops before the model set-up rather than after it.
    if (progress_display == 1) clear_progress_line();
    std::fputs(" Error: No device supporting CUDA\n", stderr);
    std::fflush(stderr);
    exit_program(1);
  }
  set_derived_flags();
}

std::string solver_version_number() {
  const std::string text = version_text();
  const size_t blank = text.find(' ');
  std::string number = blank == std::string::npos ? text : text.substr(blank + 1);
  // Blanks alone give npos here, which the next line turns into an empty number.
  const size_t last = number.find_last_not_of(' ');
  number.resize(last == std::string::npos ? 0 : last + 1);
  return number;
}

void create_gpu_solver() {
  const int32_t largest = std::max(0, *std::max_element(gpu_switches + 1, gpu_switches + 9));
  if (largest <= 0) return;
  const std::string version = solver_version_number();
  std::string folder = output_prefix.substr(0, static_cast<size_t>(std::max(0, output_folder_length)));
  folder.resize(folder.find_last_not_of(' ') == std::string::npos ? 0 : folder.find_last_not_of(' ') + 1);
  // Switches 5 to 8 can trigger the creation but do not enter the count: with 0, 2, 1, 0 in
  // switches 1 to 4 and switch 6 at 1, the count is 2.
  const int32_t gpu_count = std::max({gpu_switches[1], gpu_switches[2], gpu_switches[3], gpu_switches[4]});
  gpu_solver_create(n_nodes, version.c_str(), folder.c_str(), gpu_count, gpu_device_id, gpu_priority,
                    &gpu_device_lists[0][0], debug_flag, beta_switch, output_enabled);
}
