// Resizing and appending segments, release of command data, compaction.
#include "database/segment_resize.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "database/array_bytes.h"
#include "database/array_growth.h"
#include "database/held_room.h"
#include "database/segment_batch.h"
#include "database/work_arrays.h"

namespace {

// Sets entries first..last of the kind's array to its cleared value. The
// integer and real arrays are zero past their written end already, so only
// the part up to that mark is cleared; the characters' cleared value is a
// blank, which fresh storage does not hold.
void clear_entries(int kind, int64_t first, int64_t last) {
  if (kind != db_kind_c) last = std::min(last, db_written_end[kind]);
  if (last < first) return;
  const int64_t width = db_entry_bytes(kind);
  char* start = array_bytes(kind) + first * width;
  const size_t count = static_cast<size_t>((last - first + 1) * width);
  if (kind != db_kind_c) {
    clear_to_zero(start, count);
    return;
  }
  populate(start, count);
  std::memset(start, ' ', count);
}

// The slot of name(index); an index past the name's slots stops the run.
int64_t find_slot(int kind, std::string_view name, int32_t index) {
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, kind_letter[kind]);
  const int64_t slot = first + std::max<int32_t>(index, 1) - 1;
  if (slot >= after) db_fatal("Error: exceeding pointer array size");
  return slot;
}

// Resizes the space of slot s by n entries; later segments move along.
void resize_slot(int kind, int64_t slot, int64_t n) {
  // Below a holding slot the held room takes the change.
  if (n != 0 && db_held_room[kind].lower_bound(slot) != db_held_room[kind].end()) {
    db_resize_slots(kind, {{slot, n}}, n < 0);
    return;
  }
  WorkArrayCounters& counters = db_counters[kind];
  SlotRange* table = db_pointer_table[kind];
  const int64_t after_space = table[slot + 1].start;

  db_alloc(counters.used + n, kind_letter[kind]);
  // Nothing moves for an empty change (releasing a command that stored
  // nothing, say): the later segments stay where they are.
  if (n == 0) return;

  const int64_t width = db_entry_bytes(kind);
  char* bytes = array_bytes(kind);
  if (counters.used >= after_space) {
    move_bytes(bytes + (after_space + n) * width, bytes + after_space * width,
               static_cast<size_t>((counters.used - after_space + 1) * width));
  }
  if (n > 0) clear_entries(kind, after_space, after_space + n - 1);
  if (n < 0) {
    discard_entries(kind, counters.used + n + 1, counters.used);
    if (db_written_end[kind] <= counters.used) db_written_end[kind] = counters.used + n;
  }

  for (int64_t k = slot + 1; k <= db_slots_used[kind]; ++k) {
    table[k].start += n;
    table[k].end += n;
  }
  db_refresh_pointers_from(kind, slot + 1);
  counters.used += n;
  db_written_end[kind] = std::max(db_written_end[kind], counters.used);
}

void resize(int kind, std::string_view name, int32_t index, int64_t count) {
  resize_slot(kind, find_slot(kind, name, index), count);
}

// Room added by an append that does not fit: the shortfall, and at least
// db_append_least entries or as much as the segment holds (up to 4 Mi entries), so
// that a segment filled by many appends moves the later segments a number of
// times that grows with the logarithm of its size, not with the size, while
// the spare room stays below 4 Mi entries per segment.
int64_t append_growth(const SlotRange& range, int64_t shortfall) {
  constexpr int64_t most_in_proportion = int64_t{1} << 22;
  const int64_t stored = range.end - range.start + 1;
  return std::max({shortfall, db_append_least, std::min(stored, most_in_proportion)});
}

// Appends count values after the stored data of slot s.
void append_to_slot(int kind, int64_t slot, const void* values, int32_t count) {
  SlotRange* table = db_pointer_table[kind];
  const int64_t shortfall =
      table[slot].end + count + 1 - (table[slot + 1].start - db_held_entries(kind, slot));
  if (shortfall > 0) resize_slot(kind, slot, append_growth(table[slot], shortfall));
  if (count > 0) {
    const int64_t width = db_entry_bytes(kind);
    std::memcpy(array_bytes(kind) + (table[slot].end + 1) * width, values,
                static_cast<size_t>(count * width));
  }
  table[slot].end += count;
}

// Appends count values after the stored data of name(index).
void reserve(int kind, std::string_view name, int32_t index, const void* values, int32_t count) {
  append_to_slot(kind, find_slot(kind, name, index), values, count);
}

}  // namespace

DbSlot db_slot(std::string_view name, int32_t index, std::string_view kind) {
  const int k = db_kind_index(kind);
  if (k < 0) return DbSlot{};
  return DbSlot{k, find_slot(k, name, index)};
}

void db_append(const DbSlot& slot, const void* values, int32_t count) {
  if (slot.kind < 0) return;
  db_slots_used[slot.kind] = db_end_marker_slot[slot.kind];
  append_to_slot(slot.kind, slot.slot, values, count);
}

int64_t db_stored(const DbSlot& slot) {
  if (slot.kind < 0) return 0;
  const SlotRange& range = db_pointer_table[slot.kind][slot.slot];
  return range.end - range.start + 1;
}

void db_expect(const DbSlot& slot, int64_t count) {
  if (slot.kind < 0 || count <= 0) return;
  const SlotRange* table = db_pointer_table[slot.kind];
  const int64_t shortfall = table[slot.slot].end + count + 1 -
                           (table[slot.slot + 1].start - db_held_entries(slot.kind, slot.slot));
  if (shortfall <= 0) return;
  db_slots_used[slot.kind] = db_end_marker_slot[slot.kind];
  resize_slot(slot.kind, slot.slot, shortfall);
}

void db_drop_stored(const DbSlot& slot, int64_t count) {
  if (slot.kind < 0 || count <= 0) return;
  SlotRange& range = db_pointer_table[slot.kind][slot.slot];
  const int64_t drop = std::min(count, range.end - range.start + 1);
  if (drop <= 0) return;
  clear_entries(slot.kind, range.end - drop + 1, range.end);
  range.end -= drop;
}

void db_resize(std::string_view name, int32_t index, int32_t count, std::string_view kind) {
  db_resize_by(name, index, count, kind);
}

void db_resize_by(std::string_view name, int32_t index, int64_t count, std::string_view kind) {
  const int k = db_kind_index(kind);
  if (k >= 0) resize(k, name, index, count);
}

void db_resize_ia(std::string_view name, int32_t index, int64_t count) { resize(db_kind_i, name, index, count); }
void db_resize_ra(std::string_view name, int32_t index, int64_t count) { resize(db_kind_r, name, index, count); }
void db_resize_sa(std::string_view name, int32_t index, int64_t count) { resize(db_kind_s, name, index, count); }
void db_resize_ca(std::string_view name, int32_t index, int64_t count) { resize(db_kind_c, name, index, count); }

void db_reserve(std::string_view name, int32_t index, const void* values, int32_t count,
                std::string_view kind) {
  const int k = db_kind_index(kind);
  if (k >= 0) reserve(k, name, index, values, count);
}

void db_reserve_ia(std::string_view name, int32_t index, const int32_t* values, int32_t count) {
  reserve(db_kind_i, name, index, values, count);
}
void db_reserve_ra(std::string_view name, int32_t index, const double* values, int32_t count) {
  reserve(db_kind_r, name, index, values, count);
}
void db_reserve_sa(std::string_view name, int32_t index, const float* values, int32_t count) {
  reserve(db_kind_s, name, index, values, count);
}
void db_reserve_ca(std::string_view name, int32_t index, const char* values, int32_t count) {
  reserve(db_kind_c, name, index, values, count);
}

namespace {

// The trims marked for the release as cuts. Above the last holding slot,
// with much above it, a trim is rounded down to whole large pages, so that
// the segments above move their pages rather than their contents.
void add_release_trims(int kind, std::map<int64_t, int64_t>& cuts) {
  const int64_t width = db_entry_bytes(kind);
  const int64_t page_entries = db_page_move_bytes / width;
  const SlotRange* table = db_pointer_table[kind];
  for (const auto& [slot, entries] : db_release_trims[kind]) {
    const bool held_above = db_held_room[kind].lower_bound(slot) != db_held_room[kind].end();
    const int64_t above = db_counters[kind].used - table[slot + 1].start + 1;
    const bool round = !held_above && above * width >= db_page_move_least;
    const int64_t cut = round ? entries - entries % page_entries : entries;
    if (cut > 0) cuts[slot] -= cut;
  }
  db_release_trims[kind].clear();
}

}  // namespace

void db_trim_at_release(std::string_view name, int kind, int64_t entries) {
  if (kind < 0 || kind > 3 || entries <= 0) return;
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, letters[kind]);
  db_release_trims[kind][first] += entries;
}

void db_release_command_data() {
  // Nodes, the element commands except the quadratic prisms (whose data
  // stays), time, shells, GPU, output, springback, initial state, initial
  // contact, and the collected state-deck (998) and deck (999) lines.
  static constexpr int32_t released[] = {1,  2,  3,  4,  5,  6,  7,  21,  26,
                                         30, 34, 36, 40, 50, 60, 71, 998, 999};
  // All codes of a kind leave in one step, so the large segments behind the
  // command records move once per kind rather than once per code.
  for (const int kind : {db_kind_i, db_kind_r, db_kind_c}) {
    static constexpr const char* record_names[4] = {"ip_ikey", "ip_rkey", "", "ip_ckey"};
    int64_t first = 0, after = 0;
    db_find_slots(record_names[kind], first, after, kind_letter[kind]);
    const SlotRange* table = db_pointer_table[kind];
    std::map<int64_t, int64_t> cuts;
    for (int32_t code : released) {
      const int64_t slot = first + code - 1;
      const int64_t space = table[slot + 1].start - table[slot].start;
      if (space != 0) cuts[slot] = -space;
    }
    // Room marked for the release, then the room held for the set-up, go in
    // the same step.
    add_release_trims(kind, cuts);
    db_give_back_held_room(kind, cuts);
    if (!cuts.empty()) db_resize_slots(kind, cuts, true);
    for (int32_t code : released) {
      SlotRange& slot = db_pointer_table[kind][first + code - 1];
      slot.end = slot.start - 1;
    }
  }
  for (int32_t code : released) command_count[code] = 0;
  std::map<int64_t, int64_t> held_singles;
  add_release_trims(db_kind_s, held_singles);
  db_give_back_held_room(db_kind_s, held_singles);
  if (!held_singles.empty()) db_resize_slots(db_kind_s, held_singles, true);
}

void db_shrink(std::string_view kind) {
  const int k = db_kind_index(kind);
  if (k < 0) return;
  if (db_counters[k].size != 0) db_counters[k].size = db_counters[k].used + 1;
}
