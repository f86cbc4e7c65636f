// A cache of device blocks for the temporaries of reductions and sorts
// (Thrust), one or more per component. A request takes the smallest free
// block that is large enough, else a new device block of exactly the size
// asked; a released block goes back to the cache, not to the device. Blocks
// go back to the device only through free_all (and the destructor).
//
// It serves as Thrust's temporary allocator in both builds
// (gpu/thrust_policy.h). A block that the device cannot give raises
// std::bad_alloc, which the worker running the job reports as out of
// memory. Used by the jobs of one component, on one worker: no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class CachedAllocator {
 public:
  using value_type = char;

  CachedAllocator() = default;
  ~CachedAllocator();
  CachedAllocator(const CachedAllocator&) = delete;
  CachedAllocator& operator=(const CachedAllocator&) = delete;

  char* allocate(std::ptrdiff_t bytes);
  // Returns the block to the cache; an address not in use is ignored.
  void deallocate(char* address, size_t bytes);
  // Returns every block to the device and forgets them.
  void free_all();

  size_t free_block_count() const { return free_blocks_.size(); }
  size_t blocks_in_use() const { return blocks_in_use_.size(); }

 private:
  std::multimap<int64_t, char*> free_blocks_;  // by size
  std::map<char*, int64_t> blocks_in_use_;     // by address
};
