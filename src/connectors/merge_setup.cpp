/*
 * Turns the merge commands into ties between slave nodes and master faces. Set-up goes over the
 * commands twice, first to count and report, then to fill the node and face lists sized by the
 * counts. The search also has two modes: it projects slave nodes on nearby master faces and first
 * counts, then writes, constraint lists or tied spring entries. Ties that point at each other can
 * then be undone on one side, and the reports read what is left. The calls share merge_work,
 * tie_work, the ip_merge segments and command_penalty, so the release has to come last.
 */
#include "connectors/merge_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "connectors/face_projection.h"
#include "connectors/spring_lists.h"
#include "contact/node_bucket_grid.h"
#include "database/command_codes.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "numerics/topology/node_constraints.h"
#include "report/entity_label.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/node_marking.h"
#include "model/run_controls.h"
#include "model/sets/set_records.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "state/refined_region.h"
#include "model/setup_support.h"
#include "maths/face_shape.h"
#include "state/mesh_counts.h"
#include "numerics/transform_entries.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t merge_out_unit = 114;
constexpr int32_t merge_out_entry = 23;
// type_all is not a kind of its own: read_side turns it into a part set with ID -100.
constexpr int32_t type_node_set = 1, type_part = 6, type_part_set = 7, type_geometry = 9, type_all = 100;
constexpr int32_t label_width = 30;
constexpr int32_t flag_large_tolerance = 6;
constexpr int32_t flag_rigid_slave = 10;

// One deck command as read_command decodes it. It is all zero for the automatic command, where the
// zero tolerance makes the search use 1 percent of the face size.
struct MergeCommand {
  int32_t slave_type, slave_id, master_type, master_id, failure_id, geometry_id, penalty, transform;
  double tolerance;
  int32_t line;  // line offset of the data card: 2 with a title line
};

std::string_view command_title_text(int32_t c) { return entry_text(command_merge, c, 1, 160); }

MergeCommand read_command(int32_t c) {
  MergeCommand m{};
  // The automatic tie of refined regions: default tolerance, no failure,
  // geometry or penalty.
  if (c > entries_of(command_merge)) return m;
  m.slave_type = entry_int(command_merge, c, 1);
  m.slave_id = entry_int(command_merge, c, 2);
  m.master_type = entry_int(command_merge, c, 3);
  m.master_id = entry_int(command_merge, c, 4);
  m.failure_id = entry_int(command_merge, c, 5);
  m.geometry_id = entry_int(command_merge, c, 6);
  m.penalty = entry_int(command_merge, c, 7);
  m.transform = entry_int(command_merge, c, 8);
  m.tolerance = entry_real(command_merge, c, 1);
  int32_t node_offset = 0, element_offset = 0, part_offset = 0;
  transform_get_idata(node_offset, element_offset, part_offset, m.transform);
  if (m.slave_type == type_part) m.slave_id += part_offset;
  if (m.master_type == type_part) m.master_id += part_offset;
  int32_t has_title = 0;
  title_or_default(command_title_text(c), 160, has_title);
  m.line = has_title == 1 ? 2 : 1;
  return m;
}

// Enforcement flags as the set-up leaves them (a rigid slave part turns a
// command penalty-enforced); read by the search.
std::vector<int32_t> command_penalty;

void merge_error(int32_t c, const MergeCommand& m, int32_t field, int32_t message) {
  input_error(command_merge, c, m.line, field, message, 1);
}

// ---- faces ------------------------------------------------------------------

int32_t face_owner_count(int32_t f) { return ia[ip_face_2 + f] - ia[ip_face_2 + f - 1]; }
// First owner (element index, family).
void face_owner(int32_t f, int32_t& element, int32_t& family) {
  const int64_t p = ia[ip_face_2 + f - 1];
  element = ia[ip_face_3 + 2 * (p - 1)];
  family = ia[ip_face_3 + 2 * (p - 1) + 1];
}
int32_t face_corner(int32_t f, int32_t k) { return ia[face_record(f) + k - 1]; }
int32_t face_extra_count(int32_t f) { return ia[ip_face_4 + f] - ia[ip_face_4 + f - 1]; }
int32_t face_extra(int32_t f, int32_t k) { return ia[ip_face_5 + ia[ip_face_4 + f - 1] + k - 2]; }
bool is_exterior(int32_t f) { return ia[ip_face_ext + f - 1] != 0; }

// Merge level of the extra nodes of a face by position: edge nodes 2, face
// interior nodes 3.
int32_t extra_level(int32_t type, int32_t k) {
  switch (type) {
    case 4: return k <= 4 ? 2 : 3;
    case 5: return k <= 6 ? 2 : 3;
    case 6: return k <= 8 ? 2 : 3;
    default: return 2;
  }
}

// ---- sides ------------------------------------------------------------------

struct Side {
  // Just the member that fits kind is filled; rigid_slave_switch relies on part_in staying empty
  // for node sets and geometry.
  std::vector<int32_t> node_mask;  // node sets
  std::vector<char> part_in;       // part sides: per internal part
  int32_t kind = 0;                // the entity type (100 as part set)
  int32_t geometry = 0;            // geometry side
  bool valid = true;
};

// Reads one side of command c; errors at fields (type, ID).
Side read_side(int32_t c, const MergeCommand& m, int32_t type, int32_t id, int32_t type_field,
               int32_t id_field) {
  Side s;
  s.kind = type == type_all ? type_part_set : type;
  if (type == type_all) id = -100;
  switch (s.kind) {
    case type_node_set: {
      s.node_mask.assign(static_cast<size_t>(n_nodes), 0);
      int32_t set = id;
      node_set_nodes(set, 12, std::span<int32_t>(s.node_mask), command_merge);
      if (set == -1) merge_error(c, m, id_field, message_invalid_node_set), s.valid = false;
      break;
    }
    case type_part_set:
    case type_part: {
      s.part_in.assign(static_cast<size_t>(n_parts) + 1, 0);
      std::vector<int32_t> list(static_cast<size_t>(std::max(n_parts, 1)), 0);
      int32_t count = 0;
      if (s.kind == type_part) {
        list[0] = id;
        count = 1;
        if (part_u2i(id, 0) == 0) {
          input_error_value(command_merge, c, m.line, id_field, message_invalid_part, 1, id);
          s.valid = false;
          break;
        }
      } else {
        int32_t set = id;
        part_set_parts(std::span<int32_t>(list), count, set, 0);
        if (set == -1) {
          merge_error(c, m, id_field, message_invalid_part_set);
          s.valid = false;
          break;
        }
      }
      for (int32_t i = 0; i < count; ++i) {
        // A listed part that the model does not know has no positive index and is passed over
        // without an error; a single part ID has been checked above.
        const int32_t p = part_u2i(list[static_cast<size_t>(i)], 0);
        if (p > 0) s.part_in[static_cast<size_t>(p)] = 1;
      }
      break;
    }
    case type_geometry: {
      s.geometry = id;
      int32_t geometry = id, geometry_type = 0;
      double params[16];
      geometry_find(geometry, geometry_type, params, 0);
      if (geometry == -1) merge_error(c, m, id_field, message_invalid_geometry), s.valid = false;
      break;
    }
    default:
      merge_error(c, m, type_field, message_invalid_entity_type);
      s.valid = false;
  }
  return s;
}

// A part-side face: one owner, whose part is in the list.
bool part_face(const Side& s, int32_t f) {
  if (face_owner_count(f) != 1) return false;
  int32_t element = 0, family = 0;
  face_owner(f, element, family);
  const int32_t part = element_part(element, family);
  return part > 0 && s.part_in[static_cast<size_t>(part)] != 0;
}

// Corners of a face, the fourth as the third for a triangle.
void four_corners(int32_t f, int32_t corner[4]) {
  for (int32_t k = 0; k < 4; ++k) corner[k] = face_corner(f, k + 1);
  if (corner[3] == 0) corner[3] = corner[2];
}

// All corners must be flagged for a face to count; the repeated third corner of a triangle adds no
// condition. This serves the sides given by nodes, where no part tells which faces belong.
bool corners_flagged(int32_t f, const std::vector<int32_t>& flags) {
  int32_t corner[4];
  four_corners(f, corner);
  for (int32_t k : corner)
    if (flags[static_cast<size_t>(k - 1)] == 0) return false;
  return true;
}

// ---- merge.out title block --------------------------------------------------

void open_merge_out() {
  if (!open_output_unit(merge_out_unit, output_file_path(merge_out_entry), "w")) return;
  std::FILE* file = output_units[merge_out_unit].file;
  const std::string rule = "#" + std::string(82, '-') + "|" + std::string(8, '-') + "|";
  std::fprintf(file, "%s\n#%stitle%s|   id   |\n%s\n", rule.c_str(), std::string(38, ' ').c_str(),
               std::string(39, ' ').c_str(), rule.c_str());
}

void merge_out_line(const std::string& title, int32_t number) {
  std::FILE* file = output_units[merge_out_unit].file;
  if (file == nullptr) return;
  const std::string label = pad_right(entity_label(title, number).substr(0, 80), 80);
  std::fprintf(file, "#%%%s%s\n", label.c_str(), pad_left(integer_text(number, 10), 10).c_str());
}

// The title composed from the sides when the deck gives none.
std::string composed_title(const MergeCommand& m) {
  auto word = [](int32_t type, bool slave) -> std::string {
    const std::string lead = slave ? "Slave " : " - Master ";
    switch (type) {
      case type_part: return lead + "P";
      case type_part_set: return lead + "PS";
      case type_geometry: return lead + "G";
      case type_all: return lead + "ALL";
      default: return "";
    }
  };
  auto number = [](int32_t id) { return id == 0 ? std::string() : std::to_string(id); };
  // Part 3 tied to part set 5 gives Slave P3 - Master PS5. An ID of 0 is left out, so an ALL side
  // without an ID shows just the word.
  return word(m.slave_type, true) + number(m.slave_id) + word(m.master_type, false) + number(m.master_id);
}

void store_title(int32_t c, const std::string& title) {
  // The segment keeps 80 characters per command with no terminator, so the text is cut or
  // blank-filled to that width and stored_title trims it again.
  const std::string text = pad_right(title.substr(0, std::min<size_t>(title.size(), 80)), 80);
  for (int32_t k = 0; k < 80; ++k) ca[ip_merge_title + 80 * int64_t{c - 1} + k] = text[static_cast<size_t>(k)];
}

std::string stored_title(int32_t c) {
  return std::string(trim(std::string_view(&ca[ip_merge_title + 80 * int64_t{c - 1}], 80)));
}

// ---- init_merge -------------------------------------------------------------

struct Totals {
  // These run over all commands, not per command: before a command adds its own, a total plus 1 is
  // where its list begins.
  int64_t slave_nodes = 0, master_nodes = 0, slave_faces = 0, master_faces = 0;
};

bool failure_defined(int32_t id) {
  for (int32_t k = 1; k <= entries_of(command_merge_failure); ++k)
    if (entry_int(command_merge_failure, k, 1) == id) return true;
  return false;
}

// Turns a command to penalty when a rigid part is among its slave parts, and warns. The first such
// part settles it: a command already on penalty, by the deck or by this switch, returns without a
// further warning. This has to happen before the search, which reads command_penalty.
void rigid_slave_switch(int32_t c, const Side& slave, const std::string& title) {
  if (slave.part_in.empty()) return;
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (slave.part_in[static_cast<size_t>(p)] == 0 || part_material_type(p) != material_type_rigid) continue;
    if (command_penalty[static_cast<size_t>(c - 1)] != 0) return;
    command_penalty[static_cast<size_t>(c - 1)] = 1;
    const std::string_view first = "Rigid slave part in *MERGE, shifting to penatly based method";
    attention_int(first, 0, static_cast<int32_t>(first.size()), 0);
    attention_text("  merge command title: ", title, 23, static_cast<int32_t>(title.size()));
    attention_int("  merge command id:    ", c, 23, 10);
    attention_int("  part id:             ", part_i2u(p), 23, 10);
    attention_blank_line();
    warning_flags[flag_rigid_slave] = 1;
    return;
  }
}

// The automatic definition of the refined-region interface: its slave
// nodes (level 1) and master faces as *REFINE listed them, the master nodes
// being the listed ones and every node of the master faces.
constexpr const char* refined_region_title = "refined region merged to base mesh";

void refined_region_lists(int32_t pass, Totals& totals, std::vector<int32_t>& flags) {
  const RefineInterface& r = refined_region_interface;
  std::fill(flags.begin(), flags.end(), 0);
  for (int32_t id : r.slave_nodes) {
    const int32_t k = node_u2i(id, 0);
    // The flags keep repeats out of the count: an ID listed twice, or unknown to the model, is
    // skipped, and alike in both passes so that the fill matches the count.
    if (k == 0 || flags[static_cast<size_t>(k - 1)] != 0) continue;
    flags[static_cast<size_t>(k - 1)] = 1;
    ++totals.slave_nodes;
    if (pass == 2) {
      ia[ip_merge_snode + totals.slave_nodes - 1] = k;
      ia[ip_merge_level + k - 1] = 1;
    }
  }
  std::fill(flags.begin(), flags.end(), 0);
  // Four node IDs per face, with 0 for the missing corner of a triangle; a group cut short at the
  // end is ignored.
  for (size_t q = 0; q + 3 < r.master_faces.size(); q += 4) {
    int32_t nodes[4];
    for (size_t k = 0; k < 4; ++k) nodes[k] = r.master_faces[q + k] == 0 ? 0 : node_u2i(r.master_faces[q + k], 0);
    if (nodes[0] == 0 || nodes[1] == 0 || nodes[2] == 0) continue;
    const int32_t f = face_find_by_nodes(nodes);
    if (f == 0) continue;
    ++totals.master_faces;
    if (pass == 2) ia[ip_merge_mface + totals.master_faces - 1] = f;
    for (int32_t k = 1; k <= 4; ++k)
      if (face_corner(f, k) > 0) flags[static_cast<size_t>(face_corner(f, k) - 1)] = 1;
    for (int32_t k = 1; k <= face_extra_count(f); ++k) flags[static_cast<size_t>(face_extra(f, k) - 1)] = 1;
  }
  for (int32_t id : r.master_nodes) {
    const int32_t k = node_u2i(id, 0);
    if (k != 0) flags[static_cast<size_t>(k - 1)] = 1;
  }
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (flags[static_cast<size_t>(k - 1)] == 0) continue;
    ++totals.master_nodes;
    if (pass == 2) ia[ip_merge_mnode + totals.master_nodes - 1] = k;
  }
}

// Selects nodes and faces in the same way in both passes; pass 1 adds the titles, checks and
// warnings, pass 2 stores the list entries. A new condition on a node or face must hold in both,
// or pass 2 writes more entries than the segments sized by pass 1 can take.
void init_merge(int32_t pass, Totals& totals) {
  if (pass == 2 && input_error_state != 0) return;
  const int32_t n = n_nodes;
  totals = Totals{};
  const int32_t deck_commands = entries_of(command_merge);
  if (pass == 1 && output_enabled != 0 && merge_command_count > 0) open_merge_out();
  std::vector<int32_t> flags(static_cast<size_t>(n), 0);
  for (int32_t c = 1; c <= merge_command_count; ++c) {
    // The start is the total so far plus 1: if command 1 has 5 slave nodes, command 2 starts at 6.
    // A command skipped further down adds nothing and so gets an empty range.
    ia[ip_merge_ptr_sn + c - 1] = static_cast<int32_t>(totals.slave_nodes + 1);
    ia[ip_merge_ptr_mn + c - 1] = static_cast<int32_t>(totals.master_nodes + 1);
    ia[ip_merge_ptr_sf + c - 1] = static_cast<int32_t>(totals.slave_faces + 1);
    ia[ip_merge_ptr_mf + c - 1] = static_cast<int32_t>(totals.master_faces + 1);
    if (c > deck_commands) {
      if (pass == 1) {
        store_title(c, refined_region_title);
        if (output_enabled != 0) merge_out_line(refined_region_title, c);
      }
      refined_region_lists(pass, totals, flags);
      continue;
    }
    MergeCommand m = read_command(c);
    if (pass == 1) {
      int32_t has_title = 0;
      std::string title = title_or_default(command_title_text(c), 160, has_title);
      if (has_title == 0) title = composed_title(m);
      store_title(c, title);
      if (output_enabled != 0) merge_out_line(stored_title(c), c);
      // The message asks for the command's ID: its number, as merge.out
      // lists it.
      if (m.tolerance < 0.0) input_error_value(command_merge, c, m.line, 5, message_negative_tolerance, 1, c);
      if (m.failure_id != 0 && !failure_defined(m.failure_id)) merge_error(c, m, 6, message_failure_id);
    }
    if (m.geometry_id != 0) {
      int32_t geometry = m.geometry_id, type = 0;
      double params[16];
      geometry_find(geometry, type, params, 0);
      if (geometry == -1) {
        merge_error(c, m, 7, message_invalid_geometry);
        continue;
      }
    }
    const Side slave = read_side(c, m, m.slave_type, m.slave_id, 1, 2);
    if (pass == 1 && slave.valid) rigid_slave_switch(c, slave, stored_title(c));
    const Side master = read_side(c, m, m.master_type, m.master_id, 3, 4);
    if (!slave.valid || !master.valid) continue;
    // Slave nodes and faces.
    std::fill(flags.begin(), flags.end(), 0);
    if (slave.kind == type_node_set) {
      // Made exactly 1 whatever the mask holds, because the flag is later stored as the node's
      // merge level. A node set gives slave nodes but no slave faces, so merge_tributary_areas,
      // which walks slave faces, finds nothing to share out for this command.
      for (int32_t k = 0; k < n; ++k) flags[static_cast<size_t>(k)] = slave.node_mask[static_cast<size_t>(k)] != 0;
    } else {
      if (slave.kind == type_geometry) {
        int32_t geometry = slave.geometry;
        geometry_select_nodes(geometry, std::span<int32_t>(flags), 0);
      }
      std::vector<int32_t> inside;
      // For a part-type slave side, inside limits the faces to those with at least one corner in
      // the geometry; left empty it means no limit.
      if (m.geometry_id != 0 && slave.kind != type_geometry) {
        inside.assign(static_cast<size_t>(n), 0);
        int32_t geometry = m.geometry_id;
        geometry_select_nodes(geometry, std::span<int32_t>(inside), 0);
      }
      for (int32_t f = 1; f <= n_faces; ++f) {
        if (!is_exterior(f)) continue;
        bool take = false;
        if (slave.kind == type_geometry) {
          take = corners_flagged(f, flags);
        } else if (part_face(slave, f)) {
          take = true;
          if (!inside.empty()) {
            int32_t corner[4];
            four_corners(f, corner);
            take = false;
            for (int32_t k : corner) take = take || inside[static_cast<size_t>(k - 1)] != 0;
          }
        }
        if (!take) continue;
        ++totals.slave_faces;
        if (pass == 2) ia[ip_merge_sface + totals.slave_faces - 1] = f;
        // The nodes were chosen by the geometry itself and stay as they are; only part-type sides
        // gather nodes from their faces.
        if (slave.kind == type_geometry) continue;
        for (int32_t k = 1; k <= 4; ++k)
          if (face_corner(f, k) > 0) flags[static_cast<size_t>(face_corner(f, k) - 1)] = 1;
        const int32_t type = face_type(f);
        for (int32_t k = 1; k <= face_extra_count(f); ++k) {
          int32_t& flag = flags[static_cast<size_t>(face_extra(f, k) - 1)];
          // Extra nodes fill only zero flags while corners overwrite with 1, so a node that is a
          // corner of any taken face ends at level 1 in whichever order the faces come.
          if (flag == 0) flag = extra_level(type, k);
        }
      }
    }
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t flag = flags[static_cast<size_t>(k - 1)];
      if (flag == 0) continue;
      ++totals.slave_nodes;
      if (pass == 2) {
        ia[ip_merge_snode + totals.slave_nodes - 1] = k;
        ia[ip_merge_level + k - 1] = flag;
      }
    }
    // Master faces and nodes.
    std::fill(flags.begin(), flags.end(), 0);
    if (master.kind == type_geometry) {
      int32_t geometry = master.geometry;
      geometry_select_nodes(geometry, std::span<int32_t>(flags), 0);
    }
    // The test reads flags and the nodes of taken faces go to the copy, so the outcome for a face
    // does not depend on the faces before it.
    std::vector<int32_t> master_flags = flags;
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (!is_exterior(f)) continue;
      bool take = false;
      if (master.kind == type_node_set) take = corners_flagged(f, master.node_mask);
      else if (master.kind == type_geometry) take = corners_flagged(f, flags);
      else take = part_face(master, f);
      if (!take) continue;
      ++totals.master_faces;
      if (pass == 2) ia[ip_merge_mface + totals.master_faces - 1] = f;
      for (int32_t k = 1; k <= 4; ++k)
        if (face_corner(f, k) > 0) master_flags[static_cast<size_t>(face_corner(f, k) - 1)] = 1;
      for (int32_t k = 1; k <= face_extra_count(f); ++k) master_flags[static_cast<size_t>(face_extra(f, k) - 1)] = 1;
    }
    for (int32_t k = 1; k <= n; ++k) {
      if (master_flags[static_cast<size_t>(k - 1)] == 0) continue;
      ++totals.master_nodes;
      if (pass == 2) ia[ip_merge_mnode + totals.master_nodes - 1] = k;
    }
  }
  const int32_t c = merge_command_count + 1;
  if (merge_command_count > 0) {
    // Closes the last range: the list of command c is read from its start up to the start of
    // command c + 1, so one more start is needed behind the last command.
    ia[ip_merge_ptr_sn + c - 1] = static_cast<int32_t>(totals.slave_nodes + 1);
    ia[ip_merge_ptr_mn + c - 1] = static_cast<int32_t>(totals.master_nodes + 1);
    ia[ip_merge_ptr_sf + c - 1] = static_cast<int32_t>(totals.slave_faces + 1);
    ia[ip_merge_ptr_mf + c - 1] = static_cast<int32_t>(totals.master_faces + 1);
  }
  if (pass == 1 && output_enabled != 0 && merge_command_count > 0) {
    if (std::FILE* file = output_units[merge_out_unit].file) {
      if (merge_command_count >= 2)
        std::fprintf(file, "#%%%s%s\n", pad_right("TOTAL", 80).c_str(), pad_left("0", 10).c_str());
      std::fprintf(file, "#\n");
    }
  }
  // print_merge_definitions returns when there are no commands, so with node-to-face entries alone
  // their block is reported here, under ID 1, which is the command count plus 1.
  if (pass == 1 && merge_command_count == 0 && entries_of(command_merge_node_to_face) > 0 && output_enabled != 0) {
    report_int("[ MERGE DEFINITIONS ]", 0, 21, 0);
    report_blank_line();
    report_int("  COMMAND ID                  ", 1, label_width, 10);
    report_text("  TITLE                       ", "automatic merge", label_width);
    report_blank_line();
  }
  if (pass == 2) {
    // Node-to-face entries: their slave nodes take level 1.
    for (int32_t k = 1; k <= entries_of(command_merge_node_to_face); ++k) {
      int32_t query[4];
      const int32_t s = node_u2i(entry_int(command_merge_node_to_face, k, 1), 0);
      for (int32_t q = 0; q < 4; ++q) {
        const int32_t id = entry_int(command_merge_node_to_face, k, q + 2);
        query[q] = id == 0 ? 0 : node_u2i(id, 0);
      }
      // These are the same tests as in node_to_face_entries; without the level set here, tie would
      // return before making the tie.
      if (s > 0 && query[0] > 0 && face_find_by_nodes(query) > 0) ia[ip_merge_level + s - 1] = 1;
    }
  }
}

// ---- search -----------------------------------------------------------------

int32_t face_node_count(int32_t type) {
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

// The tie point's weights and shape values over the nodes of a face type.
void tie_weights(int32_t type, const double local_in[3], double w[16], double values[16]) {
  double derivs[32];
  // Odd types are triangles, even ones quadrilaterals. The third triangle coordinate completes the
  // sum to 1, so 0.2 and 0.3 give 0.5.
  if (type % 2 == 1) {
    double local[3] = {local_in[0], local_in[1], 1.0 - local_in[0] - local_in[1]};
    face_weights_tri(w, local, type);
    face_shape_derivs_tri(values, derivs, local, type);
  } else {
    // A point accepted slightly beyond an edge is moved onto it, so 1.03 is taken as 1 for the
    // weights, while the coordinates that tie stores keep the unclamped value.
    const double local[2] = {std::clamp(local_in[0], -1.0, 1.0), std::clamp(local_in[1], -1.0, 1.0)};
    face_weights_quad(w, local, type);
    face_shape_derivs_quad(values, derivs, local, type);
  }
}

// Finds the ties of all commands. Mode 1 counts them: the length of a node's constraint list goes
// to ip_jcon1, the spring entries to counters. Mode 2 repeats the search and writes lists, slots
// and springs. It reads the word that held the length as the 1-based start of the node's list, so
// lengths must be turned into starts between the runs. Both runs clear the tie flags first and
// visit the commands in the same order, since an earlier tie changes how a later one is enforced.
class TieSearch {
 public:
  explicit TieSearch(int32_t mode) : mode_(mode), n_(n_nodes) {}

  void run() {
    if (input_error_state != 0) return;
    tied_spring_entry_count = 0;
    merge_work.spring_slave_members = merge_work.spring_master_members = 0;
    rigid_.assign(static_cast<size_t>(n_), 0);
    for (int32_t p = 1; p <= n_parts; ++p)
      if (part_material_type(p) == material_type_rigid) mark_part_nodes(part_i2u(p), std::span<int32_t>(rigid_));
    std::fill(merge_work.tied_flag.begin(), merge_work.tied_flag.end(), 0);
    std::fill(merge_work.tie_command.begin(), merge_work.tie_command.end(), 0);
    if (mode_ == 2) {
      std::fill(merge_work.tie_coords.begin(), merge_work.tie_coords.end(), 0.0);
      std::fill(merge_work.tied_face.begin(), merge_work.tied_face.end(), 0);
      std::fill_n(tie_work.face_records.get(), tie_slot_size * tie_slots * static_cast<size_t>(n_), 0);
    }
    for (int32_t c = 1; c <= merge_command_count; ++c) search_command(c);
    node_to_face_entries();
    if (large_tolerance_written_) attention_blank_line();
    // The level drops to 0 for nodes whose tied_flag stayed 0, which includes those tied by
    // penalty commands alone. Mode 1 must leave the levels as they are, because tie still tests
    // them in mode 2.
    if (mode_ == 2)
      for (int32_t k = 1; k <= n_; ++k)
        if (merge_work.tied_flag[static_cast<size_t>(k - 1)] == 0) ia[ip_merge_level + k - 1] = 0;
  }

 private:
  struct Projection {
    double local[3] = {0.0, 0.0, 0.0};
    double distance = 0.0;
  };

  // Sorts the command's master faces into a grid of cells, then looks up each slave node in its
  // one cell and ties it to the first face whose projection is accepted. Later faces in the cell
  // are not compared, so their order decides when several would fit.
  void search_command(int32_t c) {
    const int32_t first_face = ia[ip_merge_ptr_mf + c - 1], faces = ia[ip_merge_ptr_mf + c] - first_face;
    if (faces <= 0) return;
    const MergeCommand m = read_command(c);
    const double tolerance = m.tolerance;
    const bool penalty = command_penalty[static_cast<size_t>(c - 1)] != 0;
    // Bucket grid over the master nodes.
    const int32_t first_node = ia[ip_merge_ptr_mn + c - 1];
    const int32_t node_count = ia[ip_merge_ptr_mn + c] - first_node;
    double box[6];
    merge_nodes_bounding_box(ra + ip_node_coord, ia + ip_merge_mnode + first_node - 1, node_count,
                             ia + ip_node_ext, box);
    // Moves the sides of the box out by 0.1 percent of its longest side, 0.2 for a length of 200,
    // which also gives a flat set of nodes some thickness.
    const double widen = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    for (int a = 0; a < 3; ++a) {
      box[a] -= widen;
      box[3 + a] += widen;
    }
    const int32_t* face_list = ia + ip_merge_mface + first_face - 1;
    double cells[3];
    int32_t counts[3];
    double target = faces, factor = 1.0;
    for (;;) {
      // The target starts at the number of faces. When the bucket lists overflow, the faces are
      // sorted again with a smaller one: a reduction of 0.5 takes 1000 down to 500. It stays a
      // whole number of at least 1.
      bucket_grid_size(std::max(1, static_cast<int32_t>(target)), box, cells, counts);
      int32_t overflow = 0;
      double reduction = 1.0;
      sort_nodes_into_buckets(ia + ip_face_1, ia + ip_face_4, ia + ip_face_5, ia + ip_face_ext,
                              ra + ip_node_coord, ra + ip_node_velo, face_list, faces, ia + ip_merge_ptr_buk,
                              ia + ip_merge_buk, ia + ip_merge_mfbuk, counts, box, cells, 1, 0.0, overflow,
                              reduction);
      if (overflow == 0) break;
      factor = reduction;
      target = std::floor(target * factor);
      if (target < 1.0) target = 1.0;
    }
    const int32_t first_slave = ia[ip_merge_ptr_sn + c - 1], slaves = ia[ip_merge_ptr_sn + c] - first_slave;
    bool warned = false;
    for (int32_t i = 0; i < slaves; ++i) {
      const int32_t s = ia[ip_merge_snode + first_slave - 1 + i];
      const double* x = ra + ip_node_coord + 3 * int64_t{s - 1};
      int32_t bucket_index[3];
      for (int a = 0; a < 3; ++a) {
        // Cells count from 1: with box start 0 and cell size 2, x = 5 gives trunc(2.5) + 1 = 3.
        // Values below 1 or too large for the conversion go to cell 1, and others past the end to
        // the last cell, so a node outside the box is still looked up.
        const double v = std::trunc((x[a] - box[a]) / cells[a]) + 1.0;
        int32_t b = (v >= 1.0 && v < 2.0e9) ? static_cast<int32_t>(v) : 1;
        bucket_index[a] = std::min(b, counts[a]);
      }
      // The first direction runs fastest: with 4 by 3 by 2 cells, cell (2, 3, 1) has the number 2
      // + 2 x 4 + 0 = 10.
      const int32_t b = bucket_index[0] + (bucket_index[1] - 1) * counts[0] +
                        (bucket_index[2] - 1) * counts[0] * counts[1];
      int32_t taken = 0;
      Projection taken_at;
      for (int32_t q = ia[ip_merge_ptr_buk + b - 1]; q < ia[ip_merge_ptr_buk + b] && taken == 0; ++q) {
        // A bucket entry is a 1-based position in this command's face_list, not a face number.
        const int32_t h = face_list[ia[ip_merge_buk + q - 1] - 1];
        int32_t nodes[max_face_nodes];
        face_nodes(h, nodes);
        const int32_t type = face_type(h);
        bool own = false;
        // A node that belongs to the face lies on it already and must not be tied to itself, so
        // such faces are passed over.
        for (int32_t k = 0; k < face_node_count(type); ++k) own = own || nodes[k] == s;
        if (own) continue;
        const double area = ra[ip_face_area + h - 1];
        // Without a positive tolerance, 1 percent of the square root of the face area is taken:
        // 0.02 for an area of 4. The default then varies from face to face.
        const double tol = tolerance > 0.0 ? tolerance : 0.01 * std::sqrt(area);
        // Warns in the counting run only, once per command, with the heading line once for the
        // whole run.
        if (mode_ == 1 && !warned && tol > std::sqrt(area)) {
          warned = true;
          if (!large_tolerance_written_) {
            const std::string_view text = "Large tolerance in *MERGE command";
            attention_int(text, 0, static_cast<int32_t>(text.size()), 0);
            large_tolerance_written_ = true;
          }
          attention_real("  tolerance: ", tol, 13, 16);
          warning_flags[flag_large_tolerance] = 1;
        }
        Projection pr;
        int32_t accept = 0;
        double normal[3], outside = 0.0;
        const TiedProjectionInput in{ra + ip_node_coord, ra + ip_node_norm, s, tol, ra + ip_face_norm + 3 * int64_t{h - 1},
                                     area};
        merge_project_node_to_face(in, x, nodes, type, pr.local, pr.distance, normal, accept, outside);
        if (accept == 1) {
          taken = h;
          taken_at = pr;
        }
      }
      if (taken == 0) continue;
      tie(s, c, taken, taken_at, penalty);
    }
  }

  // Ties single nodes to a face named by its nodes, without a grid search. The entries share one
  // command number behind all the others, use the default tolerance and come last, so a node whose
  // tied_flag is already set gets a spring here.
  void node_to_face_entries() {
    const int32_t p = merge_command_count + 1;
    for (int32_t k = 1; k <= entries_of(command_merge_node_to_face); ++k) {
      const int32_t s = node_u2i(entry_int(command_merge_node_to_face, k, 1), 0);
      int32_t query[4];
      for (int32_t q = 0; q < 4; ++q) {
        const int32_t id = entry_int(command_merge_node_to_face, k, q + 2);
        query[q] = id == 0 ? 0 : node_u2i(id, 0);
      }
      if (s <= 0 || query[0] <= 0) continue;
      const int32_t h = face_find_by_nodes(query);
      if (h <= 0) continue;
      int32_t nodes[max_face_nodes];
      face_nodes(h, nodes);
      const double area = ra[ip_face_area + h - 1];
      Projection pr;
      int32_t accept = 0;
      double normal[3], outside = 0.0;
      const TiedProjectionInput in{ra + ip_node_coord, ra + ip_node_norm, s, 0.01 * std::sqrt(area),
                                   ra + ip_face_norm + 3 * int64_t{h - 1}, area};
      merge_project_node_to_face(in, ra + ip_node_coord + 3 * int64_t{s - 1}, nodes, face_type(h), pr.local,
                                 pr.distance, normal, accept, outside);
      if (accept != 1) continue;
      tie(s, p, h, pr, false);
      merge_work.tied_flag[static_cast<size_t>(s - 1)] = 1;
      merge_work.tie_command[static_cast<size_t>(s - 1)] = p;
    }
  }

  // Makes one tie of node s to face h. A node has a single constraint list, so a further tie of a
  // flagged node becomes a spring, as do ties of rigid slave nodes and of penalty commands. Mode 1
  // just adds up sizes; mode 2 writes the slot, the coordinates and the constraint or spring.
  void tie(int32_t s, int32_t c, int32_t h, const Projection& pr, bool command_penalty_flag) {
    const size_t i = static_cast<size_t>(s - 1);
    ia[ip_node_merge_face + s - 1] = h;
    int32_t element = 0, family = 0;
    face_owner(h, element, family);
    int32_t type = face_type(h);
    // On a rigid master the corners alone carry the tie: types 3 and 5 become 1, types 4 and 6
    // become 2. The node loops below then stop after 3 or 4 nodes, the corners standing first in
    // the face's node order.
    if (element_material_type(element, family) == material_type_rigid) {
      if (type == 3 || type == 5) type = 1;
      if (type == 4 || type == 6) type = 2;
    }
    double w[16] = {}, values[16] = {};
    tie_weights(type, pr.local, w, values);
    // ip_node_merge_face is set before this test, so it is written even for a node of level 0,
    // which gets no tie.
    if (ia[ip_merge_level + s - 1] == 0) return;
    const bool penalty = merge_work.tied_flag[i] != 0 || command_penalty_flag || rigid_[i] != 0 ||
                         (mode_ == 2 && tie_work.constrained[i] == 1);
    int32_t nodes[max_face_nodes];
    face_nodes(h, nodes);
    const int32_t count = face_node_count(type);
    if (mode_ == 1) {
      if (penalty) {
        ++tied_spring_entry_count;
        merge_work.spring_slave_members += 1;
        merge_work.spring_master_members += count;
      } else {
        ia[ip_jcon1 + 2 * int64_t{s - 1}] = count;
        ia[ip_jcon1 + 2 * int64_t{s - 1} + 1] = ia[ip_merge_level + s - 1];
      }
    } else {
      int32_t* records = tie_work.face_records.get() + tie_slot_size * tie_slots * static_cast<int64_t>(i);
      auto fill_slot = [&](int32_t slot, int32_t kind) {
        int32_t* r = records + tie_slot_size * slot;
        for (int32_t k = 0; k < 4; ++k) r[tie_word::corners + k] = face_corner(h, k + 1);
        r[tie_word::command] = c;
        r[tie_word::kind] = kind;
        r[tie_word::element] = element;
        r[tie_word::family] = family;
        double* coords = merge_work.tie_coords.data() + 3 * tie_slots * i + 3 * slot;
        coords[0] = pr.local[0];
        coords[1] = pr.local[1];
        coords[2] = pr.distance;
      };
      if (penalty) {
        // A slot is free while its first corner is 0. When every slot is taken the loop leaves
        // them alone, and the spring entry below is still made.
        for (int32_t slot = 0; slot < tie_slots; ++slot)
          if (records[tie_slot_size * slot] == 0) {
            fill_slot(slot, tie_kind_spring);
            break;
          }
        ++tied_spring_entry_count;
        spring_add_node_face_entry(spring_count + tied_spring_entry_count, s, nodes, w, values, type, c);
      } else {
        fill_slot(0, tie_kind_constraint);
        merge_work.tied_face[i] = h;
        const int64_t start = ia[ip_jcon1 + 2 * int64_t{s - 1}];
        double squares = 0.0;
        // The third value of a triple spreads a whole over the nodes by squared weight: weights
        // 0.8 and 0.2 have squares 0.64 and 0.04, sum 0.68, so the shares are 0.94 and 0.06. With
        // all weights 0 the shares are 0, which avoids a division by zero.
        for (int32_t k = 0; k < count; ++k) squares += w[k] * w[k];
        for (int32_t k = 0; k < count; ++k) {
          ia[ip_jcon2 + start + k - 1] = nodes[k];
          double* triple = ra + ip_scon2 + 3 * (start + k - 1);
          triple[0] = w[k];
          triple[1] = values[k];
          triple[2] = squares > 0.0 ? w[k] * w[k] / squares : 0.0;
        }
      }
    }
    // A penalty command leaves the node unmarked: a later command can still constrain it, and
    // merge_tributary_areas, which compares tie_command, does not mark it for the penalty command.
    if (!command_penalty_flag) {
      merge_work.tied_flag[i] = 1;
      merge_work.tie_command[i] = c;
    }
  }

  int32_t mode_;
  int32_t n_;
  std::vector<int32_t> rigid_;
  bool large_tolerance_written_ = false;
};

}  // namespace

// Box around the listed nodes, counting those with node_ext 1 only, unless node_ext begins with
// -10, which lets every listed node count. With no node taken the box stays inverted, from 1e20 to
// -1e20.
void merge_nodes_bounding_box(const double* coords, const int32_t* nodes, int32_t count,
                              const int32_t* node_ext, double box[6]) {
  for (int a = 0; a < 3; ++a) {
    box[a] = 1e20;
    box[3 + a] = -1e20;
  }
  const bool every = node_ext[0] == -10;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = nodes[i];
    if (!every && node_ext[k - 1] != 1) continue;
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], coords[3 * int64_t{k - 1} + a]);
      box[3 + a] = std::max(box[3 + a], coords[3 * int64_t{k - 1} + a]);
    }
  }
}

// Starts from empty work arrays and runs both passes. The order matters: command_penalty is filled
// before pass 1, which may switch entries to penalty, and the list segments are created from the
// totals of pass 1 before pass 2 writes into them.
void merge_setup_definitions() {
  const int64_t n = n_nodes;
  merge_work = MergeSetupWork{};
  // One more, automatic, definition ties refined regions to the mesh around.
  merge_command_count = entries_of(command_merge) + (refined_region_interface.slave_nodes.empty() ? 0 : 1);
  if (merge_command_count == 0 && entries_of(command_merge_node_to_face) == 0) return;
  // The per-node work arrays exist only for models with ties.
  merge_work.tie_coords.assign(static_cast<size_t>(12 * n), 0.0);
  merge_work.tie_command.assign(static_cast<size_t>(n), 0);
  merge_work.tied_flag.assign(static_cast<size_t>(n), 0);
  merge_work.tied_face.assign(static_cast<size_t>(n), 0);
  merge_work.tributary_area.assign(static_cast<size_t>(n), 0.0);
  command_penalty.assign(static_cast<size_t>(merge_command_count) + 1, 0);
  for (int32_t c = 1; c <= entries_of(command_merge); ++c)
    command_penalty[static_cast<size_t>(c - 1)] = entry_int(command_merge, c, 7) != 0 ? 1 : 0;
  for (const char* name : {"ip_merge_ptr_sn", "ip_merge_ptr_mn", "ip_merge_ptr_sf", "ip_merge_ptr_mf"})
    create_segment(name, "i", int64_t{merge_command_count} + 1);
  create_segment("ip_merge_data", "r", 20 * (int64_t{merge_command_count} + 1));
  create_segment("ip_merge_title", "c", 80 * (int64_t{merge_command_count} + 1));
  Totals totals;
  init_merge(1, totals);
  create_segment("ip_merge_snode", "i", totals.slave_nodes);
  create_segment("ip_merge_mnode", "i", totals.master_nodes);
  create_segment("ip_merge_sface", "i", totals.slave_faces);
  create_segment("ip_merge_mface", "i", totals.master_faces);
  create_segment("ip_merge_ptr_buk", "i", totals.master_faces + 1);
  create_segment("ip_merge_buk", "i", 40 * totals.master_faces);
  create_segment("ip_merge_mfbuk", "i", 6 * totals.master_faces);
  create_segment("ip_merge_level", "i", n);
  init_merge(2, totals);
}

void merge_search(int32_t mode) {
  if (merge_command_count == 0 && entries_of(command_merge_node_to_face) == 0) return;
  TieSearch(mode).run();
}

// Breaks ties that run both ways, where a node is constrained to nodes that are themselves
// constrained to it. It looks at outer faces with all corners or all extra nodes constrained, and
// for such nodes frees the master nodes that list them in turn. The side with the smaller weighted
// area keeps its ties; at equal areas the side met first does. It must run after mode 2 of the
// search, which writes the lists, and before merge_tributary_areas, which reads the marks cleared
// here.
void merge_flag_face_nodes() {
  if (merge_command_count == 0 && entries_of(command_merge_node_to_face) == 0) return;
  const int32_t n = n_nodes;
  // Scales face areas by type before they are compared: an area of 9 counts as 9 on type 2 but as
  // about 1 on type 4.
  static constexpr double type_weight[7] = {0.0, 2.0, 1.0, 0.5, 0.1111, 0.1111, 0.0625};
  std::vector<int32_t> freed(static_cast<size_t>(n), 0), marked(static_cast<size_t>(n), 0);
  auto start = [](int32_t k) { return ia[ip_jcon1 + 2 * int64_t{k - 1}]; };
  auto constrained = [&](int32_t k) {
    // At least two list entries and not yet freed. Freed nodes drop out at once, so of two nodes
    // tied to each other only one is let go.
    return start(k + 1) - start(k) >= 2 && freed[static_cast<size_t>(k - 1)] != 1;
  };
  // A dot product below -0.1 means normals more than about 96 degrees apart, so v then counts as a
  // face opposite to e.
  const double limit = static_cast<double>(-0.1f);
  for (int32_t e = 1; e <= n_faces; ++e) {
    if (!is_exterior(e)) continue;
    int32_t nodes[max_face_nodes];
    face_nodes(e, nodes);
    const int32_t type = face_type(e);
    const int32_t corners = face_corner(e, 4) != 0 ? 4 : 3;
    const int32_t count = face_node_count(type);
    int32_t constrained_corners = 0, constrained_extras = 0;
    for (int32_t k = 0; k < count; ++k)
      if (nodes[k] > 0 && constrained(nodes[k])) (k < corners ? constrained_corners : constrained_extras) += 1;
    const int32_t extras = count - corners;
    if (!(constrained_corners == corners || (extras > 0 && constrained_extras == extras))) continue;
    const double* ne = ra + ip_face_norm + 3 * int64_t{e - 1};
    const double weighted_e = ra[ip_face_area + e - 1] * type_weight[type];
    for (int32_t k = 0; k < count; ++k) {
      const int32_t m = nodes[k];
      if (m <= 0 || !constrained(m)) continue;
      bool smaller = false;
      // Looks through the faces around the master nodes of m. One opposite face of smaller
      // weighted area is enough for e to leave this node alone, as the smaller side is to keep its
      // ties.
      for (int32_t p = start(m); p < start(m + 1) && !smaller; ++p) {
        const int32_t u = ia[ip_jcon2 + p - 1];
        if (u <= 0) continue;
        for (int32_t q = ia[ip_node_face_ptr + u - 1]; q < ia[ip_node_face_ptr + u]; ++q) {
          const int32_t v = ia[ip_node_face_list + q - 1];
          const double* nv = ra + ip_face_norm + 3 * int64_t{v - 1};
          if (ne[0] * nv[0] + ne[1] * nv[1] + ne[2] * nv[2] < limit &&
              weighted_e > ra[ip_face_area + v - 1] * type_weight[face_type(v)]) {
            smaller = true;
            break;
          }
        }
      }
      if (smaller) continue;
      for (int32_t p = start(m); p < start(m + 1); ++p) {
        const int32_t w = ia[ip_jcon2 + p - 1];
        if (w <= 0) continue;
        // Frees w only if its own list names m; a one-way tie stays.
        for (int32_t q = start(w); q < start(w + 1); ++q)
          if (ia[ip_jcon2 + q - 1] == m) {
            freed[static_cast<size_t>(w - 1)] = 1;
            marked[static_cast<size_t>(w - 1)] = 1;
            break;
          }
      }
    }
  }
  for (int32_t k = 1; k <= n; ++k) {
    if (marked[static_cast<size_t>(k - 1)] == 0) continue;
    // Level 0: the constraint resolution treats the node as free.
    ia[ip_jcon1 + 2 * int64_t{k - 1} + 1] = 0;
    // A tie is held in several places and has to be cleared in each. Kind 0 hides the slots from
    // the reports, and with tie_command 0 the node matches no command in merge_tributary_areas, so
    // it gets no failure record. The node's entries in ip_jcon2 stay in place.
    int32_t* records = tie_work.face_records.get() + tie_slot_size * tie_slots * int64_t{k - 1};
    for (int32_t slot = 0; slot < tie_slots; ++slot)
      records[tie_slot_size * slot + tie_word::kind] = 0;
    merge_work.tied_flag[static_cast<size_t>(k - 1)] = 0;
    merge_work.tie_command[static_cast<size_t>(k - 1)] = 0;
    merge_work.tied_face[static_cast<size_t>(k - 1)] = 0;
    ia[ip_merge_level + k - 1] = 0;
  }
}

void merge_report_tied_faces() {
  if (merge_command_count == 0 && entries_of(command_merge_node_to_face) == 0) return;
  if (output_enabled == 0 || !tie_work.face_records) return;
  const int32_t* records = tie_work.face_records.get();
  for (int32_t c = 1; c <= merge_command_count + 1; ++c) {
    std::vector<int32_t> nodes, faces;
    for (int32_t k = 1; k <= n_nodes; ++k)
      for (int32_t slot = 0; slot < tie_slots; ++slot) {
        const int32_t* r = records + tie_slot_size * (tie_slots * int64_t{k - 1} + slot);
        if (r[tie_word::kind] == 0 || r[tie_word::command] != c) continue;
        nodes.push_back(node_i2u(k));
        const int32_t* query = r + tie_word::corners;
        // Runs parallel to nodes: entry i of both lists describes one tie, and a node with two
        // ties under the command appears twice.
        faces.push_back(face_find_by_nodes(query));
      }
    if (nodes.empty()) continue;
    report_bin_ints(4001, c, nodes);
    report_bin_ints(4002, c, faces);
  }
}

void print_merge_definitions() {
  if (merge_command_count <= 0 || output_enabled == 0) return;
  report_int("[ MERGE DEFINITIONS ]", 0, 21, 0);
  report_blank_line();
  // Per command its constraint ties (tie kind 1 in a slot) and its tied
  // spring entries.
  std::vector<int32_t> merged(static_cast<size_t>(merge_command_count) + 2, 0);
  const auto count = [&](int32_t c) {
    if (c >= 1 && c <= merge_command_count) ++merged[static_cast<size_t>(c)];
  };
  if (tie_work.face_records)
    for (int64_t k = 0; k < tie_slots * int64_t{n_nodes}; ++k) {
      const int32_t* r = tie_work.face_records.get() + tie_slot_size * k;
      // Spring slots are passed over here because the spring entries counted next stand for them.
      if (r[tie_word::kind] == tie_kind_constraint) count(r[tie_word::command]);
    }
  for (int32_t e = spring_count + 1; e <= spring_count + tied_spring_entry_count; ++e)
    count(round_half_away(ra[ip_spring_data + spring_data_size * int64_t{e - 1} + 5]));
  for (int32_t c = 1; c <= merge_command_count; ++c) {
    if (c > entries_of(command_merge)) {
      report_int("  COMMAND ID                  ", c, label_width, 10);
      report_text("  TITLE                       ", stored_title(c), label_width);
      report_int("  Number of merged nodes      ", merged[static_cast<size_t>(c)], label_width, 10);
      report_blank_line();
      continue;
    }
    const MergeCommand m = read_command(c);
    report_int("  COMMAND ID                  ", c, label_width, 10);
    report_text("  TITLE                       ", stored_title(c), label_width);
    report_text("  Slave type                  ", entity_type_name(m.slave_type), label_width);
    report_int("  Slave ID                    ", m.slave_id, label_width, 10);
    report_text("  Master type                 ", entity_type_name(m.master_type), label_width);
    report_int("  Master ID                   ", m.master_id, label_width, 10);
    report_real("  Tolerance                   ", m.tolerance, label_width);
    report_int("  Number of merged nodes      ", merged[static_cast<size_t>(c)], label_width, 10);
    for (int32_t k = 1; k <= entries_of(command_merge_failure); ++k) {
      // The first definition with the command's failure ID is the one shown, as in
      // merge_build_failure_records; the values are the deck's, before the adjustments made there.
      if (m.failure_id == 0 || entry_int(command_merge_failure, k, 1) != m.failure_id) continue;
      const int32_t model = entry_int(command_merge_failure, k, 2);
      auto real = [&](int32_t r) { return entry_real(command_merge_failure, k, r); };
      if (model == 1) {
        report_int("  Failure ID                  ", m.failure_id, label_width, 10);
        report_int("  Failure type                ", 1, label_width, 10);
        report_real("  sig_fail                    ", real(1), label_width);
        report_real("  tau_fail                    ", real(2), label_width);
        report_real("  GI                          ", real(3), label_width);
        report_real("  GII                         ", real(4), label_width);
        report_real("  Reference length            ", real(5), label_width);
      } else if (model == 2) {
        report_int("  Failure ID                  ", m.failure_id, label_width, 10);
        report_int("  Failure type                ", 2, label_width, 10);
        report_real("  Tensile failure force       ", real(1), label_width);
        report_real("  Shear failure force         ", real(2), label_width);
      }
      break;
    }
    if (m.geometry_id != 0) report_int(" Geometry ID                  ", m.geometry_id, label_width, 10);
    report_blank_line();
  }
  if (entries_of(command_merge_node_to_face) > 0) {
    report_int("  COMMAND ID                  ", merge_command_count + 1, label_width, 10);
    report_text("  TITLE                       ", "automatic merge", label_width);
    report_blank_line();
  }
}

// To be called once the failure records are built, because they read the marks, faces, coordinates
// and areas held in merge_work. The search needs command_penalty as well, so it cannot run again
// without a new set-up.
void merge_setup_release() {
  merge_work = MergeSetupWork{};
  command_penalty.clear();
}
