#include "gpu/cached_allocator.h"

#include <new>

#include "gpu/cuda_checks.h"
#include "platform/device_api.h"

CachedAllocator::~CachedAllocator() { free_all(); }

char* CachedAllocator::allocate(std::ptrdiff_t bytes) {
  auto free_block = free_blocks_.lower_bound(static_cast<int64_t>(bytes));
  if (free_block != free_blocks_.end()) {
    char* block = free_block->second;
    blocks_in_use_.emplace(block, free_block->first);
    free_blocks_.erase(free_block);
    return block;
  }
  void* block = nullptr;
  if (cudaMalloc(&block, static_cast<size_t>(bytes)) != cudaSuccess) {
    cudaGetLastError();  // reported as the exception, not as a pending error
    throw std::bad_alloc();
  }
  blocks_in_use_.emplace(static_cast<char*>(block), static_cast<int64_t>(bytes));
  return static_cast<char*>(block);
}

void CachedAllocator::deallocate(char* address, size_t) {
  auto in_use = blocks_in_use_.find(address);
  if (in_use == blocks_in_use_.end()) return;
  free_blocks_.emplace(in_use->second, address);
  blocks_in_use_.erase(in_use);
}

void CachedAllocator::free_all() {
  // Emptied as they go: a second call (the component's release, then its
  // destructor) must not free a block twice.
  for (const auto& [bytes, block] : free_blocks_) check_cuda(cudaFree(block), __FILE__, __LINE__);
  free_blocks_.clear();
  for (const auto& [block, bytes] : blocks_in_use_) check_cuda(cudaFree(block), __FILE__, __LINE__);
  blocks_in_use_.clear();
}
