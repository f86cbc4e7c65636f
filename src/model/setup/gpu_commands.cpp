// The GPU commands: *GPU, *GPU_ADVANCED, *GPU_DEVICE, *GPU_PRIORITY.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 17.
void setup_gpu_commands() {}
