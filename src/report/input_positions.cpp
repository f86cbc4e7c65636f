#include "report/input_positions.h"

#include "database/work_arrays.h"

namespace {

constexpr int64_t file_name_length = 100;

bool in_array(int64_t index, int64_t size) { return index >= 1 && index <= size; }

// Last entry of the space of the segment name(index): positions and file
// names are read only from their own segment, never from the next one.
int64_t space_end(std::string_view name, int32_t index, std::string_view kind) {
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, kind);
  return db_pointer_table[db_kind_index(kind)][first + index].start - 1;
}

}  // namespace

EntryPosition entry_position(int32_t position_code, int32_t entry_index) {
  EntryPosition position;
  if (ia == nullptr || position_code < 1 || position_code > 1000 || entry_index < 1) {
    return position;
  }
  // Two integers per entry: file index, then the line of its first card.
  const int64_t first = ip_ipos[position_code] + 2 * static_cast<int64_t>(entry_index) - 2;
  const int64_t at = db_position(first);
  if (!in_array(at, ia_size) || at + 1 > space_end("ip_ipos", position_code, "i")) {
    return position;
  }
  position.file_index = ia[first];
  position.line = ia[first + 1];
  return position;
}

std::string input_file_name(int32_t file_index) {
  std::string name(file_name_length, ' ');
  if (ca == nullptr || file_index < 1) return name;
  const int64_t first = ip_file_list + file_name_length * (file_index - 1);
  const int64_t at = db_position(first);
  if (!in_array(at, ca_size) || at + file_name_length - 1 > space_end("ip_file_list", 1, "c")) {
    return name;
  }
  name.assign(ca + first, file_name_length);
  return name;
}
