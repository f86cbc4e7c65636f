// Device-side element array copies (element_copies.h).
#include "gpu/kernels/element_copies.h"

#include "gpu/kernels/kernel_launch.h"

namespace {

__global__ void kernel_scatter_strided(const double* values, double* base, uint64_t stride, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i < n) base[i * stride] = values[i];
}

}  // namespace

void launch_scatter_strided(const double* values, double* base, uint64_t stride, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  launch_checked<kernel_scatter_strided>("kernel_scatter_strided", __FILE__, __LINE__, blocks_for(n, 256), 256,
                                         stream, values, base, stride, n);
}
