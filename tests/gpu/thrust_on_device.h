// Thrust on device arrays with a CachedAllocator for its temporaries
// (thrust_on_device.cu), for the allocator's tests.
#pragma once

#include <cstdint>

#include "gpu/cached_allocator.h"
#include "platform/device_api.h"

// Sorts values by keys, both device arrays of n entries, on the stream.
void sort_by_key_on_device(CachedAllocator& allocator, cudaStream_t stream, int32_t* keys, double* values,
                           int64_t n);
// The sum of a device array.
double sum_on_device(CachedAllocator& allocator, cudaStream_t stream, const double* values, int64_t n);
