#include "restart/dump_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/element_families.h"
#include "database/history_tables.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "restart/run_state_registry.h"
#include "model/mesh/element_layout.h"
#include "model/run_controls.h"
#include "numerics/topology/node_constraints.h"
#include "numerics/curves/curve_table.h"
#include "state/curve_state.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/contact_state.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"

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
  const char* article = std::strchr("aeiou", what[0]) != nullptr ? "an " : "a ";
  return in_segment(db_kind_i, segment) + "entry " + std::to_string(at) + " holds " + std::to_string(value) +
         ", not " + article + what + " of the model (" + std::to_string(low) + " to " + std::to_string(high) + ")";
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

// Where a segment's space begins in its array.
int64_t segment_start(const std::string& name, int kind, int32_t index = 1) {
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, letters[kind]);
  return db_pointer_table[kind][first + index - 1].start;
}

// Each command's stored entries (count times the entry width of each
// kind) within the room of its records: the readers of the deck data index
// them by entry.
std::string command_fault() {
  const char* const key_segments[4] = {"ip_ikey", "ip_rkey", "", "ip_ckey"};
  for (int32_t code = 1; code <= 1000; ++code) {
    if (command_count[code] == 0) continue;
    for (int k : {db_kind_i, db_kind_r, db_kind_c}) {
      const int64_t room = db_segment_room(key_segments[k], static_cast<DbKind>(k), code);
      const int64_t width = entry_width[code][k];
      if (width > room || (width > 0 && command_count[code] > room / width))
        return std::string("the command tables, command ") + std::to_string(code) + ": " +
               std::to_string(command_count[code]) + " entries of " + std::to_string(width) + " where " +
               array_names[k] + " has room for " + std::to_string(room);
    }
  }
  return {};
}

// A count of the run state against the room its segment needs.
std::string sized_fault(const char* count_name, int64_t count, const std::string& segment, int kind,
                        int64_t per_entry) {
  if (count < 0)
    return std::string("the run-state integers record, variable ") + count_name + ": a negative count";
  const int64_t needed = count * per_entry;
  if (needed == 0) return {};
  const int64_t have = db_segment_room(segment, static_cast<DbKind>(kind));
  if (have >= needed) return {};
  return in_segment(kind, segment) + "room for " + std::to_string(have) + " entries where " + count_name + " " +
         std::to_string(count) + " needs " + std::to_string(needed);
}

// Entries column .. column + columns - 1 of each of the records of width
// entries of a segment within low to high.
std::string records_fault(const std::string& segment, int64_t records, int64_t width, int64_t column,
                          int64_t columns, int64_t low, int64_t high, const char* what) {
  const int64_t start = segment_start(segment, db_kind_i);
  for (int64_t r = 0; r < records; ++r)
    for (int64_t c = column; c < column + columns; ++c) {
      const int64_t at = r * width + c + 1;
      std::string fault = index_fault(segment.c_str(), at, ia[start + at - 1], low, high, what);
      if (!fault.empty()) return fault;
    }
  return {};
}

// A list of starts (count + 1 entries, stride apart, ascending, the first 1)
// into a list of entries of the given width, whose reals (real_width per
// entry) may lie in a segment of their own: every start within the room of
// both. last is the last start.
std::string starts_fault(const std::string& segment, int64_t stride, int64_t count, const std::string& list,
                         int64_t width, int64_t& last, const char* real_list = nullptr, int64_t real_width = 1) {
  last = 1;
  if (count <= 0) return {};
  const int64_t have = db_segment_room(segment, db_kind_i);
  if (have < stride * count + 1)
    return in_segment(db_kind_i, segment) + "room for " + std::to_string(have) + " entries where the model's counts need " +
           std::to_string(stride * count + 1);
  std::string fault;
  const int64_t start = segment_start(segment, db_kind_i);
  int64_t entries = db_segment_room(list, db_kind_i) / width;
  if (real_list != nullptr) entries = std::min(entries, db_segment_room(real_list, db_kind_r) / real_width);
  const std::string what = "start in " + list;
  int64_t low = 1;
  for (int64_t k = 0; k <= count; ++k) {
    const int64_t at = k * stride + 1;
    const int64_t value = ia[start + at - 1];
    fault = index_fault(segment.c_str(), at, value, low, entries + 1, what.c_str());
    if (!fault.empty()) return fault;
    low = value;
  }
  last = low;
  return {};
}

// A list of nodes through its starts: the starts, then every node listed.
std::string node_list_fault(const std::string& segment, int64_t stride, int64_t count, const std::string& list,
                            const char* real_list = nullptr, int64_t real_width = 1) {
  int64_t last = 1;
  std::string fault = starts_fault(segment, stride, count, list, 1, last, real_list, real_width);
  if (fault.empty()) fault = records_fault(list, last - 1, 1, 0, 1, 1, n_nodes, "node");
  return fault;
}

// The lists that lead from node to node: each node's interpolation and
// constraint lists, the nodes of each constraint level, and the member
// nodes of the spring entries.
std::string node_lists_faults() {
  const int64_t springs = int64_t{spring_count} + tied_spring_entry_count;
  if (constraint_level_count < 0 || spring_count < 0 || tied_spring_entry_count < 0)
    return "the run-state integers record, variables constraint_level_count, spring_count, tied_spring_entry_count: "
           "a negative count";
  for (const std::string& fault :
       {node_list_fault("ip_icon1", 1, n_nodes, "ip_icon2", "ip_rcon2", 1),
        node_list_fault("ip_jcon1", 2, n_nodes, "ip_jcon2", "ip_scon2", 3),
        node_list_fault("ip_jcon_ptr_node", 1, constraint_level_count, "ip_jcon_node"),
        node_list_fault("ip_jcon_ptr_free", 1, constraint_level_count, "ip_jcon_free"),
        node_list_fault("ip_spring_ptr_sn", 1, springs, "ip_spring_sn", "ip_spring_ssf", 2),
        node_list_fault("ip_spring_ptr_mn", 1, springs, "ip_spring_mn", "ip_spring_msf", 2)})
    if (!fault.empty()) return fault;
  return {};
}

// The face and edge tables: each element's faces and edges, the corners of
// each face and the ends of each edge, the lists of owners and face nodes.
std::string topology_faults() {
  for (const auto& [name, count] : {std::pair{"n_faces", n_faces}, std::pair{"n_edges", n_edges}})
    if (count < 0) return std::string("the run-state integers record, variable ") + name + ": a negative count";
  const int64_t F = n_faces, K = n_edges;
  for (const std::string& fault :
       {sized_fault("n_faces", F, "ip_face_1", db_kind_i, 6), sized_fault("n_edges", K, "ip_edge_1", db_kind_i, 6)})
    if (!fault.empty()) return fault;
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] == 0) continue;
    const std::string stem = std::string("ip_") + family_stems[f];
    for (const auto& [segment, per, high, what] :
         {std::tuple{stem + "_face", int64_t{family_faces[f]}, F, "face"},
          std::tuple{stem + "_edge", int64_t{family_edges[f]}, K, "edge"}}) {
      std::string fault = sized_fault("element_count", element_count[f], segment, db_kind_i, per);
      if (fault.empty()) fault = records_fault(segment, element_count[f], per, 0, per, 1, high, what);
      if (!fault.empty()) return fault;
    }
  }
  int64_t last = 1;
  for (const std::string& fault :
       {records_fault("ip_face_1", F, 6, 0, 4, 0, n_nodes, "node"), records_fault("ip_edge_1", K, 6, 0, 4, 0, n_nodes, "node"),
        starts_fault("ip_face_2", 1, F, "ip_face_3", 2, last), starts_fault("ip_edge_2", 1, K, "ip_edge_3", 2, last)})
    if (!fault.empty()) return fault;
  std::string fault = starts_fault("ip_face_4", 1, F, "ip_face_5", 1, last);
  if (fault.empty()) fault = records_fault("ip_face_5", last - 1, 1, 0, 1, 0, n_nodes, "node");
  return fault;
}

// The tie failure records (slave node, tied face, edge neighbours) and the
// contact surfaces (the curves of each definition, corners, parent face and
// part of the contact faces, the contact nodes, each point's face, the starts of each face's contact points, the definition
// of each pair of parts, signed by the side that is searched).
std::string tie_and_contact_faults() {
  const int64_t ties = merge_failure_record_count, Nf = n_contact_faces, Cc = contact_count;
  for (const std::string& fault :
       {sized_fault("merge_failure_record_count", ties, "ip_merge_ifail", db_kind_i, 10),
        sized_fault("merge_failure_record_count", ties, "ip_merge_rfail", db_kind_r, 20),
        sized_fault("contact_count", Cc, "ip_csup_idat", db_kind_i, contact_record_words),
        sized_fault("n_contact_faces", Nf, "ip_csup_conn", db_kind_i, 3),
        sized_fault("n_contact_faces", Nf, "ip_csup_face", db_kind_i, 1),
        sized_fault("n_contact_nodes", n_contact_nodes, "ip_csup_node", db_kind_i, 1),
        sized_fault("n_contact_points", n_contact_points, "ip_csup_master", db_kind_i, 1)})
    if (!fault.empty()) return fault;
  for (const std::string& fault :
       {records_fault("ip_merge_ifail", ties, 10, 0, 1, 1, n_nodes, "node"),
        records_fault("ip_merge_ifail", ties, 10, 1, 1, 0, n_faces, "face"),
        records_fault("ip_merge_ifail", ties, 10, 5, 2, 0, n_nodes, "node"),
        records_fault("ip_csup_conn", Nf, 3, 0, 3, 1, n_nodes, "node"),
        records_fault("ip_csup_face", Nf, 1, 0, 1, 0, n_faces, "face"),
        records_fault("ip_csup_node", n_contact_nodes, 1, 0, 1, 1, n_nodes, "node"),
        records_fault("ip_csup_master", n_contact_points, 1, 0, 1, 0, Nf, "contact face"),
        records_fault("ip_csup_idat", Cc, contact_record_words, contact_iword::wear_function_1 - 1, 2, 0,
                      n_curve_records, "curve record"),
        records_fault("ip_csup_idat", Cc, contact_record_words, contact_iword::friction_function - 1, 1, 0,
                      n_curve_records, "curve record")})
    if (!fault.empty()) return fault;
  if (Nf > 0) {
    std::string fault = sized_fault("n_contact_faces", Nf, "ip_csup_part", db_kind_i, 1);
    const int64_t start = segment_start("ip_csup_part", db_kind_i);
    // A face's part, signed by its side.
    for (int64_t face = 1; face <= Nf && fault.empty(); ++face) {
      const int64_t part = ia[start + face - 1];
      fault = index_fault("ip_csup_part", face, part, part < 0 ? -n_parts : 1, part < 0 ? -1 : n_parts, "part");
    }
    if (!fault.empty()) return fault;
  }
  if (Cc > 0 && n_parts > 0) {
    const int64_t pairs = int64_t{n_parts} * n_parts;
    std::string fault = sized_fault("n_parts", pairs, "ip_csup_p2p_cid", db_kind_i, 1);
    if (fault.empty()) fault = records_fault("ip_csup_p2p_cid", pairs, 1, 0, 1, -Cc, Cc, "contact definition");
    if (!fault.empty()) return fault;
  }
  int64_t last = 1;
  std::string fault = starts_fault("ip_csup_ptr_pene", 1, Nf, "ip_csup_master", 1, last);
  if (fault.empty() && last - 1 > n_contact_points)
    fault = index_fault("ip_csup_ptr_pene", Nf + 1, last, 1, int64_t{n_contact_points} + 1, "start of the contact points");
  return fault;
}

// The element groups of each family: ascending first elements, the last
// entry one past the family's elements.
std::string group_faults() {
  int32_t largest = 0;
  for (int32_t f = 1; f <= 9; ++f) {
    if (n_element_groups[f] < 0)
      return "the run-state integers record, variable n_element_groups: a negative count";
    largest = std::max(largest, n_element_groups[f]);
  }
  if (largest == 0) return {};
  std::string fault = sized_fault("n_element_groups", largest + 1, "ip_solid_group", db_kind_i, 10);
  if (!fault.empty()) return fault;
  const int64_t start = segment_start("ip_solid_group", db_kind_i);
  for (int32_t f = 1; f <= 9; ++f) {
    int64_t low = 1;
    for (int64_t j = 1; j <= n_element_groups[f] + 1; ++j) {
      const int64_t at = 10 * (j - 1) + f;
      const int64_t value = ia[start + at - 1];
      fault = index_fault("ip_solid_group", at, value, low, int64_t{element_count[f]} + 1, "group start");
      if (!fault.empty()) return fault;
      low = value;
    }
  }
  return {};
}

// The curve and function records: their pairs within the pair table, and
// the map of user IDs to records.
std::string curve_faults() {
  for (const std::string& fault :
       {sized_fault("n_curve_records", n_curve_records, "ip_lc_idat", db_kind_i, lc_record_width),
        sized_fault("n_curve_records", n_curve_records, "ip_lc_rdat", db_kind_r, lc_record_width)})
    if (!fault.empty()) return fault;
  if (max_curve_id < 0) return "the run-state integers record, variable max_curve_id: a negative count";
  const int64_t pairs = db_segment_room("ip_lc_val", db_kind_r) / 2;
  const int64_t start = segment_start("ip_lc_idat", db_kind_i);
  for (int64_t r = 1; r <= n_curve_records; ++r) {
    const int64_t at = lc_record_width * (r - 1) + lc_first_pair;
    const int64_t first = ia[start + at - 1], last = ia[start + at];
    if (first == 0 && last == 0) continue;
    std::string fault = index_fault("ip_lc_idat", at, first, 1, pairs + 1, "pair");
    if (fault.empty()) fault = index_fault("ip_lc_idat", at + 1, last, first - 1, pairs, "pair");
    if (!fault.empty()) return fault;
  }
  if (db_segment_room("ip_lc_u2i", db_kind_i) >= max_curve_id)
    return records_fault("ip_lc_u2i", max_curve_id, 1, 0, 1, 0, n_curve_records, "curve record");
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
  for (auto check : {slot_fault, command_fault, count_fault, index_faults, topology_faults, node_lists_faults,
                     tie_and_contact_faults, group_faults, curve_faults, real_faults}) {
    std::string fault = check();
    if (!fault.empty()) return fault;
  }
  return {};
}
