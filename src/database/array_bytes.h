// Byte access to the four work arrays for the routines that move and grow
// segments.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "database/array_growth.h"
#include "database/work_arrays.h"

inline const char* const kind_letter[4] = {"i", "r", "s", "c"};

inline char* array_bytes(int kind) {
  switch (kind) {
    case db_kind_i: return reinterpret_cast<char*>(static_cast<int32_t*>(ia));
    case db_kind_r: return reinterpret_cast<char*>(static_cast<double*>(ra));
    case db_kind_s: return reinterpret_cast<char*>(static_cast<float*>(sa));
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

// Sets count bytes to zero without mapping the pages that are not mapped
// yet: a page of the arrays that was never written, or was given back, reads
// as zero already, and writing zeros into it would only have the system map
// and clear it (room cleared for a segment that is filled much later, or
// never). Those pages are dropped once more (MADV_DONTNEED, which also drops
// a copy in swap, so that they read as zero in any case); mapped pages are
// cleared in place. Small ranges are simply cleared.
inline void clear_to_zero(char* bytes, size_t count) {
  constexpr size_t large = size_t{1} << 20;
  constexpr uintptr_t page = 4096;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes);
  const uintptr_t end = begin + count;
  const uintptr_t page_begin = (begin + page - 1) & ~(page - 1);
  const uintptr_t page_end = end & ~(page - 1);
  const size_t pages = page_end > page_begin ? (page_end - page_begin) / page : 0;
  std::vector<unsigned char> mapped(pages);
  if (count < large || pages == 0 ||
      ::mincore(reinterpret_cast<void*>(page_begin), pages * page, mapped.data()) != 0) {
    std::memset(bytes, 0, count);
    return;
  }
  std::memset(bytes, 0, page_begin - begin);
  std::memset(reinterpret_cast<char*>(page_end), 0, end - page_end);
  // Runs of pages of one state: mapped ones cleared, the others dropped.
  for (size_t k = 0; k < pages;) {
    const bool in_memory = (mapped[k] & 1) != 0;
    size_t run = k + 1;
    while (run < pages && ((mapped[run] & 1) != 0) == in_memory) ++run;
    char* at = reinterpret_cast<char*>(page_begin + k * page);
    const size_t run_bytes = (run - k) * page;
    if (in_memory || ::madvise(at, run_bytes, MADV_DONTNEED) != 0) std::memset(at, 0, run_bytes);
    k = run;
  }
}

// For each page of the range of pages starting at first_page, whether it
// certainly reads as zero: neither mapped nor in swap (a private anonymous
// page the process never wrote, or one given back). All false when the
// system does not tell.
inline std::vector<bool> unwritten_pages(uintptr_t first_page, size_t pages) {
  std::vector<bool> unwritten(pages, false);
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unwritten;
  std::vector<uint64_t> entries(pages);
  char* into = reinterpret_cast<char*>(entries.data());
  size_t left = pages * sizeof(uint64_t);
  off_t at = static_cast<off_t>(first_page / 4096 * sizeof(uint64_t));
  while (left > 0) {
    const ssize_t n = ::pread(fd, into, left, at);
    if (n <= 0) break;
    into += n;
    at += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  if (left != 0) return unwritten;
  // Bit 63: in memory; bit 62: in swap.
  for (size_t k = 0; k < pages; ++k) unwritten[k] = (entries[k] >> 62) == 0;
  return unwritten;
}

// Which pages of a range were never written (unwritten_pages), taken once and
// asked for any byte range inside it: a range of bytes that lies wholly in
// such pages certainly reads as zero. Nothing counts as unwritten when the
// system does not tell, so a caller falls back to reading the values.
class UnwrittenPages {
 public:
  UnwrittenPages(const void* bytes, size_t count)
      : first_(reinterpret_cast<uintptr_t>(bytes) & ~(page - 1)) {
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + count + page - 1) & ~(page - 1);
    if (end > first_) unwritten_ = unwritten_pages(first_, (end - first_) / page);
  }
  // Whether count bytes from bytes (inside the range asked at construction)
  // lie in unwritten pages only.
  bool reads_as_zero(const void* bytes, size_t count) const {
    if (count == 0) return true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    if (at < first_) return false;
    const size_t from = (at - first_) / page, to = (at + count - 1 - first_) / page;
    if (to >= unwritten_.size()) return false;
    for (size_t k = from; k <= to; ++k)
      if (!unwritten_[k]) return false;
    return true;
  }
  // Whether count doubles from values hold +0.0 bit for bit. Only the values
  // in written pages are read: those in never-written pages are zero, and
  // reading them would map their pages. (Were a range that straddles a
  // written page read whole, the next page would be mapped, and a later
  // snapshot would find it written and read on into the page after it.)
  bool holds_zero_bits(const double* values, size_t count) const {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(values);
    const uintptr_t end = begin + count * sizeof(double);
    for (uintptr_t at = begin; at < end;) {
      const uintptr_t page_end = std::min(end, (at & ~(page - 1)) + page);
      const size_t k = (at - first_) / page;
      if (at < first_ || k >= unwritten_.size() || !unwritten_[k]) {
        for (uintptr_t v = at; v < page_end; v += sizeof(double)) {
          uint64_t bits;
          std::memcpy(&bits, reinterpret_cast<const void*>(v), sizeof bits);
          if (bits != 0) return false;
        }
      }
      at = page_end;
    }
    return true;
  }

 private:
  static constexpr uintptr_t page = 4096;
  uintptr_t first_;
  std::vector<bool> unwritten_;
};

// memmove for the integer, real and single arrays, without reading the
// source pages that were never written: their part of the destination is
// cleared (clear_to_zero) instead, so that moving room nobody has filled yet
// maps no pages. The source is taken in runs of pages of one kind, in the
// order that never overwrites a run not yet moved.
inline void move_bytes(char* target, const char* source, size_t count) {
  constexpr size_t large = size_t{1} << 20;
  constexpr uintptr_t page = 4096;
  if (count < large || target == source) {
    std::memmove(target, source, count);
    return;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(source), end = begin + count;
  const uintptr_t first_page = begin & ~(page - 1);
  const size_t pages = (end - first_page + page - 1) / page;
  const std::vector<bool> unwritten = unwritten_pages(first_page, pages);
  struct Run {
    size_t from, to;  // byte offsets in the range
    bool unwritten;
  };
  std::vector<Run> runs;
  for (size_t k = 0; k < pages;) {
    size_t j = k + 1;
    while (j < pages && unwritten[j] == unwritten[k]) ++j;
    runs.push_back({std::max<uintptr_t>(begin, first_page + k * page) - begin,
                    std::min<uintptr_t>(end, first_page + j * page) - begin, unwritten[k]});
    k = j;
  }
  auto move = [&](const Run& r) {
    const size_t n = r.to - r.from;
    if (r.unwritten) {
      clear_to_zero(target + r.from, n);
    } else {
      populate(target + r.from, n);
      std::memmove(target + r.from, source + r.from, n);
    }
  };
  if (target < source) {
    for (const Run& r : runs) move(r);
  } else {
    for (auto r = runs.rbegin(); r != runs.rend(); ++r) move(*r);
  }
}

// Clears entries first..last, which no segment holds any longer after a
// removal. The whole pages among them go back to the system, which hands
// them out zero-filled again (a released deck gives its memory back); the
// entries on partial pages at either end are cleared. Room handed out later
// is cleared when it is inserted, so the characters given back as zero bytes
// are never seen.
inline void discard_entries(int kind, int64_t first, int64_t last) {
  if (last < first) return;
  constexpr uintptr_t page = 4096;
  const int64_t width = db_entry_bytes(kind);
  char* begin = array_bytes(kind) + first * width;
  char* end = array_bytes(kind) + (last + 1) * width;
  char* page_begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1));
  char* page_end = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end) & ~(page - 1));
  const int cleared = kind == db_kind_c ? ' ' : 0;
  if (page_end - page_begin < static_cast<std::ptrdiff_t>(16 * page) ||
      ::madvise(page_begin, static_cast<size_t>(page_end - page_begin), MADV_DONTNEED) != 0) {
    std::memset(begin, cleared, static_cast<size_t>(end - begin));
    return;
  }
  std::memset(begin, cleared, static_cast<size_t>(page_begin - begin));
  std::memset(page_end, cleared, static_cast<size_t>(end - page_end));
}
