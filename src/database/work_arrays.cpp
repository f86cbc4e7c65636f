// Work arrays, segment table, name look-up and pointer refresh.
#include "database/work_arrays.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/array_growth.h"
#include "database/held_room.h"
#include "database/segment_resize.h"
#include "database/integration_point_state.h"
#include "database/sizing_file.h"
#include "state/run_control.h"

// The two extra rows are the unused index 0 and one past the last slot, so start(k+1) can be read
// for the last slot too.
SlotRange db_pointer_table[4][db_max_slots + 2];

namespace {

// Slots run from first up to but not including after: three slots from 5 on have first 5 and after
// 8.
struct NameEntry {
  std::string_view name;
  int64_t first;
  int64_t after;
};

// The name table and, per slot, the cached start variable that mirrors it;
// both generated from the catalogue.
struct Catalogue {
  std::vector<NameEntry> names[4];
  std::unordered_map<std::string_view, size_t> position[4];  // name -> entry of names
  // Points at the global start variables themselves, so writing through an entry updates what the
  // rest of the program reads.
  std::vector<int64_t*> slot_variable[4];  // index = slot; entry 0 unused

  Catalogue() {
    // The placeholder at index 0 makes the list's size equal the next free slot number, which add
    // relies on; the first name gets slot 1.
    for (auto& v : slot_variable) v.push_back(nullptr);
#define DB_SEGMENT(kind, name) add(db_kind_##kind, #name, &name, 1);
// Starts at &name[1] because entry 0 of a SlotStarts is not a slot.
#define DB_SEGMENTS(kind, name, count) add(db_kind_##kind, #name, &name[1], count);
#include "database/segment_catalogue.def"
#undef DB_SEGMENT
#undef DB_SEGMENTS
  }

  // Slots are numbered by the order of the calls, so reordering the catalogue renumbers them. The
  // name must outlive the table, since only a view of it is kept; the macros pass string literals.
  void add(int kind, std::string_view name, int64_t* first_variable, int64_t count) {
    const int64_t first = static_cast<int64_t>(slot_variable[kind].size());
    position[kind].emplace(name, names[kind].size());
    names[kind].push_back({name, first, first + count});
    for (int64_t j = 0; j < count; ++j) slot_variable[kind].push_back(first_variable + j);
  }
};

// Built on the first call and shared afterwards, so a lookup does not depend on the initialization
// order of other globals.
const Catalogue& catalogue() {
  static const Catalogue instance;
  return instance;
}

}  // namespace

std::string db_slot_name(int kind, int64_t slot) {
  if (kind < 0 || kind > 3) return {};
  for (const NameEntry& entry : catalogue().names[kind]) {
    if (slot < entry.first || slot >= entry.after) continue;
    std::string name(entry.name);
    // The index counts from 1 within the name: slot 42 of a name starting at 40 gets "(3)".
    if (entry.after - entry.first > 1) name += "(" + std::to_string(slot - entry.first + 1) + ")";
    return name;
  }
  return {};
}

int db_kind_index(std::string_view kind) {
  if (kind.empty()) return -1;
  switch (kind[0]) {
    case 'i': return db_kind_i;
    case 'r': return db_kind_r;
    case 's': return db_kind_s;
    case 'c': return db_kind_c;
    default: return -1;
  }
}

void db_fatal(const char* line1, const char* line2) {
  std::printf(" %s\n", line1);
  if (line2) std::printf(" %s\n", line2);
  exit_program(1);
}

// Clears the whole counters, sizes and increments included, whereas db_clear_segments on its own
// resets only the used lengths.
void db_reset() {
  for (int k = 0; k < 4; ++k) db_release_array(k);
  for (auto& c : db_counters) c = WorkArrayCounters{};
  db_clear_segments();
}

void db_clear_segments() {
  for (auto& c : db_counters) c.used = 0;
  for (auto& n : db_slots_used) n = 0;
  for (auto& table : db_pointer_table)
    for (auto& slot : table) slot = SlotRange{};
  for (auto& n : command_count) n = 0;
  identity_point_matrices_pending = false;
  reference_f_pending = false;
  keep_all_point_tables();
  for (auto& held : db_held_room) held.clear();
  for (bool& any : db_held_room_any) any = false;
  for (auto& trims : db_release_trims) trims.clear();
  // Must follow the table reset above, as the cached starts are copied from the table; done
  // earlier, they would keep the old starts.
  for (const char* kind : {"i", "r", "s", "c"}) db_refresh_pointers(kind);
}

void db_init() {
  int64_t i_size = 6553600, r_size = 6553600, s_size = 6553600, c_size = 2000000;
  db_read_sizes(i_size, r_size, s_size, c_size);
  // A size of zero or less from the sizing file is raised to 1, so each array gets a valid
  // request.
  for (int64_t* size : {&i_size, &r_size, &s_size, &c_size})
    if (*size <= 0) *size = 1;

  // Allocation comes before the increments are set. After db_reset they are 0, so a request of
  // 6553600 gives 6553601 entries; with the increment already in place, the integer array would
  // start at 20000000.
  db_alloc(i_size, "i");
  db_alloc(r_size, "r");
  db_alloc(s_size, "s");
  db_alloc(c_size, "c");
  // The integer and real arrays start cleared: their storage comes zero-filled.

  ia_increment = 20000000;
  ra_increment = 40000000;
  sa_increment = 20000000;
  ca_increment = 20000000;
}

void db_find_slots(std::string_view name, int64_t& first, int64_t& after, std::string_view kind) {
  // Slot 0 is never assigned to a name, so first still being 0 at the end means that nothing was
  // found.
  first = 0;
  after = 1;
  const size_t last = name.find_last_not_of(' ');
  const std::string_view trimmed = last == std::string_view::npos ? "" : name.substr(0, last + 1);

  const int k = db_kind_index(kind);
  if (k >= 0) {
    const Catalogue& c = catalogue();
    const auto found = c.position[k].find(trimmed);
    if (found != c.position[k].end()) {
      first = c.names[k][found->second].first;
      after = c.names[k][found->second].after;
    }
    // Set for any valid kind, even when the name is unknown.
    db_slots_used[k] = db_end_marker_slot[k];
  }
  // Catches an unknown name and an invalid kind alike; at most 20 characters of the name are
  // printed.
  if (first == 0) {
    const std::string shown = "      " + std::string(name.substr(0, 20));
    db_fatal("Error: Invalid pointer name", shown.c_str());
  }
}

void db_refresh_pointers(std::string_view kind) { db_refresh_pointers_from(db_kind_index(kind), 1); }

// Slots below first_slot keep their cached starts, so the caller must be sure that none of those
// moved. An invalid kind, such as the -1 from db_kind_index, changes nothing.
void db_refresh_pointers_from(int kind, int64_t first_slot) {
  if (kind < 0 || kind > 3) return;
  const std::vector<int64_t*>& variables = catalogue().slot_variable[kind];
  const SlotRange* table = db_pointer_table[kind];
  const size_t slots = variables.size();
  // Raised to at least 1 because entry 0 is a null pointer. A first_slot beyond the catalogue
  // copies nothing.
  for (size_t slot = static_cast<size_t>(std::max<int64_t>(first_slot, 1)); slot < slots; ++slot) {
#ifdef KESTOVA_SEGMENT_CHECK
    *variables[slot] = db_tagged_start(kind, static_cast<int64_t>(slot), table[slot].start);
#else
    *variables[slot] = table[slot].start;
#endif
  }
}

// Differs from db_slot_name in its fallback: an unknown kind or slot still gives printable text,
// such as "slot 12".
std::string db_slot_label(int kind, int64_t slot) {
  if (kind >= 0 && kind <= 3)
    for (const NameEntry& entry : catalogue().names[kind])
      if (slot >= entry.first && slot < entry.after)
        return std::string(entry.name) +
               (entry.after - entry.first > 1 ? "(" + std::to_string(slot - entry.first + 1) + ")" : "");
  return "slot " + std::to_string(slot);
}

// Counts in units of 1048576 bytes: 1048576 used reals add 8.
float cpu_memory_mb() {
  const float mib = 1024.0f * 1024.0f;
  return static_cast<float>(ia_used + sa_used + ca_used) * 4.0f / mib +
         static_cast<float>(ra_used) * 8.0f / mib;
}
