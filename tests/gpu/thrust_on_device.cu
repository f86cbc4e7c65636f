#include "gpu/thrust_on_device.h"

#include <thrust/reduce.h>
#include <thrust/sort.h>

#include "gpu/thrust_policy.h"

void sort_by_key_on_device(CachedAllocator& allocator, cudaStream_t stream, int32_t* keys, double* values,
                           int64_t n) {
  thrust::sort_by_key(device_policy(allocator, stream), keys, keys + n, values);
}

double sum_on_device(CachedAllocator& allocator, cudaStream_t stream, const double* values, int64_t n) {
  return thrust::reduce(device_policy(allocator, stream), values, values + n, 0.0);
}
