#include "database/segment_batch.h"

#include <algorithm>
#include <sys/mman.h>

#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "database/array_bytes.h"
#include "database/array_growth.h"
#include "database/work_arrays.h"

void db_resize_slots(int kind, const std::map<int64_t, int64_t>& by_slot, bool give_back_tail) {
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
  std::vector<Range> ranges;
  int64_t shift = 0;
  for (auto it = by_slot.begin(); it != by_slot.end(); ++it) {
    shift += it->second;
    const int64_t first = table[it->first + 1].start;
    const auto next = std::next(it);
    // The entries a cut removes from the end of the next slot stay behind.
    const int64_t last = next == by_slot.end()
                             ? old_used
                             : table[next->first + 1].start - 1 - std::max<int64_t>(-next->second, 0);
    if (last >= first && shift != 0) ranges.push_back({first, last, shift});
  }
  // Ranges moving down go first, lowest first; then those moving up,
  // highest first: no range is overwritten before it has moved.
  auto move = [&](const Range& r) {
    // The destination's pages in one request rather than a fault per page.
    populate(bytes + (r.first + r.shift) * width, static_cast<size_t>((r.last - r.first + 1) * width));
    std::memmove(bytes + (r.first + r.shift) * width, bytes + r.first * width,
                 static_cast<size_t>((r.last - r.first + 1) * width));
  };
  for (const Range& r : ranges) {
    if (r.shift < 0) move(r);
  }
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    if (r->shift > 0) move(*r);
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
      std::memset(bytes + first * width, 0, static_cast<size_t>((clear_last - first + 1) * width));
    }
  }
  // Slot starts move by the changes of the slots below them.
  shift = 0;
  auto next = by_slot.begin();
  for (int64_t k = 1; k <= db_end_marker_slot[kind]; ++k) {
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
  db_refresh_pointers(kind_letter[kind]);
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
