#include "database/held_room.h"

#include <algorithm>

#include "database/array_growth.h"
#include "database/segment_batch.h"

void db_hold_room(int kind, std::string_view name, int64_t entries) {
  if (kind < 0 || kind > 3 || entries <= 0) return;
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, letters[kind]);
  // The room is added as the slot's own growth while it holds nothing yet,
  // then marked as held.
  const auto it = db_held_room[kind].find(first);
  const int64_t before = it == db_held_room[kind].end() ? 0 : it->second;
  if (it != db_held_room[kind].end()) db_held_room[kind].erase(it);
  db_resize_slots(kind, {{first, entries}});
  db_held_room[kind][first] = before + entries;
  db_held_room_any[kind] = true;
}

int64_t db_held_entries(int kind, int64_t slot) {
  if (kind < 0 || kind > 3) return 0;
  const auto it = db_held_room[kind].find(slot);
  return it == db_held_room[kind].end() ? 0 : it->second;
}

void db_absorb_in_held_room(int kind, std::map<int64_t, int64_t>& changes,
                            std::vector<std::pair<int64_t, int64_t>>& cleared) {
  std::map<int64_t, int64_t>& held = db_held_room[kind];
  if (held.empty()) return;
  const std::map<int64_t, int64_t> asked = changes;
  for (const auto& [slot, n] : asked) {
    // The nearest holding slot at or above the changed one.
    const auto holder = held.lower_bound(slot);
    if (holder == held.end() || n == 0) continue;
    if (n > 0) {
      const int64_t taken = std::min(n, holder->second);
      holder->second -= taken;
      changes[holder->first] -= taken;
    } else {
      holder->second -= n;
      changes[holder->first] -= n;
      if (slot == holder->first) cleared.push_back({slot, -n});
    }
  }
  for (auto it = changes.begin(); it != changes.end();) {
    it = it->second == 0 ? changes.erase(it) : std::next(it);
  }
}

void db_give_back_held_room(int kind, std::map<int64_t, int64_t>& cuts) {
  // When much lies above a holding slot, up to one large page of its held
  // room stays as room of the slot, so that the segments above move down by
  // whole large pages and move their pages, not their contents.
  const int64_t width = db_entry_bytes(kind);
  const int64_t page_entries = db_page_move_bytes / width;
  const SlotRange* table = db_pointer_table[kind];
  const int64_t used = db_counters[kind].used;
  for (const auto& [slot, entries] : db_held_room[kind]) {
    int64_t below = 0;
    for (const auto& [cut_slot, n] : cuts) {
      if (cut_slot <= slot) below -= n;
    }
    int64_t given = entries;
    const int64_t above = used - table[slot + 1].start + 1;
    if (above * width >= db_page_move_least && (below + entries) % page_entries <= entries) {
      given = entries - (below + entries) % page_entries;
    }
    cuts[slot] -= given;
  }
  db_held_room[kind].clear();
  db_held_room_any[kind] = false;
  for (auto it = cuts.begin(); it != cuts.end();) it = it->second == 0 ? cuts.erase(it) : std::next(it);
}
