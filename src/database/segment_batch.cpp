#include "database/segment_batch.h"

#include <algorithm>
#include <sys/mman.h>

#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "database/array_bytes.h"
#include "database/array_growth.h"
#include "database/held_room.h"
#include "database/work_arrays.h"

namespace {

constexpr uintptr_t page_bytes = 4096;

// Moves count bytes at source down by distance bytes, a whole number of
// large pages, by handing the whole pages of the range to their new place
// (no copy, and pages never written stay unwritten); the partial pages at
// both ends are copied. Everything between the destination's start and the
// source's end may be overwritten; the vacated end reads as zero.
void move_pages_down(char* source, size_t count, size_t distance) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(source);
  const uintptr_t end = begin + count;
  const uintptr_t inner_begin = (begin + page_bytes - 1) & ~(page_bytes - 1);
  const uintptr_t inner_end = end & ~(page_bytes - 1);
  // The head first: it lies where the first pages land.
  std::memmove(source - distance, source, inner_begin - begin);
  // Pieces no longer than the distance, lowest first, so that no piece
  // lands on pages not yet moved.
  for (uintptr_t at = inner_begin; at < inner_end; at += distance) {
    const size_t piece = std::min<size_t>(distance, inner_end - at);
    void* moved = ::mremap(reinterpret_cast<void*>(at), piece, piece, MREMAP_MAYMOVE | MREMAP_FIXED,
                           reinterpret_cast<void*>(at - distance));
    if (moved == MAP_FAILED) db_fatal("Error: the model database could not move its pages");
  }
  // The pages the last pieces left are mapped afresh (zero), then the tail
  // follows the moved pages.
  const uintptr_t hole = std::max(inner_begin, inner_end >= distance ? inner_end - distance : 0);
  if (inner_end > hole) {
    void* fresh = ::mmap(reinterpret_cast<void*>(hole), inner_end - hole, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (fresh == MAP_FAILED) db_fatal("Error: the model database could not move its pages");
    ::madvise(fresh, inner_end - hole, MADV_HUGEPAGE);
  }
  std::memmove(reinterpret_cast<char*>(inner_end - distance), reinterpret_cast<char*>(inner_end),
               end - inner_end);
}

// held: per holding slot whose held room stays (part of it) after the step,
// the entries it held before; the range of segments that ends at such a slot
// ends at its last segment entry, as the held room reads 0 wherever it lies.
void move_slots(int kind, const std::map<int64_t, int64_t>& by_slot, bool give_back_tail,
                const std::map<int64_t, int64_t>& held) {
  WorkArrayCounters& counters = db_counters[kind];
  SlotRange* table = db_pointer_table[kind];
  int64_t total = 0, added = 0;
  for (const auto& [slot, n] : by_slot) {
    total += n;
    added += std::max<int64_t>(n, 0);
  }
  if (added == 0 && total == 0) return;
  const int64_t old_used = counters.used;
  const int64_t old_written = db_written_end[kind];
  db_alloc(old_used + added, kind_letter[kind]);
  const int64_t width = db_entry_bytes(kind);
  char* bytes = array_bytes(kind);

  // The data after the space of changed slot k, up to the space of the next
  // changed slot, moves by the changes of slots 1..k.
  struct Range {
    int64_t first, last, shift;
  };
  std::vector<Range> ranges, vacated;
  int64_t shift = 0;
  for (auto it = by_slot.begin(); it != by_slot.end(); ++it) {
    shift += it->second;
    const int64_t first = table[it->first + 1].start;
    const auto next = std::next(it);
    // The entries a cut removes from the end of the next slot stay behind.
    int64_t last = next == by_slot.end()
                       ? old_used
                       : table[next->first + 1].start - 1 - std::max<int64_t>(-next->second, 0);
    std::map<int64_t, int64_t>::const_iterator holder;
    // Only while the segments above the holding slot stay in place: else the
    // held room must move along to fill the space they leave.
    if (next != by_slot.end() && shift + next->second == 0 &&
        (holder = held.find(next->first)) != held.end()) {
      last = table[next->first + 1].start - 1 - holder->second;
      // Moving down leaves the end of what moved behind: it joins the held
      // room (or the slot's own new entries) and must read 0.
      if (last >= first && shift < 0) vacated.push_back({last + shift + 1, last, 0});
    }
    if (last >= first && shift != 0) ranges.push_back({first, last, shift});
  }
  // Ranges moving down go first, lowest first; then those moving up,
  // highest first: no range is overwritten before it has moved.
  auto move = [&](const Range& r) {
    const int64_t distance = -r.shift * width;
    if (r.shift < 0 && distance % db_page_move_bytes == 0 &&
        (r.last - r.first + 1) * width >= db_page_move_least) {
      move_pages_down(bytes + r.first * width, static_cast<size_t>((r.last - r.first + 1) * width),
                      static_cast<size_t>(distance));
      return;
    }
    move_bytes(bytes + (r.first + r.shift) * width, bytes + r.first * width,
               static_cast<size_t>((r.last - r.first + 1) * width));
  };
  for (const Range& r : ranges) {
    if (r.shift < 0) move(r);
  }
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    if (r->shift > 0) move(*r);
  }
  for (const Range& r : vacated) {
    std::memset(bytes + r.first * width, kind == db_kind_c ? ' ' : 0,
                static_cast<size_t>((r.last - r.first + 1) * width));
  }
  // The new room of each grown slot: only what lies within the old written
  // end can hold stale values; beyond it the array is still zero.
  shift = 0;
  for (const auto& [slot, n] : by_slot) {
    const int64_t first = table[slot + 1].start + shift + std::min<int64_t>(n, 0);
    shift += n;
    if (n <= 0) continue;
    const int64_t last = first + n - 1;
    if (kind == db_kind_c) {
      std::memset(bytes + first * width, ' ', static_cast<size_t>(n * width));
    } else if (first <= old_written) {
      const int64_t clear_last = std::min(last, old_written);
      clear_to_zero(bytes + first * width, static_cast<size_t>((clear_last - first + 1) * width));
    }
  }
  // Slot starts move by the changes of the slots below them (those up to the
  // lowest changed slot stay).
  shift = 0;
  auto next = by_slot.begin();
  const int64_t lowest = by_slot.begin()->first;
  for (int64_t k = lowest; k <= db_end_marker_slot[kind]; ++k) {
    table[k].start += shift;
    table[k].end += shift;
    if (next != by_slot.end() && next->first == k) {
      shift += next->second;
      ++next;
    }
  }
  counters.used += total;
  if (total < 0) {
    // The vacated tail reads as cleared room again. Its pages stay mapped
    // unless asked otherwise: a set-up stage that cuts a segment usually
    // grows the array again soon after, and pages given back would be
    // mapped and cleared once more.
    if (give_back_tail) {
      discard_entries(kind, counters.used + 1, old_used);
    } else {
      std::memset(bytes + (counters.used + 1) * width, kind == db_kind_c ? ' ' : 0,
                  static_cast<size_t>(-total * width));
    }
    if (db_written_end[kind] <= old_used) db_written_end[kind] = counters.used;
  }
  db_written_end[kind] = std::max(db_written_end[kind], counters.used);
  db_refresh_pointers_from(kind, lowest + 1);
}

}  // namespace

void db_resize_slots(int kind, const std::map<int64_t, int64_t>& by_slot, bool give_back_tail) {
  std::map<int64_t, int64_t> changes = by_slot;
  std::vector<std::pair<int64_t, int64_t>> cleared;
  std::map<int64_t, int64_t> held = db_held_room[kind];
  db_absorb_in_held_room(kind, changes, cleared);
  // A held room used up moves along with the segments, as room does.
  for (auto it = held.begin(); it != held.end();) {
    it = db_held_entries(kind, it->first) > 0 ? std::next(it) : held.erase(it);
  }
  move_slots(kind, changes, give_back_tail, held);
  // Entries that a holding slot's own cut gave to its held room: the held
  // room reads as cleared.
  const int64_t width = db_entry_bytes(kind);
  for (const auto& [slot, entries] : cleared) {
    const int64_t first = db_pointer_table[kind][slot + 1].start - db_held_entries(kind, slot);
    const int64_t last = kind == db_kind_c ? first + entries - 1
                                           : std::min(first + entries - 1, db_written_end[kind]);
    if (last >= first) {
      std::memset(array_bytes(kind) + first * width, kind == db_kind_c ? ' ' : 0,
                  static_cast<size_t>((last - first + 1) * width));
    }
  }
}

void db_grow_segments(std::span<const SegmentGrowth> growths) {
  std::map<int64_t, int64_t> by_slot[4];
  for (const SegmentGrowth& g : growths) {
    const int kind = db_kind_index(g.kind);
    if (kind < 0 || g.count == 0) continue;
    int64_t first = 0, after = 0;
    db_find_slots(g.name, first, after, g.kind);
    by_slot[kind][first] += g.count;
  }
  for (int kind = 0; kind < 4; ++kind) {
    if (!by_slot[kind].empty()) db_resize_slots(kind, by_slot[kind]);
  }
}
