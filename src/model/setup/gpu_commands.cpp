// The GPU commands: *GPU, *GPU_ADVANCED, *GPU_DEVICE and *GPU_PRIORITY.
#include <algorithm>
#include <cstdio>
#include <string>

#include "model/gpu_solver_creation.h"
#include "model/run_controls.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

// *GPU_ADVANCED: five cards, each a count n and up to seven device IDs.
void read_device_lists() {
  for (int32_t k = 1; k <= 4; ++k) gpu_switches[k] = 0;
  int32_t counts[5] = {};
  for (int32_t list = 0; list < 5; ++list) {
    const int32_t n = std::min(7, std::max(0, entry_int(command_gpu_advanced, 1, 8 * list + 1)));
    counts[list] = n;
    for (int32_t j = 0; j < n; ++j)
      gpu_device_lists[list][j] = entry_int(command_gpu_advanced, 1, 8 * list + 2 + j);
  }
  gpu_switches[1] = counts[0] > 0 ? 1 : 0;
  gpu_switches[2] = counts[1];
  gpu_switches[3] = counts[2] > 0 ? 1 : 0;
  gpu_switches[4] = counts[3] > 0 ? 1 : 0;
}

}  // namespace

void setup_gpu_commands() {
  for (auto& list : gpu_device_lists)
    for (int32_t& id : list) id = -1;
  if (entries_of(command_gpu_advanced) > 0) {
    read_device_lists();
  } else {
    for (int32_t& s : gpu_switches) s = 0;
    const int32_t n = entries_of(command_gpu);
    if (n > 0) {
      for (int32_t k = 1; k <= 8; ++k) gpu_switches[k] = entry_int(command_gpu, n, k);
      if (analysis_type < first_explicit_analysis_type) gpu_switches[2] = 0;
    }
  }
  gpu_device_id = entries_of(command_gpu_device) > 0 ? entry_int(command_gpu_device, 1, 1) : -1;
  gpu_priority = entries_of(command_gpu_priority) > 0 ? entry_int(command_gpu_priority, 1, 1) : 0;

  // The runtime is asked for devices: with none every switch is cleared;
  // otherwise those whose device side is not built yet, one by one.
  settle_gpu_switches();
}
