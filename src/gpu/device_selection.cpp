// GpuSolver::select_devices: the devices in use, their workers, and the
// first three sections of the GPU log.
#include <algorithm>
#include <cstdio>
#include <iomanip>

#include "gpu/device_enumeration.h"
#include "gpu/kestova_solver.h"
#include "gpu/management_library.h"
#include "state/run_control.h"

namespace {

// The empty string padded to 70 columns wipes what stands on the line, and the carriage return
// puts the cursor back at its start. The flush is needed because no newline ends the output.
void clear_console_line() {
  std::printf("%70s\r", "");
  std::fflush(stdout);
}

}  // namespace

// Turns the device table into a plan with one entry for each GPU in use, ends the program when
// planning fails, and then creates the workers in plan order, so that entry j of the plan serves
// as device j of the solver.
void GpuSolver::select_devices(int32_t requested, int32_t sort_priority) {
  // The distinct ids of the table: element processing first, then time
  // integration, particles, contact and the fifth group.
  std::vector<int32_t> ids;
  // Element slots are counted with repeats, while ids keeps an id once: with 0, 0 and 1 in group
  // 1, element_slots is 3 and ids holds 0 and 1.
  int64_t element_slots = 0;
  for (int32_t group : {1, 0, 2, 3, 4})
    for (int32_t slot = 0; slot < 10; ++slot) {
      const int32_t id = device_table[group][slot];
      if (id == -1) continue;
      if (group == 1) ++element_slots;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  // With this option the table does not change the counts: gpu_count keeps its earlier value and
  // the first planned device is repeated to fill it.
  const bool same_device = (options & option_same_device) != 0;
  if (!ids.empty() && !same_device) {
    gpu_count = static_cast<int64_t>(ids.size());
    element_gpu_count = element_slots;
  }
  const int32_t sort_mode = (element_gpu_count == 2 || element_gpu_count == 4) ? 3 : sort_priority;
  std::vector<DevicePlan> usable;
  // Starting at 1 leads a system without capable devices straight to the first error below, with
  // no planning.
  int32_t result = 1;
  if (capable_device_count != 0)
    result = plan_devices(requested, sort_mode, ids, static_cast<uint32_t>(gpu_count), usable, device_plans);
  if (same_device && gpu_count != 1 && !device_plans.empty()) {
    // Copied first, because insert must not take its value from an element of the same vector.
    // With gpu_count 3, a plan of A, B becomes A, A, A, B, and the resize below cuts off B.
    const DevicePlan first = device_plans.front();
    device_plans.insert(device_plans.begin() + 1, static_cast<size_t>(gpu_count - 1), first);
  }
  if (result == 1) {
    clear_console_line();
    std::printf(" Error: No CUDA 3.5 (or higher) capable devices found.\n");
    std::fflush(stdout);
    exit_program(1);
  }
  if (result == 2) {
    clear_console_line();
    std::printf(" Error: All CUDA 3.5 (or higher) capable devices are either busy or unavailable.\n");
    std::fflush(stdout);
    exit_program(1);
  }
  if (result == 3 && !same_device) {
    std::printf(" Error: The system contains less number of CUDA 2.0 (or higher) capable devices (%d)\n",
                static_cast<int>(device_plans.size()));
    std::printf("        than specified for the simulation (%d).\n", static_cast<int>(gpu_count));
    std::fflush(stdout);
    exit_program(1);
  }
  // The devices in use are the first gpu_count of the plan.
  if (device_plans.size() > static_cast<size_t>(gpu_count)) device_plans.resize(static_cast<size_t>(gpu_count));
  // An id given twice in the element group counts twice, but names no
  // further device: the element devices are among the devices in use.
  element_gpu_count = std::min(element_gpu_count, gpu_count);

  std::string driver, library;
  nvml_version_texts(driver, library);
  if (!driver.empty() || !library.empty()) {
    log << "[ GENERAL INFO ]\n\n";
    log << "  Solver version: " << version_text << "\n";
    if (!driver.empty()) log << "  Driver version: " << driver << "\n";
  }
  log << "\n[ AVAILABLE DEVICES ]\n\n";
  for (const DevicePlan& plan : usable)
    log << "  Device " << plan.device_id << ": " << std::setw(5) << plan.free_mb << " MB [" << plan.name << "] "
        << (plan.kernel_timeout == 1 ? "(unsafe)" : "") << "\n";
  // A reset destroys what this process holds on a device, so it has to come before the workers and
  // contexts are made. The first planned device is left out and is made current again afterwards.
  for (const DevicePlan& plan : usable) {
    if (plan.device_id == device_plans.front().device_id) continue;
    select_device(plan.device_id);
    cudaDeviceReset();
  }
  select_device(device_plans.front().device_id);
  process_memory_mb = 0;
  uint64_t largest_process_mb = 0;
  log << "\n[ DEVICE(S) IN USE ]\n\n";
  for (int64_t j = 0; j < gpu_count; ++j) {
    const DevicePlan& plan = device_plans[static_cast<size_t>(j)];
    workers.push_back(new ThreadWorker(plan.device_id));
    selected_ids.push_back(plan.device_id);
    init_device_context(static_cast<int32_t>(j));
    bool boosted = false;
    if (nvml_loaded) {
      uint64_t mb = 0;
      nvml_process_memory(plan.pci_bus_id, mb);
      if (mb != 0) {
        process_memory_mb += static_cast<int64_t>(mb);
        largest_process_mb = std::max(largest_process_mb, mb);
      }
      if (nvml_set_max_clocks(plan.pci_bus_id, true)) {
        boosted = true;
        boosted_ids.push_back(plan.pci_bus_id);
      }
    }
    log << "  Using device " << plan.device_id << " [" << plan.name << "]" << (boosted ? " (boosted)" : "") << "\n";
    if (!log_enabled) console_text += std::string(" Using device [") + plan.name + "]\n";
  }
  // With several usable devices the reserve follows the largest single reading, not the sum: 300
  // MB gives 310.
  if (usable.size() > 1) tcc_reserve_mb = largest_process_mb + 10;
  log << "\n";
  if (log_enabled) {
    if (std::FILE* file = std::fopen(log_path.c_str(), "w")) {
      std::fputs(log.str().c_str(), file);
      std::fclose(file);
    }
    // Emptied after writing, so that later log text does not repeat these sections.
    log.str("");
  } else {
    clear_console_line();
    std::fputs(console_text.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!selected_ids.empty()) set_selected_gpu_ids(selected_ids.data(), static_cast<int32_t>(selected_ids.size()));
}
