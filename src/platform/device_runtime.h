// The device runtime of the host-emulated build: the calls of the GPU
// programming interface that the device side makes (devices and their
// properties, memory, copies, streams, events, constant blocks, peer
// access, errors), served from host memory. Written from what our own code
// expects of each call; the names are those the device code uses, so that
// the same sources build against the real runtime under nvcc.
//
// Devices come from KESTOVA_EMULATED_GPUS (device_emulation.h) or from a
// test's own device records. Each device has a memory size; an allocation
// beyond its free memory fails with cudaErrorMemoryAllocation, as on a real
// device. Work on a stream runs when it is issued, unless a test defers it
// (device_emulation.h). A failed call returns its code and leaves it as the
// calling thread's last error, read (and cleared) by cudaGetLastError.
//
// Include platform/device_api.h rather than this header: it chooses between
// the real runtime and this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Error codes: the numbers of the runtime in use today, so that a code
// printed in a log means the same in both builds. The texts are our own.
enum cudaError_t : int32_t {
  cudaSuccess = 0,
  cudaErrorInvalidValue = 1,
  cudaErrorMemoryAllocation = 2,
  cudaErrorInitializationError = 3,
  cudaErrorInvalidConfiguration = 9,
  cudaErrorInvalidSymbol = 13,
  cudaErrorInvalidDevicePointer = 17,
  cudaErrorInvalidMemcpyDirection = 21,
  cudaErrorInsufficientDriver = 35,
  cudaErrorNoDevice = 100,
  cudaErrorInvalidDevice = 101,
  cudaErrorNoKernelImageForDevice = 209,
  cudaErrorPeerAccessUnsupported = 217,
  cudaErrorInvalidResourceHandle = 400,
  cudaErrorNotReady = 600,
  cudaErrorIllegalAddress = 700,
  cudaErrorPeerAccessAlreadyEnabled = 704,
  cudaErrorPeerAccessNotEnabled = 705,
  cudaErrorHostMemoryAlreadyRegistered = 712,
  cudaErrorHostMemoryNotRegistered = 713,
  cudaErrorLaunchFailure = 719,
  cudaErrorUnknown = 999,
};

enum cudaMemcpyKind : int32_t {
  cudaMemcpyHostToHost = 0,
  cudaMemcpyHostToDevice = 1,
  cudaMemcpyDeviceToHost = 2,
  cudaMemcpyDeviceToDevice = 3,
  cudaMemcpyDefault = 4,
};

// The device attributes that the device side asks for.
enum cudaDeviceAttr : int32_t {
  cudaDevAttrMaxThreadsPerBlock = 1,
  cudaDevAttrMaxGridDimX = 5,
  cudaDevAttrClockRate = 13,
  cudaDevAttrMultiProcessorCount = 16,
  cudaDevAttrKernelExecTimeout = 17,
  cudaDevAttrPciBusId = 33,
  cudaDevAttrComputeCapabilityMajor = 75,
  cudaDevAttrComputeCapabilityMinor = 76,
};

enum cudaFuncCache : int32_t {
  cudaFuncCachePreferNone = 0,
  cudaFuncCachePreferShared = 1,
  cudaFuncCachePreferL1 = 2,
  cudaFuncCachePreferEqual = 3,
};

inline constexpr uint32_t cudaStreamDefault = 0;
inline constexpr uint32_t cudaStreamNonBlocking = 1;
inline constexpr uint32_t cudaEventDefault = 0;
inline constexpr uint32_t cudaEventDisableTiming = 2;
inline constexpr uint32_t cudaHostRegisterDefault = 0;
inline constexpr uint32_t cudaHostRegisterPortable = 1;

// Index triples of kernel launches.
struct uint3 {
  uint32_t x, y, z;
};
struct dim3 {
  uint32_t x = 1, y = 1, z = 1;
  constexpr dim3(uint32_t vx = 1, uint32_t vy = 1, uint32_t vz = 1) : x(vx), y(vy), z(vz) {}
  constexpr dim3(uint3 v) : x(v.x), y(v.y), z(v.z) {}
};

// What the device side reads of a device's properties. The clock rate and
// the kernel time-out flag come from cudaDeviceGetAttribute.
struct cudaDeviceProp {
  char name[256];
  size_t totalGlobalMem;
  size_t sharedMemPerBlock;
  size_t totalConstMem;
  int32_t warpSize;
  int32_t maxThreadsPerBlock;
  int32_t maxThreadsDim[3];
  int32_t maxGridSize[3];
  int32_t major;
  int32_t minor;
  int32_t multiProcessorCount;
  int32_t pciBusID;
  int32_t pciDeviceID;
  int32_t pciDomainID;
};

namespace device_emulation {
struct Stream;
struct Event;
}  // namespace device_emulation
using cudaStream_t = device_emulation::Stream*;
using cudaEvent_t = device_emulation::Event*;

// Errors.
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();
const char* cudaGetErrorString(cudaError_t error);
const char* cudaGetErrorName(cudaError_t error);

// Versions, as integers 1000 × major + 10 × minor.
cudaError_t cudaDriverGetVersion(int* version);
cudaError_t cudaRuntimeGetVersion(int* version);

// Devices. The device current on a host thread is that thread's own.
cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* properties, int device);
cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaGetDevice(int* device);
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaDeviceReset();
cudaError_t cudaDeviceSetCacheConfig(cudaFuncCache config);
cudaError_t cudaDeviceCanAccessPeer(int* can_access, int device, int peer_device);
cudaError_t cudaDeviceEnablePeerAccess(int peer_device, unsigned int flags);
cudaError_t cudaDeviceDisablePeerAccess(int peer_device);

// Memory.
cudaError_t cudaMemGetInfo(size_t* free_bytes, size_t* total_bytes);
cudaError_t cudaMalloc(void** pointer, size_t bytes);
cudaError_t cudaFree(void* pointer);
cudaError_t cudaMallocHost(void** pointer, size_t bytes);
cudaError_t cudaFreeHost(void* pointer);
cudaError_t cudaHostRegister(void* pointer, size_t bytes, unsigned int flags);
cudaError_t cudaHostUnregister(void* pointer);
cudaError_t cudaMemset(void* pointer, int value, size_t bytes);
cudaError_t cudaMemsetAsync(void* pointer, int value, size_t bytes, cudaStream_t stream = nullptr);
cudaError_t cudaMemcpy(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind,
                            cudaStream_t stream = nullptr);
cudaError_t cudaMemcpyPeer(void* destination, int destination_device, const void* source, int source_device,
                           size_t bytes);
cudaError_t cudaMemcpyPeerAsync(void* destination, int destination_device, const void* source,
                                int source_device, size_t bytes, cudaStream_t stream = nullptr);

// Streams and events.
cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
cudaError_t cudaStreamQuery(cudaStream_t stream);
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags = 0);
cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = nullptr);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventQuery(cudaEvent_t event);
cudaError_t cudaEventElapsedTime(float* milliseconds, cudaEvent_t start, cudaEvent_t end);

// Constant blocks (declared with KESTOVA_DEVICE_CONSTANT of
// device_code.h): one copy per device. A kernel reads the copy of the device
// it runs on, host code that of its current device. Kernels read a block by
// binding a reference, `const ConstBlock& c = const_block;`, or index an
// array block, `table[i]`: both read the same under nvcc.
namespace device_emulation {

// Most devices the emulation offers.
inline constexpr int max_devices = 16;

// The device whose constant copies the calling thread reads: the device of
// the kernel it runs, else its current device.
int constant_device();

template <typename T>
class DeviceConstant {
 public:
  operator const T&() const { return get(); }
  const T& get() const { return *reinterpret_cast<const T*>(copies_[constant_device()]); }
  template <typename U = T>
    requires std::is_array_v<U>
  const std::remove_extent_t<U>& operator[](size_t i) const {
    return get()[i];
  }
  void* copies() { return copies_; }
  const void* copies() const { return copies_; }

 private:
  alignas(T) unsigned char copies_[max_devices][sizeof(T)] = {};
};

cudaError_t copy_to_constant(void* copies, size_t block_bytes, const void* source, size_t bytes,
                             size_t offset, cudaMemcpyKind kind, cudaStream_t stream, bool async);
cudaError_t copy_from_constant(void* destination, const void* copies, size_t block_bytes, size_t bytes,
                               size_t offset, cudaMemcpyKind kind);
}  // namespace device_emulation

template <typename T>
cudaError_t cudaMemcpyToSymbol(device_emulation::DeviceConstant<T>& symbol, const void* source, size_t bytes,
                               size_t offset = 0, cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
  return device_emulation::copy_to_constant(symbol.copies(), sizeof(T), source, bytes, offset, kind, nullptr,
                                            false);
}
template <typename T>
cudaError_t cudaMemcpyToSymbolAsync(device_emulation::DeviceConstant<T>& symbol, const void* source,
                                    size_t bytes, size_t offset = 0,
                                    cudaMemcpyKind kind = cudaMemcpyHostToDevice,
                                    cudaStream_t stream = nullptr) {
  return device_emulation::copy_to_constant(symbol.copies(), sizeof(T), source, bytes, offset, kind, stream,
                                            true);
}
template <typename T>
cudaError_t cudaMemcpyFromSymbol(void* destination, const device_emulation::DeviceConstant<T>& symbol,
                                 size_t bytes, size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
  return device_emulation::copy_from_constant(destination, symbol.copies(), sizeof(T), bytes, offset, kind);
}
