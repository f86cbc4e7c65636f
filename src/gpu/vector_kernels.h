// Vector kernels the solver itself launches.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// y += x over n entries, on `stream` of the current device; checked.
void launch_vector_add(double* y, const double* x, int64_t n, cudaStream_t stream);
