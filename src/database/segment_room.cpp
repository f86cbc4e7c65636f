#include "database/segment_room.h"

int64_t db_segment_room(std::string_view name, DbKind kind, int32_t index) {
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, letters[kind]);
  const int64_t slot = first + index - 1;
  return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start;
}
