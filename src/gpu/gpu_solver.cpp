#include "gpu/gpu_solver.h"

// This build has no GPU solver yet, so there is never one to shut down.
void gpu_solver_destroy() {}
