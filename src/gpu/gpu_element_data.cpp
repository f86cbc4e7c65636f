#include "gpu/gpu_element_data.h"

#include "gpu/thread_worker.h"

// This build has no GPU solver, so the devices never hold element data.
// After a fatal device error the last result output reads the host's data
// as it stands: the fetches do nothing (gpu_fetches_off).
void gpu_get_element_data(int32_t, int32_t, int32_t, double*) {
  if (gpu_fetches_off) return;
}

void gpu_get_element_array(int32_t, int32_t, double*) {
  if (gpu_fetches_off) return;
}
