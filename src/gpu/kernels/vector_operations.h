// Device vector operations shared by the GPU components: element-wise
// kernels, the sparse product of the mass-scaling matrix, fixed-order sums,
// extreme searches and the stable sort by key. Every wrapper launches on the
// current device and checks its launch; vectors of n = 0 launch nothing.
#pragma once

#include <cstdint>
#include <utility>

#include "gpu/cached_allocator.h"
#include "platform/device_api.h"

// y = alpha x + y; out = x * y (element-wise, summed afterwards); x *= alpha.
void launch_blas_axpy(double alpha, const double* x, double* y, uint64_t n);
void launch_blas_dot(double* out, const double* x, const double* y, uint64_t n);
void launch_blas_scal(double alpha, double* x, uint64_t n);
// a *= b (the integer factors converted); a = value.
void launch_vector_mult(double* a, const int32_t* b, uint64_t n);
void launch_set_mem_float(float* a, float value, uint64_t n);
// a += b on the stream; the block size grows with n so that the grid fits
// the device's limit, and past 512 blocks' worth each thread adds six.
void launch_vector_add(double* a, const double* b, uint64_t n, cudaStream_t stream);
// dst[i] = component c of item q of a component-blocked src (c * stride +
// q), for the packed positions offset .. offset + count * components - 1.
void launch_reorder_from_stride(const double* src, double* dst, uint32_t components, uint32_t offset,
                                uint32_t stride, uint64_t count, cudaStream_t stream);
// y = A x on interleaved nodal vectors of `length` values (length / 3 rows
// of a 0-based CSR matrix with single-precision values).
void launch_spmv_csr(const float* values, const int32_t* row_starts, const int32_t* columns, const double* x,
                     double* y, uint64_t length);

// Sums in a fixed order whatever the thread count and the device: fixed
// chunks of sum_chunk entries summed in order, then the chunk sums in order
// (float entries are summed in double and rounded once).
inline constexpr uint64_t sum_chunk = 4096;
double reduce_sum_double(const double* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);
float reduce_sum_float(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);
uint32_t reduce_sum_int(const uint32_t* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);

// Searches; an empty array gives 0 (or the pair 0, 0) without reading it.
float reduce_extreme_float_first(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);
float reduce_extreme_float_second(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);
std::pair<float, float> minmax_element_float(const float* x, uint64_t n, CachedAllocator& allocator,
                                             cudaStream_t stream);
int32_t extreme_element_int(const int32_t* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);

// Sorts the keys ascending in place and permutes the values with them;
// equal keys keep their input order (stable) in both builds.
void sort_by_key_on_stream(uint32_t* keys, uint32_t* values, uint64_t count, CachedAllocator& allocator,
                           cudaStream_t stream);
