/*
 * Allocates, releases and registers memory while keeping the lists and the byte count that the
 * header declares. A host or device allocation is made first, outside the lock, and its record
 * appended under tracked_memory_lock; a release clears the record under the lock and gives the
 * block back after leaving it. In counting mode device requests go to planned_allocations instead,
 * which tracked_memory_mb sums and clears per source file. Host registration has its own lock and
 * list and does not look at the counting mode.
 */
#include "gpu/tracked_memory.h"

#include <cstdlib>
#include <cstring>

#include "gpu/cached_allocator.h"
#include "gpu/cuda_checks.h"
#include "platform/device_api.h"

namespace {

// Room for two 64-bit words. Being 16, it keeps a 16-byte aligned block aligned after the shift.
// The host releases subtract the same constant to get back to the block's start.
constexpr uint64_t header_bytes = 16;

// Writes the header of a host block and returns the caller's address.
void* with_header(void* block, uint64_t index, uint64_t bytes) {
  uint64_t* header = static_cast<uint64_t*>(block);
  header[0] = index;
  header[1] = bytes;
  return static_cast<char*>(block) + header_bytes;
}

uint64_t bytes_of(uint64_t count, int32_t size) {
  return count * static_cast<uint64_t>(static_cast<int64_t>(size));
}

}  // namespace

void* tracked_cuda_malloc(uint64_t count, int32_t size, const char* file, int32_t line) {
  const uint64_t bytes = bytes_of(count, size);
  // Only size, file and line matter to the plan. The caller gets null and must not touch the
  // memory in this mode.
  if (gpu_memory_counting_mode) {
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    planned_allocations.push_back({nullptr, bytes, file, line});
    return nullptr;
  }
  void* address = nullptr;
  check_cuda(cudaMalloc(&address, bytes), file, line);
  // Raised only after the check, so an out-of-memory report does not include the request that
  // failed.
  gpu_allocated_bytes += bytes;
  std::lock_guard<std::mutex> guard(tracked_memory_lock);
  device_allocations.push_back({address, bytes, file, line});
  return address;
}

void tracked_cuda_free(void* address, const char* file, int32_t line) {
  if (gpu_memory_counting_mode) return;
  // A record of a block the device let go by other means (a reset) can
  // share its address with a later block: every live record of the
  // address is released, the block itself once.
  uint64_t size = 0;
  bool live = false;
  {
    // The record is cleared before cudaFree runs. In the other order the runtime could hand the
    // address to another thread, whose new record this loop would then clear as well.
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    for (TrackedAllocation& record : device_allocations) {
      if (record.pointer != address || record.size == 0) continue;
      // Each record added its own size to gpu_allocated_bytes, so the sizes are summed: two live
      // records of 100 and 200 bytes at one address take off 300, with a single cudaFree.
      size += record.size;
      record.size = 0;
      live = true;
    }
  }
  if (!live) return;
  check_cuda(cudaFree(address), file, line);
  gpu_allocated_bytes -= size;
}

void* tracked_cuda_malloc_host(uint64_t count, int32_t size, const char* file, int32_t line) {
  if (gpu_memory_counting_mode) return nullptr;
  const uint64_t bytes = bytes_of(count, size);
  void* block = nullptr;
  check_cuda(cudaMallocHost(&block, bytes + header_bytes), file, line);
  std::lock_guard<std::mutex> guard(tracked_memory_lock);
  // Append and index form one step under the lock; otherwise another thread's record could slip in
  // and size() - 1 would name the wrong one. The index stays valid because records are not
  // removed.
  pinned_allocations.push_back({block, bytes, file, line});
  return with_header(block, pinned_allocations.size() - 1, bytes);
}

void tracked_cuda_free_host(void* address, const char* file, int32_t line) {
  if (gpu_memory_counting_mode || address == nullptr) return;
  // Only the address is computed here and the header is not read, so a pointer that did not come
  // from tracked_cuda_malloc_host simply matches no record.
  void* block = static_cast<char*>(address) - header_bytes;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    for (TrackedAllocation& record : pinned_allocations)
      if (record.pointer == block && record.size != 0) {
        record.size = 0;
        found = true;
      }
  }
  if (found) check_cuda(cudaFreeHost(block), file, line);
}

void* tracked_host_malloc(uint64_t bytes, const char* file, int32_t line) {
  if (gpu_memory_counting_mode) return nullptr;
  // Without the test a huge request would wrap: UINT64_MAX - 8 plus 16 gives 7, and malloc would
  // return a tiny block for it.
  void* block = bytes <= UINT64_MAX - header_bytes ? std::malloc(bytes + header_bytes) : nullptr;
  // The system allocator's failure is the device side's out of memory.
  if (block == nullptr) {
    check_cuda(cudaErrorMemoryAllocation, file, line);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(tracked_memory_lock);
  host_allocations.push_back({block, bytes, file, line});
  return with_header(block, host_allocations.size() - 1, bytes);
}

// Does not test the counting mode, unlike the two device-side releases: the null handed out in
// that mode returns at once, and a block allocated earlier can still be released.
void tracked_host_free(void* address) {
  if (address == nullptr) return;
  void* block = static_cast<char*>(address) - header_bytes;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    for (TrackedAllocation& record : host_allocations)
      if (record.pointer == block && record.size != 0) {
        record.size = 0;
        found = true;
      }
  }
  if (found) std::free(block);
}

void tracked_cached_alloc(uint64_t count, CachedAllocator& allocator, const char* file, int32_t line) {
  const uint64_t bytes = cached_block_bytes(count);
  if (gpu_memory_counting_mode) {
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    planned_allocations.push_back({nullptr, bytes, file, line});
    return;
  }
  // Counted ahead of the attempt and taken back in the handler before the report. After success
  // the bytes stay counted although the block is deallocated below, since that only returns it to
  // the cache.
  gpu_allocated_bytes += bytes;
  char* block = nullptr;
  try {
    block = allocator.allocate(static_cast<std::ptrdiff_t>(bytes));
  } catch (const std::bad_alloc&) {
    gpu_allocated_bytes -= bytes;
    check_cuda(cudaErrorMemoryAllocation, file, line);
    return;
  }
  allocator.deallocate(block, bytes);
}

int64_t tracked_memory_mb(const char* file) {
  uint64_t sum = 0;
  std::lock_guard<std::mutex> guard(tracked_memory_lock);
  // Paths are compared as text because equal file names from different translation units need not
  // share an address. Setting the size to 0 makes a second call for the same file return 0.
  for (TrackedAllocation& record : planned_allocations)
    if (record.file != nullptr && file != nullptr && std::strcmp(record.file, file) == 0) {
      sum += record.size;
      record.size = 0;
    }
  constexpr uint64_t two_mb = 2097152;
  // The file's whole sum is rounded up, not each request: 2,097,153 bytes make two units, so 4,
  // and a sum of 0 gives 0.
  return static_cast<int64_t>(2 * ((sum + two_mb - 1) / two_mb));
}

void register_host_memory(void* address, uint64_t count, int32_t size, const char* file, int32_t line) {
  // Held across the runtime call, so that two threads cannot both miss the address in the list and
  // register it twice.
  std::lock_guard<std::mutex> guard(host_register_lock);
  for (const auto& [registered, bytes] : registered_host_blocks)
    if (registered == address) return;
  const uint64_t bytes = bytes_of(count, size);
  const cudaError_t code = cudaHostRegister(address, bytes, cudaHostRegisterPortable);
  if (code == cudaErrorHostMemoryAlreadyRegistered) {
    // Part of the range is page-locked already (a slice of an array whose
    // other part was registered under another address): the copies work
    // as they are.
    cudaGetLastError();
    // The address is not listed, so a later call with it asks the runtime again. Reading the last
    // error above clears it, which keeps it from surfacing at an unrelated check.
    return;
  }
  check_cuda(code, file, line);
  registered_host_blocks.emplace_back(address, bytes);
}
