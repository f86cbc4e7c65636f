// Services of the host that the device side calls. The device side sits
// below the areas that provide them (the input error reporter's record of a
// worker thread's fatal stop, the result output), so it declares them here
// and the main program installs them at start-up with an explicit call.
// Left null (a unit test), the device side ends the process itself.
#pragma once

#include <cstdint>

struct GpuHostServices {
  // Records the exit code of a fatal stop that happened on a worker thread,
  // for the main thread to end the run with (the first code recorded wins).
  void (*record_worker_stop)(int32_t exit_code) = nullptr;
  // On the main thread: ends the run with the recorded exit code.
  void (*stop_after_worker_errors)() = nullptr;
  // Writes a last result output of the current host data at once.
  void (*write_results_on_gpu_error)() = nullptr;
};

inline GpuHostServices gpu_host_services;
