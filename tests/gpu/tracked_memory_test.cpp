// Tracked device, pinned and host memory: planning by source file, the
// working block of a cache, releases of unknown or released addresses, host
// registration once, the header of host blocks, and a host allocation that
// fails.
#include "gpu/tracked_memory.h"

#include "gpu/cached_allocator.h"
#include "gpu/gpu_test_support.h"

namespace {

using namespace gpu_test;

// Exercises the tracked allocation functions, whose records live in lists shared by the whole
// process, and the CachedAllocator. In counting mode the functions only note planned sizes and
// return null; otherwise they allocate, add a record and raise a byte count, and a release sets
// the record's size to zero without removing it. Because lists and counts are shared, the tests
// compare with a value read at their start or look at the newest records.
class TrackedMemory : public GpuTest {};
class TrackedMemoryDeathTest : public GpuTest {};

TEST_F(TrackedMemory, CountingModePlansMegabytesPerFileRoundedToTwo) {
  struct Case {
    uint64_t count;
    int32_t size;
    int64_t megabytes;
    const char* why;
  };
  const Case cases[] = {
      {10, 8, 2, "80 bytes plan one 2 MB step"},
      {2097152, 1, 2, "exactly 2 MiB"},
      {2097153, 1, 4, "one byte more"},
      {0, 8, 0, "nothing planned"},
  };
  gpu_memory_counting_mode = true;
  // The bytes are rounded up to steps of 2 MiB: 80 bytes give 2, 2097152 still give 2, and 2097153
  // give 4. Reading a file's total clears it, which lets the rows use the same file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(tracked_cuda_malloc(c.count, c.size, "planned_file.cpp", 1), nullptr);
    EXPECT_EQ(tracked_memory_mb("planned_file.cpp"), c.megabytes);
    EXPECT_EQ(tracked_memory_mb("planned_file.cpp"), 0) << "a second call finds the sizes cleared";
  }
  // Files are told apart by their text, not their address.
  const std::string name = "element_processing.cpp";
  tracked_cuda_malloc(1, 8, "element_processing.cpp", 2);
  tracked_cuda_malloc(1, 8, "other.cpp", 3);
  // name holds a copy of the text at another address than the literal used for planning, so a
  // comparison of pointers would find nothing.
  EXPECT_EQ(tracked_memory_mb(name.c_str()), 2);
  EXPECT_EQ(tracked_memory_mb("other.cpp"), 2);
  CachedAllocator cache;
  tracked_cached_alloc(1000, cache, "cache_file.cpp", 4);
  EXPECT_EQ(planned_allocations.back().size, 74144u);
  EXPECT_EQ(cache.free_block_count(), 0u) << "planning allocates nothing";
  EXPECT_EQ(tracked_cuda_malloc_host(10, 8, "x.cpp", 5), nullptr);
  EXPECT_EQ(tracked_host_malloc(80, "x.cpp", 6), nullptr);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 0u);
}

TEST_F(TrackedMemory, ADeviceBlockReleasedTwiceIsReleasedOnce) {
  const uint64_t before = gpu_allocated_bytes;
  void* block = tracked_cuda_malloc(100, 8, "a.cpp", 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(gpu_allocated_bytes, before + 800);
  // This release lowers the count by 100 * 8 = 800. The three that follow, of a released, a null
  // and an unknown address, must change nothing.
  tracked_cuda_free(block, "a.cpp", 2);
  tracked_cuda_free(block, "a.cpp", 3);
  tracked_cuda_free(nullptr, "a.cpp", 4);
  int foreign = 0;
  tracked_cuda_free(&foreign, "a.cpp", 5);
  EXPECT_EQ(gpu_allocated_bytes, before);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 0u);
  EXPECT_EQ(device_allocations.back().size, 0u) << "the record stays, released";
}

// A stale record (its block let go by a device reset) that shares its
// address with a live block: the release frees the block once, and the
// count drops by both records.
TEST_F(TrackedMemory, TwoLiveRecordsOfOneAddressFreeTheBlockOnce) {
  const uint64_t before = gpu_allocated_bytes;
  void* block = tracked_cuda_malloc(100, 8, "a.cpp", 1);
  ASSERT_NE(block, nullptr);
  {
    // The list is shared between threads, so a direct change takes the same lock that guards it.
    std::lock_guard<std::mutex> guard(tracked_memory_lock);
    device_allocations.push_back({block, 16, "stale.cpp", 7});
  }
  // Raised by hand to match the added record. The count is now 816 above before, and the single
  // release has to take off 800 and 16.
  gpu_allocated_bytes += 16;
  tracked_cuda_free(block, "a.cpp", 2);
  EXPECT_EQ(gpu_allocated_bytes, before);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 0u);
  EXPECT_EQ(device_allocations.back().size, 0u);
  EXPECT_EQ(device_allocations[device_allocations.size() - 2].size, 0u);
}

TEST_F(TrackedMemory, HostBlocksCarryTheirRecordIndexAndSize) {
  for (bool pinned : {false, true}) {
    SCOPED_TRACE(pinned);
    void* memory = pinned ? tracked_cuda_malloc_host(5, 8, "b.cpp", 1) : tracked_host_malloc(40, "b.cpp", 1);
    ASSERT_NE(memory, nullptr);
    const auto& list = pinned ? pinned_allocations : host_allocations;
    // Two 64-bit words lie directly in front of the returned address: the index of the record and
    // the size in bytes. The record itself points at this header, the true start of the block.
    const uint64_t* header = static_cast<const uint64_t*>(memory) - 2;
    EXPECT_EQ(header[0], list.size() - 1);
    EXPECT_EQ(header[1], 40u);
    EXPECT_EQ(list.back().pointer, static_cast<const void*>(header));
    pinned ? tracked_cuda_free_host(memory, "b.cpp", 2) : tracked_host_free(memory);
    EXPECT_EQ(list.back().size, 0u);
  }
}

TEST_F(TrackedMemory, HostMemoryIsRegisteredOncePerAddress) {
  std::vector<double> host(100);
  const size_t before = registered_host_blocks.size();
  register_host_memory(host.data(), 100, 8, "c.cpp", 1);
  // A second registration with the runtime would fail (and stop the run).
  register_host_memory(host.data(), 50, 8, "c.cpp", 2);
  EXPECT_EQ(registered_host_blocks.size(), before + 1);
  // Unregistered while the vector still owns the memory. Cutting the list back also drops the
  // entry, so a later block at the same address does not pass for registered.
  cudaHostUnregister(host.data());
  registered_host_blocks.resize(before);
}

TEST_F(TrackedMemoryDeathTest, AHostAllocationThatFailsStopsAsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stops at an impossible size itself";
#endif
  // A request of 2^62 bytes is beyond what the host can supply, so the allocation fails at once
  // without using up memory.
  EXPECT_EXIT(
      {
        use_fake_services();
        tracked_host_malloc(uint64_t{1} << 62, "d.cpp", 77);
      },
      testing::ExitedWithCode(1), "^ Error: Out of GPU memory$");
  EXPECT_NE(log().find("File [d.cpp], line 77."), std::string::npos);
}

TEST_F(TrackedMemory, TheCacheServesTheSmallestFreeBlockThatIsLargeEnough) {
  CachedAllocator cache;
  char* small = cache.allocate(100);
  char* large = cache.allocate(300);
  cache.deallocate(small, 100);
  cache.deallocate(large, 300);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 400u);
  // The 100-byte block is too small for 200 bytes, so the larger one is handed out whole and the
  // device total stays at 400.
  EXPECT_EQ(cache.allocate(200), large) << "the 300-byte block";
  // Only the 100-byte block is free now, so 400 bytes need new device memory: 400 + 400 = 800.
  char* fresh = cache.allocate(400);
  EXPECT_NE(fresh, small);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 800u) << "a new device block for 400 bytes";
  int foreign = 0;
  cache.deallocate(reinterpret_cast<char*>(&foreign), 4);
  // small has been free since its first release, so neither call may list it again. The free count
  // stays at 1 while large and fresh are in use.
  cache.deallocate(small, 100);
  cache.deallocate(small, 100);
  EXPECT_EQ(cache.free_block_count(), 1u) << "an address not in use is ignored";
  // Also frees the two blocks still in use, which is why the total drops to zero; large and fresh
  // must not be used afterwards.
  cache.free_all();
  EXPECT_EQ(device_emulation::allocated_bytes(0), 0u);
  cache.free_all();  // and again by the destructor: nothing is freed twice
}

}  // namespace
