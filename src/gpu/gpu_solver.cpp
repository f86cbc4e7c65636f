#include "gpu/gpu_solver.h"

// This build has no GPU solver yet, so there is never one to shut down.
void gpu_solver_destroy() {}

#include "state/run_control.h"

void gpu_cg_solve(double*, const double*, const int32_t*) {
  stop_not_available("the GPU solve of selective mass scaling");
}

void gpu_cg_copy(const float*) { stop_not_available("the GPU copy of the selective mass matrix"); }
