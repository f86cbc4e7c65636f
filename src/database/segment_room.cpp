/*
 * Both look-ups resolve a name and a 1-based index to a row of the kind's pointer table, then
 * subtract the positions kept there.
 */
#include "database/segment_room.h"

#include "database/held_room.h"

int64_t db_segment_room(std::string_view name, DbKind kind, int32_t index) {
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, letters[kind]);
  const int64_t slot = first + index - 1;
  return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start -
         db_held_entries(kind, slot);
}

int64_t stored_entries(std::string_view name, int32_t index, std::string_view kind) {
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, kind);
  const SlotRange& range = db_pointer_table[db_kind_index(kind)][first + index - 1];
  // end is inclusive, so end = start - 1 gives 0.
  return range.end - range.start + 1;
}
