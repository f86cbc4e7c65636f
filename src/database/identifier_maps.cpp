/*
 * Translates user IDs to internal 1-based indices and back by reading the integer work array ia.
 * Nodes and elements use a direct table or a search by halving; which one applies is not stored
 * but read off the segment sizes at each call, so resizing those segments changes the lookup. An
 * element ID is first turned into a slot, and the slot then leads to its records. Parts,
 * materials, curves and similar records are found by one shared linear search. An absent ID gives
 * 0, which some lookups can turn into a fatal input error.
 */
#include "database/identifier_maps.h"

#include "state/connector_counts.h"
#include "state/coordinate_system_record.h"
#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "state/curve_state.h"
#include "state/mesh_counts.h"
#include "state/sensor_counts.h"

namespace {

// 1-based position of the first of count records (width integers each,
// starting at ia[start]) whose integer id_at equals id; 0 when none.
int32_t search_records(int64_t start, int32_t count, int32_t width, int32_t id_at, int32_t id) {
  // id_at counts from 1 within a record: with width 10 and id_at 1, record 3 is compared at start
  // + 20.
  for (int32_t r = 1; r <= count; ++r) {
    if (ia[start + static_cast<int64_t>(r - 1) * width + id_at - 1] == id) return r;
  }
  return 0;
}

// A fatal report through the input error reporter; a program without one
// (none that links the reporter) stops all the same.
void report_absent_id(int32_t command_code, int32_t message_code) {
  if (absent_id_reporter == nullptr) exit_program(1);
  absent_id_reporter(command_code, message_code);
}

void report_absent(int32_t report_code, int32_t message_code) {
  if (report_code != 0) report_absent_id(report_code, message_code);
}

// 1-based position of id among the n ascending IDs of list; 0 when absent.
// Entries of 0 may follow the IDs (nodes not numbered yet) and count as
// larger than every ID.
int64_t sorted_position(const int32_t* list, int64_t n, int32_t id) {
  // Entries before low are IDs smaller than id; entries from high on are 0 or not smaller. For the
  // list 3, 7, 9, 0, 0 and id 7, high drops to 2 and then 1, low rises to 1, and the result is
  // position 2.
  int64_t low = 0, high = n;
  while (low < high) {
    const int64_t mid = low + (high - low) / 2;
    const int32_t value = list[mid];
    if (value != 0 && value < id) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // low equals n when every entry is smaller than id, so it is tested before the list is read.
  return low < n && list[low] == id ? low + 1 : 0;
}

// Internal index of a node ID, 0 when absent (no report).
int32_t node_index(int32_t user_id) {
  if (user_id < 1 || user_id > max_node_uid) return 0;
  if (node_map_direct()) return ia[ip_node_u2i + user_id - 1];
  return static_cast<int32_t>(sorted_position(ia + ip_node_i2u, n_nodes, user_id));
}

int32_t existing_node_index(int32_t user_id) {
  // Callers use the index without testing it, so the report must not return: index 0 would address
  // the three values before those of node 1.
  const int32_t index = node_index(user_id);
  if (index == 0) report_absent_id(command_function, message_invalid_node);
  return index;
}

}  // namespace

bool direct_id_map(int64_t largest_id, int64_t count) {
  constexpr int64_t small_map = 65536;
  // 1000 IDs reaching 50000 get a direct map through the first test. For 100000 IDs the second
  // test decides: 400000 as the largest is still direct, 400001 is not.
  return largest_id <= small_map || largest_id <= 4 * count;
}

// The maps lie in consecutive slots (ip_node_u2i before ip_node_u2k,
// ip_element_u2i before ip_element_u2k), so a map's room is the distance of
// the two starts.
bool node_map_direct() { return db_position(ip_node_u2k) - db_position(ip_node_u2i) >= int64_t{max_node_uid}; }

// A sorted map takes four integers per element and cannot pass for a direct one if direct_id_map
// made the choice: a largest ID above 4 x count puts this limit above 12 x count.
bool element_map_direct() { return db_position(ip_element_u2k) - db_position(ip_element_u2i) >= 3 * int64_t{max_element_uid}; }

int64_t element_map_slots() {
  // Sorted, each slot costs three record integers plus one for its ID, so a segment of 4000
  // integers holds 1000 slots, with the IDs starting 3000 after its start.
  return element_map_direct() ? int64_t{max_element_uid} : (db_position(ip_element_u2k) - db_position(ip_element_u2i)) / 4;
}

int32_t element_slot_user_id(int64_t slot) {
  if (element_map_direct()) return static_cast<int32_t>(slot);
  return ia[ip_element_u2i + 3 * element_map_slots() + slot - 1];
}

int64_t element_slot(int32_t user_id) {
  if (user_id < 1 || user_id > max_element_uid) return 0;
  // A direct map has a slot for every ID in range, used or not, so a nonzero slot does not prove
  // that the element exists.
  if (element_map_direct()) return user_id;
  const int64_t slots = element_map_slots();
  return sorted_position(ia + ip_element_u2i + 3 * slots, slots, user_id);
}

int32_t element_at_slot(int64_t slot, int32_t& index, int32_t& family) {
  const int64_t at = element_u2i_record(slot);
  index = ia[at];
  family = ia[at + 2];
  return family;
}

int32_t node_u2i(int32_t user_id, int32_t report_code) {
  const int32_t index = node_index(user_id);
  if (index == 0) report_absent(report_code, message_invalid_node);
  return index;
}

int32_t node_i2u(int32_t index) {
  // Without this test index 0 would read the integer before the list.
  if (index == 0) return 0;
  return ia[ip_node_i2u + index - 1];
}

int32_t node_command_search(int32_t user_id) {
  return search_records(ip_ikey[command_node], command_count[command_node], 1, 1, user_id);
}

void node_coord_by_user_id(int32_t user_id, double xyz[3]) {
  // Three reals per node: node 5 starts 12 after the segment's start.
  const int64_t at = ip_node_coord + 3 * static_cast<int64_t>(existing_node_index(user_id) - 1);
  for (int c = 0; c < 3; ++c) xyz[c] = ra[at + c];
}

void node_velocity_by_user_id(int32_t user_id, double v[3]) {
  const int64_t at = ip_node_velo + 3 * static_cast<int64_t>(existing_node_index(user_id) - 1);
  for (int c = 0; c < 3; ++c) v[c] = ra[at + c];
}

int32_t element_u2i(int32_t user_id, int32_t& index, int32_t& family) {
  // Both outputs are cleared first, so an ID without a slot leaves no old values with the caller.
  index = 0;
  family = 0;
  const int64_t slot = element_slot(user_id);
  if (slot == 0) return family;
  return element_at_slot(slot, index, family);
}

int32_t element_u2k(int32_t index, int32_t family, int32_t& entry, int32_t& command_family) {
  entry = 0;
  command_family = 0;
  // Stays 0 for an unknown family or an index out of range; element_slot turns that into slot 0,
  // so these cases leave by the same return as an absent ID.
  int32_t user_id = 0;
  if (is_solid_family(family)) {
    if (index >= 1 && index <= element_count[family]) {
      user_id = ia[*family_segments[family].i2u + index - 1];
    }
  } else if (family == family_shell) {
    if (index >= 1 && index <= n_shells) user_id = ia[ip_shell_i2u + index - 1];
  }
  const int64_t slot = element_slot(user_id);
  if (slot == 0) return command_family;
  // The map is emptied at the end of set-up; from then on nothing is found.
  if (db_segment_room("ip_element_u2k", db_kind_i) < 2 * slot) return command_family;
  // Slot s fills integers 2s - 1 and 2s of the segment, so slot 7 needs a room of 14, which the
  // test above has made sure of.
  const int64_t at = element_u2k_record(slot);
  entry = ia[at];
  command_family = ia[at + 1];
  return command_family;
}

int32_t solid_element_i2u(int32_t index, int32_t family) {
  if (!is_solid_family(family)) return 0;
  // The index is not checked here, unlike in element_u2k, and must be one of the family's
  // elements.
  return ia[*family_segments[family].i2u + index - 1];
}

int32_t part_u2i(int32_t user_id, int32_t report_code) {
  const int32_t index = search_records(ip_part_i2u, n_parts, 1, 1, user_id);
  if (index == 0) report_absent(report_code, message_invalid_part);
  return index;
}

// Index 0 has no special answer here, unlike in node_i2u and mat_i2u, so the caller must pass 1 or
// more.
int32_t part_i2u(int32_t index) { return ia[ip_part_i2u + index - 1]; }

int32_t part_command_search(int32_t user_id) {
  // Entries are n, n part IDs, four more integers; only the first part ID
  // of an entry is compared.
  int64_t at = ip_ikey[command_part];
  for (int32_t entry = 1; entry <= command_count[command_part]; ++entry) {
    const int32_t n = ia[at];
    if (ia[at + 1] == user_id) return entry;
    // The count, the n part IDs and four more integers make n + 5: with n = 3 the next entry
    // begins 8 further on. As n varies, an entry can be reached only by walking over those before
    // it.
    at += n + 5;
  }
  return 0;
}

int32_t rigid_part_u2i(int32_t part_index) {
  return search_records(ip_rigid_pid, n_rigid_bodies, 1, 1, part_index);
}

int32_t mat_i2u(int32_t index) {
  if (index == 0) return 0;
  return ia[ip_mat_i2u + index - 1];
}

int32_t material_index_search(int32_t user_id) {
  return search_records(ip_mat_i2u, n_materials, 1, 1, user_id);
}

int32_t eos_i2u(int32_t index) {
  if (index == 0) return 0;
  return ia[ip_eos_i2u + index - 1];
}

int32_t csys_u2i(int32_t user_id, int32_t report_code) {
  const int32_t index = search_records(ip_csys_idat, command_count[command_coordinate_system],
                                       csys_record_width, csys_iword::id, user_id);
  if (index == 0) report_absent(report_code, message_invalid_csys);
  return index;
}

int32_t csys_i2u(int32_t index) {
  return ia[ip_csys_idat + int64_t{csys_record_width} * (index - 1) + csys_iword::id - 1];
}

int32_t curve_u2i_search(int32_t user_id) {
  // A function's index continues after the curves: with 4 curves, the second function has index 6.
  return search_records(ip_lc_idat, n_curves + n_functions, 10, 1, user_id);
}

int32_t curve_i2u(int32_t index) {
  if (index == 0) return 0;
  return ia[ip_lc_idat + 10 * static_cast<int64_t>(index - 1)];
}

int32_t curve3d_u2i(int32_t user_id) {
  // The segment's room serves as the largest ID, so an empty segment gives 0 for every ID.
  if (user_id < 1 || user_id > db_segment_room("ip_lc3d_u2i", db_kind_i)) return 0;
  return ia[ip_lc3d_u2i + user_id - 1];
}

int32_t field_u2i(int32_t user_id) {
  return search_records(ip_field_idata, n_fields, 10, 1, user_id);
}

int32_t table_u2i(int32_t user_id) {
  return search_records(ip_table_idata, n_tables, 100, 1, user_id);
}

int32_t sensor_u2i(int32_t user_id) {
  return search_records(ip_sensor_idata, n_sensors, sensor_idata_width, sensor_iword::id, user_id);
}

int32_t joint_u2i(int32_t user_id) {
  return search_records(ip_joint_idata, n_joints, joint_words, joint_iword::id, user_id);
}

int32_t find_in_list(int32_t value, const int32_t* list, int32_t n) {
  for (int32_t k = 1; k <= n; ++k) {
    // Positions are 1-based though list is not, which keeps 0 free to mean none.
    if (list[k - 1] == value) return k;
  }
  return 0;
}
