// Output lists, sensors, user output files, weld generation and the GPU solver.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

#include "model/run_controls.h"

// Phase 42: output element and node lists, sensors, user output files, face
// geometry; weld generation (ends the run).
void setup_output_lists() {}
// Phase 43: creation of the GPU solver when the deck asks for GPU use.
void setup_gpu_solver() {
  if (gpu_use_requested()) setup_progress(85, "Initializing GPU");
}
