// Tracked memory of the device side: every device, page-locked and plain
// host allocation goes through these wrappers, which record each block with
// the source file and line that asked for it. With
// gpu_memory_counting_mode set they only record sizes ("planned"), so that
// the set-up can run each component's allocation code once to plan device
// memory per source file (tracked_memory_mb) before it allocates for real.
//
// Every runtime call is checked at once (check_cuda) with the caller's file
// and line; a failed device allocation gives the out-of-memory report with
// the bytes allocated before the failing request. A release of an address
// without a live record is ignored. Records are appended and never removed;
// a released block keeps its record with size 0.
//
// Host blocks (tracked_host_malloc, tracked_cuda_malloc_host) are 16 bytes
// longer than asked: the record's index, then the byte count, then the
// caller's memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class CachedAllocator;

struct TrackedAllocation {
  void* pointer;      // the block's start as allocated (null when planned)
  uint64_t size;      // bytes; 0 once released
  const char* file;   // the caller's source file
  int32_t line;
};

inline std::vector<TrackedAllocation> device_allocations;
inline std::vector<TrackedAllocation> pinned_allocations;
inline std::vector<TrackedAllocation> host_allocations;
inline std::vector<TrackedAllocation> planned_allocations;
// Guards the four lists: components on several workers may allocate at once.
inline std::mutex tracked_memory_lock;

inline bool gpu_memory_counting_mode = false;
// Device bytes allocated through tracked_cuda_malloc and
// tracked_cached_alloc, less those released by tracked_cuda_free.
inline std::atomic<uint64_t> gpu_allocated_bytes{0};

// Host blocks registered with the runtime (page-locked for asynchronous
// copies), each once.
inline std::vector<std::pair<void*, uint64_t>> registered_host_blocks;
inline std::mutex host_register_lock;

// count × size bytes of device memory (size sign-extended); null in
// counting mode.
void* tracked_cuda_malloc(uint64_t count, int32_t size, const char* file, int32_t line);
void tracked_cuda_free(void* address, const char* file, int32_t line);
// count × size bytes of page-locked host memory; null in counting mode.
void* tracked_cuda_malloc_host(uint64_t count, int32_t size, const char* file, int32_t line);
void tracked_cuda_free_host(void* address, const char* file, int32_t line);
// bytes of plain host memory; null in counting mode. A failed allocation is
// fatal as out of memory.
void* tracked_host_malloc(uint64_t bytes, const char* file, int32_t line);
void tracked_host_free(void* address);
// Reserves the working block of a cache: count × 4 + 70,144 bytes, planned
// in counting mode, else allocated and handed back to the cache at once.
void tracked_cached_alloc(uint64_t count, CachedAllocator& allocator, const char* file, int32_t line);
// The planned megabytes of a source file (compared as text), rounded up to
// a multiple of 2 MB; clears that file's planned sizes.
int64_t tracked_memory_mb(const char* file);
// Registers count × size bytes at address, once per address; a range that
// overlaps one registered before stays as it is.
void register_host_memory(void* address, uint64_t count, int32_t size, const char* file, int32_t line);

// The working block reserved by tracked_cached_alloc.
inline constexpr uint64_t cached_block_bytes(uint64_t count) { return count * 4 + 70144; }
