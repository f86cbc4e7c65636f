#include "database/segment_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "database/array_bytes.h"
#include "database/held_room.h"
#include "database/integration_point_state.h"
#include "database/segment_resize.h"

namespace {

// The contents are split into blocks of this many bytes, each kept or known
// to hold the cleared value only; runs of blocks of one kind are merged.
constexpr int64_t block_bytes = 4096;

std::vector<DbImage::Run> runs_of(int kind) {
  std::vector<DbImage::Run> runs;
  const int64_t width = db_entry_bytes(kind);
  const int64_t total = db_counters[kind].used * width;
  const char* base = array_bytes(kind) + width;  // entry 1
  const char cleared = kind == db_kind_c ? ' ' : 0;
  for (int64_t at = 0; at < total; at += block_bytes) {
    const int64_t n = std::min(block_bytes, total - at);
    const bool all_cleared = std::all_of(base + at, base + at + n, [&](char b) { return b == cleared; });
    if (runs.empty() || runs.back().cleared != all_cleared) runs.push_back({at, 0, all_cleared, {}});
    DbImage::Run& run = runs.back();
    run.bytes += n;
    if (!all_cleared) run.kept.insert(run.kept.end(), base + at, base + at + n);
  }
  return runs;
}

// Puts a run of zero bytes back. A page not in memory reads as zero
// already; the pages in memory are given back (the next touch maps a zero
// page), so that only the pages a deck reached cost anything: clearing the
// megabytes of tables that a deck mostly never reaches would cost more than
// reading the deck. One request covers all of them, from the first to the
// last (the pages between that are not in memory lose nothing): each
// request flushes the address translations of every processor the process
// ran on. The partial pages at both ends are cleared.
void clear_zero_run(char* begin, size_t bytes) {
  constexpr uintptr_t page = 4096;
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t end = first + bytes;
  const uintptr_t page_first = (first + page - 1) & ~(page - 1);
  const uintptr_t page_end = end & ~(page - 1);
  if (page_end <= page_first) {
    std::memset(begin, 0, bytes);
    return;
  }
  std::memset(begin, 0, page_first - first);
  std::memset(reinterpret_cast<char*>(page_end), 0, end - page_end);
  // The first and the last page in memory, in chunks of a fixed count (no
  // allocation).
  constexpr size_t chunk_pages = 1024;
  unsigned char in_memory[chunk_pages];
  uintptr_t drop_first = 0, drop_end = 0;
  for (uintptr_t chunk = page_first; chunk < page_end; chunk += chunk_pages * page) {
    const size_t pages = std::min<size_t>(chunk_pages, (page_end - chunk) / page);
    if (::mincore(reinterpret_cast<void*>(chunk), pages * page, in_memory) != 0) {
      // Not known: taken as in memory.
      std::memset(in_memory, 1, pages);
    }
    for (size_t k = 0; k < pages; ++k) {
      if ((in_memory[k] & 1) == 0) continue;
      if (drop_end == 0) drop_first = chunk + k * page;
      drop_end = chunk + (k + 1) * page;
    }
  }
  if (drop_end == 0) return;
  char* at = reinterpret_cast<char*>(drop_first);
  if (::madvise(at, drop_end - drop_first, MADV_DONTNEED) != 0) std::memset(at, 0, drop_end - drop_first);
}

}  // namespace

DbImage db_take_image() {
  DbImage image;
  for (int kind = 0; kind < 4; ++kind) {
    if (!db_release_trims[kind].empty()) db_fatal("Error: no database image can be taken during the set-up");
    image.counters[kind] = db_counters[kind];
    image.slots_used[kind] = db_slots_used[kind];
    const SlotRange* table = db_pointer_table[kind];
    image.table[kind].assign(table, table + db_end_marker_slot[kind] + 2);
    image.held[kind] = db_held_room[kind];
    image.runs[kind] = runs_of(kind);
  }
  image.identity_point_matrices_pending = identity_point_matrices_pending;
  image.reference_f_pending = reference_f_pending;
  image.taken = true;
  return image;
}

void db_restore_image(const DbImage& image) {
  if (!image.taken) db_fatal("Error: no database image has been taken");
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  for (int kind = 0; kind < 4; ++kind) {
    const int64_t used = image.counters[kind].used;
    db_alloc(used, letters[kind]);
    db_counters[kind].used = used;
    db_slots_used[kind] = image.slots_used[kind];
    // Every slot up to the end marker; the slots past it are never changed.
    SlotRange* table = db_pointer_table[kind];
    std::copy(image.table[kind].begin(), image.table[kind].end(), table);
    db_held_room[kind] = image.held[kind];
    db_held_room_any[kind] = !db_held_room[kind].empty();
    db_release_trims[kind].clear();
    const int64_t width = db_entry_bytes(kind);
    char* base = array_bytes(kind) + width;
    const char cleared = kind == db_kind_c ? ' ' : 0;
    for (const DbImage::Run& run : image.runs[kind]) {
      if (run.cleared && cleared == 0) {
        clear_zero_run(base + run.first, static_cast<size_t>(run.bytes));
      } else if (run.cleared) {
        std::memset(base + run.first, cleared, static_cast<size_t>(run.bytes));
      } else {
        std::memcpy(base + run.first, run.kept.data(), static_cast<size_t>(run.bytes));
      }
    }
    db_written_end[kind] = std::max(db_written_end[kind], used);
    db_refresh_pointers_from(kind, 1);
  }
  for (auto& n : command_count) n = 0;
  identity_point_matrices_pending = image.identity_point_matrices_pending;
  reference_f_pending = image.reference_f_pending;
}
