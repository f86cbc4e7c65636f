// Copies of the element arrays that move values within device memory: one
// value a point written into a slot of a strided per-point record (a
// point's temperature into its material history).
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// base[i stride] = values[i] for i < n.
void launch_scatter_strided(const double* values, double* base, uint64_t stride, uint64_t n, cudaStream_t stream);
