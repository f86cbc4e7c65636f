#include "restart/dump_checks.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/history_tables.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "restart/run_state_registry.h"
#include "model/mesh/element_layout.h"
#include "state/family_codes.h"
#include "state/run_control.h"

namespace {

const char* const array_names[4] = {"the integer work array", "the double work array", "the single work array",
                                    "the character work array"};

// Entries of a slot's space: from its start to the next slot's start.
int64_t slot_room(int kind, int64_t slot) {
  return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start;
}

// The segment whose space holds entry of the kind's array.
std::string segment_of(int kind, int64_t entry) {
  for (int64_t slot = 1; slot <= db_end_marker_slot[kind]; ++slot)
    if (entry >= db_pointer_table[kind][slot].start && entry < db_pointer_table[kind][slot + 1].start)
      return db_slot_name(kind, slot);
  return "(no segment)";
}

std::string in_segment(int kind, const std::string& segment) {
  return std::string(array_names[kind]) + ", segment " + segment + ": ";
}

// Each slot's space follows the one before it and holds what was stored in
// it: the rooms the checks below rely on are then what the slots say.
std::string slot_fault() {
  for (int k = 0; k < 4; ++k)
    for (int64_t slot = 1; slot < db_end_marker_slot[k]; ++slot) {
      const SlotRange& here = db_pointer_table[k][slot];
      if (slot_room(k, slot) < 0 || here.end >= db_pointer_table[k][slot + 1].start)
        return "the pointer slots: segment " + db_slot_name(k, slot) + " of " + array_names[k] +
               " overlaps the segment after it";
    }
  return {};
}

struct Room {
  std::string name;
  int kind;
  int64_t entries;
};

// The counts of the run state against the room of the segments they size.
std::string count_fault() {
  const int64_t counts[] = {n_nodes, n_parts, n_materials};
  const char* const count_names[] = {"n_nodes", "n_parts", "n_materials"};
  for (int c = 0; c < 3; ++c)
    if (counts[c] < 0) return std::string("the run-state integers record, variable ") + count_names[c] + ": a negative count";
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] < 0) return "the run-state integers record, variable element_count: a negative count";
  std::vector<Room> rooms = {{"ip_node_coord", db_kind_r, 3 * int64_t{n_nodes}},
                             {"ip_node_velo", db_kind_r, 3 * int64_t{n_nodes}},
                             {"ip_node_i2u", db_kind_i, n_nodes},
                             {"ip_part_matid", db_kind_i, n_parts},
                             {"ip_mat_type", db_kind_i, n_materials}};
  for (int32_t f = 1; f <= 9; ++f) {
    const std::string stem = std::string("ip_") + family_stems[f];
    const int64_t n = element_count[f];
    for (const char* segment : {"_pid", "_fail", "_i2u", "_lochis"}) rooms.push_back({stem + segment, db_kind_i, n});
    rooms.push_back({stem + "_node", db_kind_i, n * nodes_per_element[f]});
  }
  for (const Room& room : rooms) {
    if (room.entries == 0) continue;
    const int64_t have = db_segment_room(room.name, static_cast<DbKind>(room.kind));
    if (have < room.entries)
      return in_segment(room.kind, room.name) + "room for " + std::to_string(have) + " entries where the model's counts need " +
             std::to_string(room.entries);
  }
  return {};
}

// One index of a segment against the range the model allows.
std::string index_fault(const char* segment, int64_t at, int64_t value, int64_t low, int64_t high, const char* what) {
  if (value >= low && value <= high) return {};
  return in_segment(db_kind_i, segment) + "entry " + std::to_string(at) + " holds " + std::to_string(value) +
         ", not a " + what + " of the model (" + std::to_string(low) + " to " + std::to_string(high) + ")";
}

// Element to node, part, material, material type and history block.
std::string index_faults() {
  for (int32_t p = 1; p <= n_parts; ++p) {
    std::string fault = index_fault("ip_part_matid", p, ia[ip_part_matid + p - 1], 1, n_materials, "material");
    if (!fault.empty()) return fault;
  }
  for (int32_t m = 1; m <= n_materials; ++m) {
    std::string fault = index_fault("ip_mat_type", m, ia[ip_mat_type + m - 1], 1, history_table_size - 1, "material type");
    if (!fault.empty()) return fault;
  }
  for (int32_t t = 1; t < history_table_size; ++t) {
    if (his_length[t] < 0 || his_length[t] > 100000)
      return "the history-layout tables, his_length of material type " + std::to_string(t) + ": " +
             std::to_string(his_length[t]) + " values";
  }
  for (int32_t f = 1; f <= 9; ++f) {
    const FamilySegments& s = family_segments[f];
    const std::string stem = std::string("ip_") + family_stems[f];
    const int64_t history_room = element_count[f] > 0 ? db_segment_room(stem + "_history", db_kind_r) : 0;
    const int64_t npe = nodes_per_element[f];
    for (int64_t e = 1; e <= element_count[f]; ++e) {
      for (int64_t c = 0; c < npe; ++c) {
        const int64_t at = (e - 1) * npe + c + 1;
        std::string fault = index_fault((stem + "_node").c_str(), at, ia[*s.node + at - 1], 1, n_nodes, "node");
        if (!fault.empty()) return fault;
      }
      const int32_t part = ia[*s.pid + e - 1];
      std::string fault = index_fault((stem + "_pid").c_str(), e, part, 1, n_parts, "part");
      if (!fault.empty()) return fault;
      const int32_t h = his_length[ia[ip_mat_type + ia[ip_part_matid + part - 1] - 1]];
      if (h == 0) continue;
      const int64_t needed = int64_t{points_per_element[f]} * h;
      fault = index_fault((stem + "_lochis").c_str(), e, ia[*s.lochis + e - 1], 1, history_room - needed + 1,
                          "history block start");
      if (!fault.empty()) return fault;
    }
  }
  return {};
}

// Every real of the run state and of the double and single work arrays is
// a number.
std::string real_faults() {
  for (const RunStateBlock& b : run_state_reals()) {
    const double* values = static_cast<const double*>(b.data);
    for (size_t k = 0; k < b.bytes / sizeof(double); ++k)
      if (!std::isfinite(values[k]))
        return std::string("the run-state reals record, variable ") + b.name + ": a value that is no finite number";
  }
  for (int64_t k = 1; k <= ra_used; ++k)
    if (!std::isfinite(ra[k]))
      return in_segment(db_kind_r, segment_of(db_kind_r, k)) + "entry " + std::to_string(k) +
             " of the array is no finite number";
  for (int64_t k = 1; k <= sa_used; ++k)
    if (!std::isfinite(sa[k]))
      return in_segment(db_kind_s, segment_of(db_kind_s, k)) + "entry " + std::to_string(k) +
             " of the array is no finite number";
  return {};
}

}  // namespace

std::string dump_contents_fault() {
  for (auto check : {slot_fault, count_fault, index_faults, real_faults}) {
    std::string fault = check();
    if (!fault.empty()) return fault;
  }
  return {};
}
