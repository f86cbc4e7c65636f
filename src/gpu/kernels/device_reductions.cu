// Sums, extreme searches and the stable sort by key of the device side
// (vector_operations.h). The sums run their own kernel of fixed chunks so
// that no thread count, team or device changes a bit of the result; the
// searches and the sort run Thrust on the component's stream with its
// CachedAllocator (gpu/thrust_policy.h).
#include <thrust/extrema.h>
#include <thrust/sort.h>

#include <vector>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/thrust_policy.h"

namespace {

// Chunk c of x summed in order into sums[c] (Sum the accumulating type).
template <typename Value, typename Sum>
__global__ void kernel_chunk_sums(const Value* x, Sum* sums, uint64_t n, uint64_t chunk) {
  const uint64_t c = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  const uint64_t first = c * chunk;
  if (first >= n) return;
  const uint64_t last = first + chunk < n ? first + chunk : n;
  Sum s = 0;
  for (uint64_t i = first; i < last; ++i) s += static_cast<Sum>(x[i]);
  sums[c] = s;
}

// The chunk sums on the device, then added on the host in chunk order.
template <typename Value, typename Sum>
Sum fixed_order_sum(const Value* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return 0;
  const uint64_t chunks = blocks_for(n, static_cast<uint32_t>(sum_chunk));
  Sum* sums = reinterpret_cast<Sum*>(allocator.allocate(static_cast<std::ptrdiff_t>(chunks * sizeof(Sum))));
  launch_checked<kernel_chunk_sums<Value, Sum>>("kernel_chunk_sums", __FILE__, __LINE__, blocks_for(chunks, 128),
                                                128, stream, x, sums, n, sum_chunk);
  std::vector<Sum> host(chunks);
  check_cuda(cudaMemcpyAsync(host.data(), sums, chunks * sizeof(Sum), cudaMemcpyDeviceToHost, stream), __FILE__,
             __LINE__);
  check_cuda(cudaStreamSynchronize(stream), __FILE__, __LINE__);
  allocator.deallocate(reinterpret_cast<char*>(sums), chunks * sizeof(Sum));
  Sum total = 0;
  for (const Sum s : host) total += s;
  return total;
}

template <typename T>
T read_back(const T* address) {
  T value{};
  check_cuda(cudaMemcpy(&value, address, sizeof(T), cudaMemcpyDeviceToHost), __FILE__, __LINE__);
  return value;
}

}  // namespace

double reduce_sum_double(const double* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  return fixed_order_sum<double, double>(x, n, allocator, stream);
}

float reduce_sum_float(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  return static_cast<float>(fixed_order_sum<float, double>(x, n, allocator, stream));
}

uint32_t reduce_sum_int(const uint32_t* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  return fixed_order_sum<uint32_t, uint32_t>(x, n, allocator, stream);
}

float reduce_extreme_float_first(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return 0.0f;
  return read_back(thrust::max_element(device_policy(allocator, stream), x, x + n));
}

float reduce_extreme_float_second(const float* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return 0.0f;
  return read_back(thrust::min_element(device_policy(allocator, stream), x, x + n));
}

std::pair<float, float> minmax_element_float(const float* x, uint64_t n, CachedAllocator& allocator,
                                             cudaStream_t stream) {
  if (n == 0) return {0.0f, 0.0f};
  const auto found = thrust::minmax_element(device_policy(allocator, stream), x, x + n);
  return {read_back(found.first), read_back(found.second)};
}

int32_t extreme_element_int(const int32_t* x, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return 0;
  return read_back(thrust::max_element(device_policy(allocator, stream), x, x + n));
}

void sort_by_key_on_stream(uint32_t* keys, uint32_t* values, uint64_t count, CachedAllocator& allocator,
                           cudaStream_t stream) {
  if (count < 2) return;
  thrust::stable_sort_by_key(device_policy(allocator, stream), keys, keys + count, values);
}
