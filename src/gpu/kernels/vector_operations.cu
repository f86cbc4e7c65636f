// Element-wise vector kernels and the sparse product of the mass-scaling
// matrix (vector_operations.h).
#include "gpu/kernels/vector_operations.h"

#include "gpu/kernels/kernel_launch.h"

namespace vec_ops {

__device__ inline uint64_t global_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

__global__ void kernel_blas_axpy(double alpha, const double* x, double* y, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) y[i] = fma(x[i], alpha, y[i]);
}

__global__ void kernel_blas_dot(double* out, const double* x, const double* y, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) out[i] = x[i] * y[i];
}

__global__ void kernel_blas_scal(double alpha, double* x, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) x[i] *= alpha;
}

__global__ void kernel_vector_mult(double* a, const int32_t* b, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) a[i] *= static_cast<double>(b[i]);
}

__global__ void kernel_set_mem_float(float* a, float value, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) a[i] = value;
}

__global__ void kernel_vector_add(double* a, const double* b, uint64_t n) {
  const uint64_t i = global_index();
  if (i < n) a[i] += b[i];
}

// Six consecutive entries a thread; the last group may be shorter.
__global__ void kernel_vector_add_safe(double* a, const double* b, uint64_t n) {
  const uint64_t first = 6 * global_index();
  if (first >= n) return;
  const uint64_t last = first + 6 < n ? first + 6 : n;
  for (uint64_t i = first; i < last; ++i) a[i] += b[i];
}

__global__ void kernel_reorder_from_stride(const double* src, double* dst, uint32_t components, uint32_t offset,
                                           uint32_t stride, uint64_t total) {
  const uint64_t i = global_index();
  if (i >= total) return;
  const uint32_t j = static_cast<uint32_t>(i) + offset;
  const uint32_t item = j / components;
  const uint32_t component = j % components;
  dst[i] = src[static_cast<uint32_t>(component * stride + item)];
}

}  // namespace vec_ops

namespace spmv {

inline constexpr uint32_t vector_block = 320;
inline constexpr uint32_t scalar_block = 224;

// One warp a row. Lanes 0 and 1 read the row's bounds into shared memory;
// the block meets before any lane reads them (the lanes of a warp are not
// ordered without it). The lane sums go through a tree over the warp with a
// barrier after each step.
__global__ void kernel_csr_vector(const float* values, const int32_t* row_starts, const int32_t* columns,
                                  const double* x, double* y, uint64_t rows) {
  __shared__ int32_t bounds[2 * (vector_block / 32)];
  __shared__ double sum_x[vector_block + 16];
  __shared__ double sum_y[vector_block + 16];
  __shared__ double sum_z[vector_block + 16];
  const uint32_t t = threadIdx.x;
  const uint32_t lane = t % 32;
  const uint32_t warp = t / 32;
  const uint64_t row = (static_cast<uint64_t>(blockIdx.x) * blockDim.x + t) / 32;
  const bool live = row < rows;
  if (live && lane < 2) bounds[2 * warp + lane] = row_starts[row + lane];
  __syncthreads();
  double sx = 0.0, sy = 0.0, sz = 0.0;
  if (live) {
    const int32_t start = bounds[2 * warp];
    const int32_t end = bounds[2 * warp + 1];
    for (int32_t j = start + static_cast<int32_t>(lane); j < end; j += 32) {
      const double v = static_cast<double>(values[j]);
      const int64_t c = 3 * static_cast<int64_t>(columns[j]);
      sx = fma(v, x[c], sx);
      sy = fma(v, x[c + 1], sy);
      sz = fma(v, x[c + 2], sz);
    }
  }
  sum_x[t] = sx;
  sum_y[t] = sy;
  sum_z[t] = sz;
  __syncthreads();
  for (uint32_t stride = 16; stride > 0; stride /= 2) {
    if (lane < stride) {
      sum_x[t] += sum_x[t + stride];
      sum_y[t] += sum_y[t + stride];
      sum_z[t] += sum_z[t + stride];
    }
    __syncthreads();
  }
  if (live && lane == 0) {
    y[3 * row] = sum_x[t];
    y[3 * row + 1] = sum_y[t];
    y[3 * row + 2] = sum_z[t];
  }
}
__global__ void kernel_csr_scalar(const float* values, const int32_t* row_starts, const int32_t* columns,
                                  const double* x, double* y, uint64_t rows) {
  const uint64_t row = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (row >= rows) return;
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (int32_t j = row_starts[row]; j < row_starts[row + 1]; ++j) {
    const double v = static_cast<double>(values[j]);
    const int64_t c = 3 * static_cast<int64_t>(columns[j]);
    sx = fma(v, x[c], sx);
    sy = fma(v, x[c + 1], sy);
    sz = fma(v, x[c + 2], sz);
  }
  y[3 * row] = sx;
  y[3 * row + 1] = sy;
  y[3 * row + 2] = sz;
}

}  // namespace spmv

KESTOVA_BARRIER_KERNEL(spmv::kernel_csr_vector);

void launch_blas_axpy(double alpha, const double* x, double* y, uint64_t n) {
  if (n == 0) return;
  launch_checked<vec_ops::kernel_blas_axpy>("kernel_blas_axpy", __FILE__, __LINE__, blocks_for(n, 256), 256,
                                            nullptr, alpha, x, y, n);
}

void launch_blas_dot(double* out, const double* x, const double* y, uint64_t n) {
  if (n == 0) return;
  launch_checked<vec_ops::kernel_blas_dot>("kernel_blas_dot", __FILE__, __LINE__, blocks_for(n, 256), 256,
                                           nullptr, out, x, y, n);
}

void launch_blas_scal(double alpha, double* x, uint64_t n) {
  if (n == 0) return;
  launch_checked<vec_ops::kernel_blas_scal>("kernel_blas_scal", __FILE__, __LINE__, blocks_for(n, 256), 256,
                                            nullptr, alpha, x, n);
}

void launch_vector_mult(double* a, const int32_t* b, uint64_t n) {
  if (n == 0) return;
  launch_checked<vec_ops::kernel_vector_mult>("kernel_vector_mult", __FILE__, __LINE__, blocks_for(n, 512), 512,
                                              nullptr, a, b, n);
}

void launch_set_mem_float(float* a, float value, uint64_t n) {
  if (n == 0) return;
  launch_checked<vec_ops::kernel_set_mem_float>("kernel_set_mem_float", __FILE__, __LINE__, blocks_for(n, 512),
                                                512, nullptr, a, value, n);
}

void launch_vector_add(double* a, const double* b, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  for (const uint32_t block : {128u, 256u, 512u}) {
    if (n < block * limit) {
      launch_checked<vec_ops::kernel_vector_add>("kernel_vector_add", __FILE__, __LINE__, blocks_for(n, block),
                                                 block, stream, a, b, n);
      return;
    }
  }
  launch_checked<vec_ops::kernel_vector_add_safe>("kernel_vector_add_safe", __FILE__, __LINE__,
                                                  blocks_for(blocks_for(n, 6), 512), 512, stream, a, b, n);
}

void launch_reorder_from_stride(const double* src, double* dst, uint32_t components, uint32_t offset,
                                uint32_t stride, uint64_t count, cudaStream_t stream) {
  const uint64_t total = count * components;
  if (total == 0) return;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  const uint32_t block = total < 256 * limit / components ? 256 : 512;
  launch_checked<vec_ops::kernel_reorder_from_stride>("kernel_reorder_from_stride", __FILE__, __LINE__,
                                                      blocks_for(total, block), block, stream, src, dst,
                                                      components, offset, stride, total);
}

void launch_spmv_csr(const float* values, const int32_t* row_starts, const int32_t* columns, const double* x,
                     double* y, uint64_t length) {
  const uint64_t rows = length / 3;
  if (rows == 0) return;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  if (rows < limit * spmv::vector_block / 32) {
    launch_checked<spmv::kernel_csr_vector>("kernel_csr_vector", __FILE__, __LINE__,
                                            blocks_for(32 * rows, spmv::vector_block), spmv::vector_block, nullptr,
                                            values, row_starts, columns, x, y, rows);
  } else {
    launch_checked<spmv::kernel_csr_scalar>("kernel_csr_scalar", __FILE__, __LINE__,
                                            blocks_for(rows, spmv::scalar_block), spmv::scalar_block, nullptr,
                                            values, row_starts, columns, x, y, rows);
  }
}
