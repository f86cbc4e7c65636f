// Device code on the host: the kernel language (qualifiers, thread indices,
// barriers, shared and constant memory, atomics) and the launch of a grid,
// for the host-emulated build. Included through device_code.h, never
// directly.
//
// A launch runs the blocks of its grid on a team of host threads sized by
// team_size (platform/thread_teams.h: the calling thread alone, or all
// that OpenMP offers), and the threads of a block one after the other on
// the host thread that took the block:
// - as a plain loop, when the kernel is not declared barrier-using; a
//   barrier reached there stops the launch, naming the kernel;
// - as cooperative fibers (Boost.Context) when it is declared with
//   KESTOVA_BARRIER_KERNEL: __syncthreads switches to the next thread until
//   every live thread of the block has arrived (a thread that returned
//   counts as arrived), __syncwarp until every live thread of its warp has.
// `__shared__` variables are per host thread, so per block; constant blocks
// have one copy per device. Every block computes the same whatever the
// team, so a kernel whose threads write their own results gives the same
// bits on any thread count (atomics across blocks excepted, as on a
// device).
//
// The kernel threads of all launches at once (several device workers) share
// one budget of host threads (device_emulation.h: kernel_thread_budget): a
// launch takes at most the free part of it, and waits for one thread when
// none is free.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>

#include "platform/device_runtime.h"

// The qualifiers mean nothing on the host.
#define __global__
#define __device__
#define __host__
#define __forceinline__ inline
#define __launch_bounds__(...)
// One copy per host thread: the block that thread runs.
#define __shared__ static thread_local

inline constexpr int warpSize = 32;

// The indices of the kernel thread that the host thread runs.
inline thread_local uint3 threadIdx{0, 0, 0};
inline thread_local uint3 blockIdx{0, 0, 0};
inline thread_local dim3 blockDim{1, 1, 1};
inline thread_local dim3 gridDim{1, 1, 1};

namespace device_emulation {

// The device whose kernel the host thread runs, -1 outside kernels.
inline thread_local int executing_device = -1;

// The launch as the runtime receives it: the kernel's arguments are held by
// `closure`, which `run_thread` applies to the kernel for the current
// thread indices; `keep` makes a copy that outlives the call (for work
// deferred on a stream). `pointers` are the arguments that are pointers,
// for the cross-device check.
struct KernelCall {
  const char* name = "";
  dim3 grid;
  dim3 block;
  size_t shared_bytes = 0;
  cudaStream_t stream = nullptr;
  bool barriers = false;
  void (*run_thread)(const void* closure) = nullptr;
  const void* closure = nullptr;
  std::shared_ptr<const void> (*keep)(const void* closure) = nullptr;
  const void* const* pointers = nullptr;
  int32_t pointer_count = 0;
};

// Issues the launch on its stream (device_runtime.cpp); its error, if any,
// is left as the calling thread's last error.
void launch(const KernelCall& call);

// Runs every block of the call's grid for `device` (kernel_emulation.cpp).
cudaError_t run_grid(const KernelCall& call, int device);

// Takes up to `wanted` host threads of the kernel thread budget, at least
// one (waiting until one is free), and gives them back.
int32_t take_kernel_threads(int32_t wanted);
void return_kernel_threads(int32_t taken);

void block_barrier();
void warp_barrier();
void* dynamic_shared_memory();

}  // namespace device_emulation

namespace device_emulation {
struct KernelTrap {};
}  // namespace device_emulation
// A device fault raised by the kernel itself: its thread stops, the launch
// fails with cudaErrorLaunchFailure (what a device's wait returns after a
// trap) and a message names the kernel.
[[noreturn]] inline void __trap() { throw device_emulation::KernelTrap{}; }

inline void __syncthreads() { device_emulation::block_barrier(); }
inline void __syncwarp(unsigned = 0xffffffffu) { device_emulation::warp_barrier(); }
inline void __threadfence() { std::atomic_thread_fence(std::memory_order_seq_cst); }
inline void __threadfence_block() { std::atomic_thread_fence(std::memory_order_seq_cst); }

template <typename T>
inline T __ldg(const T* address) {
  return *address;
}
inline double rsqrt(double x) { return 1.0 / std::sqrt(x); }
inline float rsqrtf(float x) { return 1.0f / std::sqrt(x); }

// Atomics: blocks run on several host threads at once.
template <typename T>
inline T atomicAdd(T* address, std::type_identity_t<T> value) {
  return std::atomic_ref<T>(*address).fetch_add(value);
}
template <typename T>
inline T atomicSub(T* address, std::type_identity_t<T> value) {
  return std::atomic_ref<T>(*address).fetch_sub(value);
}
template <typename T>
inline T atomicExch(T* address, std::type_identity_t<T> value) {
  return std::atomic_ref<T>(*address).exchange(value);
}
template <typename T>
inline T atomicCAS(T* address, std::type_identity_t<T> compare, std::type_identity_t<T> value) {
  std::atomic_ref<T>(*address).compare_exchange_strong(compare, value);
  return compare;
}
namespace device_emulation {
// Stores value where it goes before the stored one in `order`; returns the
// value found.
template <typename T, typename Order>
inline T store_if_before(T* address, T value, Order order) {
  std::atomic_ref<T> target(*address);
  T old = target.load();
  while (order(value, old) && !target.compare_exchange_weak(old, value)) {
  }
  return old;
}
}  // namespace device_emulation
template <typename T>
inline T atomicMax(T* address, std::type_identity_t<T> value) {
  return device_emulation::store_if_before(address, value, [](T a, T b) { return a > b; });
}
template <typename T>
inline T atomicMin(T* address, std::type_identity_t<T> value) {
  return device_emulation::store_if_before(address, value, [](T a, T b) { return a < b; });
}

// Declares a kernel barrier-using (at global scope, after the kernel):
// its threads then run as fibers.
template <auto Kernel>
inline constexpr bool kernel_uses_barriers = false;
#define KESTOVA_BARRIER_KERNEL(...) \
  template <>                       \
  inline constexpr bool kernel_uses_barriers<&__VA_ARGS__> = true

// A constant block of device memory: one copy per device.
#define KESTOVA_DEVICE_CONSTANT(type, name) device_emulation::DeviceConstant<type> name
// The dynamic shared memory of a launch.
#define KESTOVA_DYNAMIC_SHARED(type, name) type* name = static_cast<type*>(device_emulation::dynamic_shared_memory())

// Launches Kernel over the grid, as `Kernel<<<grid, block, shared_bytes,
// stream>>>(args...)` does on a device. `name` names the kernel in error
// messages and in error injection.
template <auto Kernel, typename... Args>
void launch_kernel(const char* name, dim3 grid, dim3 block, size_t shared_bytes, cudaStream_t stream,
                   Args... args) {
  using Closure = std::tuple<Args...>;
  const Closure closure(args...);
  const void* pointers[sizeof...(Args) + 1] = {};
  int32_t pointer_count = 0;
  (
      [&](const auto& argument) {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(argument)>>)
          pointers[pointer_count++] = static_cast<const void*>(argument);
      }(args),
      ...);
  device_emulation::KernelCall call;
  call.name = name;
  call.grid = grid;
  call.block = block;
  call.shared_bytes = shared_bytes;
  call.stream = stream;
  call.barriers = kernel_uses_barriers<Kernel>;
  call.run_thread = [](const void* c) { std::apply(Kernel, *static_cast<const Closure*>(c)); };
  call.closure = &closure;
  call.keep = [](const void* c) -> std::shared_ptr<const void> {
    return std::make_shared<const Closure>(*static_cast<const Closure*>(c));
  };
  call.pointers = pointers;
  call.pointer_count = pointer_count;
  device_emulation::launch(call);
}
