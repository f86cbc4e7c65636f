// Byte access to the four work arrays for the routines that move and grow
// segments.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "database/work_arrays.h"

inline const char* const kind_letter[4] = {"i", "r", "s", "c"};

inline char* array_bytes(int kind) {
  switch (kind) {
    case db_kind_i: return reinterpret_cast<char*>(ia);
    case db_kind_r: return reinterpret_cast<char*>(ra);
    case db_kind_s: return reinterpret_cast<char*>(sa);
    default: return ca;
  }
}

// Makes the pages of a large range present in one request before it is
// written, rather than one page fault per page. Only a hint.
inline void populate(char* bytes, size_t count) {
  constexpr size_t large = size_t{1} << 20;
  constexpr uintptr_t page = 4096;
  if (count < large) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(bytes) & ~(page - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(bytes) + count + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}
