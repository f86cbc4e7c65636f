#include "gpu/gpu_solver.h"

#include "gpu/thread_worker.h"

// This build has no GPU solver yet, so there is never one to shut down.
// Reached on a device worker's thread (a run-time failure reported by a
// job), the shut-down would wait for that very worker: the worker records
// the stop and parks instead, and the main thread ends the run. Once a
// worker stopped, the devices are not waited for any more.
void gpu_solver_destroy() {
  if (on_device_worker()) stop_on_device_worker(1, false);
  if (gpu_workers_stopped) return;
}

#include "state/run_control.h"

void gpu_cg_solve(double*, const double*, const int32_t*) {
  stop_not_available("the GPU solve of selective mass scaling");
}

void gpu_cg_copy(const float*) { stop_not_available("the GPU copy of the selective mass matrix"); }
