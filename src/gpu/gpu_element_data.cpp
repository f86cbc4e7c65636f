#include "gpu/gpu_element_data.h"

// This build has no GPU solver, so the devices never hold element data.
void gpu_get_element_data(int32_t, int32_t, int32_t, double*) {}

void gpu_get_element_array(int32_t, int32_t, double*) {}
