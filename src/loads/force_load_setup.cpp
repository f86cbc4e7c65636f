/*
 * Turns the force entries of the input into load records: nodal records for nodes and node
 * selections, slots in the rigid-body tables for parts. init_load_force runs once per pass; for
 * each entry it reads the data, resolves curve and coordinate system, and hands over to
 * add_entity_records. Pass 1 counts the nodal records, fills the rigid-body slots and starts the
 * history file, while pass 2 stores the records and echoes the entries. setup_load_force passes
 * run_two_pass both this routine and the allocation sized by the count. The two passes must select
 * the same nodes, or the records would not fit their segments.
 */
#include "loads/force_load_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/message_codes.h"
#include "state/connector_counts.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/load_setup_support.h"
#include "loads/load_state.h"
#include "loads/point_forces.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_selection.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"
#include "model/parts/part_tables.h"
#include "model/sets/set_records.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "numerics/expression/logical_expressions.h"
#include "state/mesh_counts.h"
#include "numerics/transform_entries.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t code = command_load_force;
constexpr int32_t title_width = 80;

// Tied to the table layout: ten slots of ten values make 100 per direction, and six directions
// make 600 per body.
constexpr int32_t rigid_load_slots = 10;

struct ForceEntry {
  int32_t number, id, entity_type, entity_id, direction, curve_id, csys_id, transform;
  double scale, start, end;
  std::string_view title;
  int32_t line;  // line offset of the data card
  // Internal numbers found from curve_id and csys_id, which hold the numbers as the user wrote
  // them; zero means none was found or given.
  int32_t curve = 0, csys = 0;
};

ForceEntry read_entry(int32_t e) {
  ForceEntry f{};
  f.number = e;
  f.id = entry_int(code, e, 1);
  f.entity_type = entry_int(code, e, 2);
  f.entity_id = entry_int(code, e, 3);
  f.direction = entry_int(code, e, 4);
  f.curve_id = entry_int(code, e, 5);
  f.csys_id = entry_int(code, e, 6);
  f.transform = entry_int(code, e, 7);
  f.scale = entry_real(code, e, 1);
  f.start = entry_real(code, e, 2);
  f.end = entry_real(code, e, 3);
  // A scale or end time of zero stands for a value left out, so a scale of zero cannot be used to
  // switch a load off.
  if (f.scale == 0.0) f.scale = 1.0;
  if (f.end == 0.0) f.end = 1e10;
  f.title = load_entry_title(code, e, title_width);
  // The optional id and title each take a line of their own before the data: with both present the
  // data card has offset 3, with neither offset 1.
  f.line = 1 + (f.id != 0 ? 1 : 0) + (trim_right(f.title).empty() ? 0 : 1);
  return f;
}

void error(const ForceEntry& f, int32_t field, int32_t message) {
  input_error(code, f.number, f.line, field, message, 1);
}

void store_record(int32_t pass, const ForceEntry& f, int32_t node, double factor) {
  // The count rises in either pass and serves as the 1-based number of the record; without a reset
  // at the start of each pass, pass 2 would write behind the segment.
  load_node_count += 1;
  if (pass != 2) return;
  const int64_t i = ip_node_iload + load_record_width * int64_t{load_node_count - 1};
  const int64_t r = ip_node_rload + load_record_width * int64_t{load_node_count - 1};
  ia[i] = node;
  ia[i + 1] = f.curve;
  ia[i + 2] = f.direction;
  ia[i + 3] = f.csys;
  // An entry without an id of its own goes by its position in the input, the same rule as for the
  // output table in init_load_force.
  ia[i + 4] = f.id != 0 ? f.id : f.number;
  ia[i + 5] = f.number;
  ra[r] = factor;
  ra[r + 1] = f.start;
  ra[r + 2] = f.end;
}

// The nodes of a set-like entity, flagged; false when it does not exist
// (reported here).
bool flag_entity_nodes(const ForceEntry& f, std::vector<int32_t>& nodes) {
  // A working copy: a value of -1 after the call is how the selectors below report an entity that
  // does not exist.
  int32_t id = f.entity_id;
  switch (f.entity_type) {
    case entity_node_set:
      node_set_nodes(id, 12, nodes, code);
      if (id == -1) error(f, 2, message_invalid_node_set);
      return id != -1;
    case entity_face_set: {
      // The size is held at zero or above because a negative count would turn into a huge unsigned
      // one.
      std::vector<int32_t> faces(static_cast<size_t>(std::max(n_faces, 0)), 0);
      if (!flag_face_set_faces(id, faces)) {
        error(f, 2, message_invalid_face_set);
        return false;
      }
      flag_nodes_of_faces(faces, nodes);
      return true;
    }
    case entity_geometry_set:
      set_geometry_nodes(id, nodes, 0);
      if (id == -1) error(f, 2, message_invalid_geometry_set);
      return id != -1;
    case entity_geometry:
      // This case raises no error of its own on a missing geometry, so the position of the entry
      // is set before the call.
      set_error_context(code, f.number, f.line, 2);
      geometry_select_nodes(id, nodes, code);
      return id != -1;
    default:
      // An expression that selects nothing still returns true; the caller's test for zero mass
      // then catches the empty selection.
      set_error_context(code, f.number, f.line, 2);
      logical_expression_nodes(id, nodes, code);
      return true;
  }
}

// A part force acts on the part's rigid body (the body the part was merged
// into): the first free of its ten slots in the row of the direction.
void add_rigid_body_slot(const ForceEntry& f, int32_t part) {
  if (part_material_type(part) != material_type_rigid) {
    error(f, 2, message_part_must_be_rigid);
    return;
  }
  const int32_t stored =
      round_half_away(ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_rigid_master - 1]);
  // The master part is kept as a real and therefore rounded. Zero means the part was not merged
  // and stands for itself.
  const int32_t key = stored != 0 ? stored : part;
  int32_t body = 0;
  for (int32_t b = 1; b <= n_rigid_bodies; ++b)
    if (ia[ip_rigid_pid + b - 1] == key) body = b;
  // The direction has already been reported by init_load_force; the test is repeated because the
  // offset below would otherwise leave the body's rows.
  if (body == 0 || f.direction < 1 || f.direction > 6) return;
  for (int32_t slot = 1; slot <= rigid_load_slots; ++slot) {
    // Body 2, direction 3, slot 4 gives 600 + 200 + 30 = 830.
    const int64_t o = 600 * int64_t{body - 1} + 100 * (f.direction - 1) + 10 * (slot - 1);
    // A nonzero curve number marks a slot as taken.
    if (ia[ip_rigid_iload + o] != 0) continue;
    ia[ip_rigid_iload + o] = f.curve;
    ia[ip_rigid_iload + o + 1] = f.csys;
    ra[ip_rigid_rload + o] = f.scale;
    ra[ip_rigid_rload + o + 1] = f.start;
    ra[ip_rigid_rload + o + 2] = f.end;
    return;
  }
  // Reached when all ten slots of this body and direction are in use, so the eleventh load is
  // rejected.
  error(f, 2, message_too_many_rigid_loads);
}

void add_entity_records(int32_t pass, const ForceEntry& f) {
  switch (f.entity_type) {
    case entity_node: {
      int32_t node_offset = 0, element_offset = 0, part_offset = 0;
      if (f.transform > 0) transform_get_idata(node_offset, element_offset, part_offset, f.transform);
      // Entity 0 is sent straight to the error, since adding a transform offset could turn it into
      // the number of an existing node.
      const int32_t node = f.entity_id != 0 ? node_u2i(f.entity_id + node_offset, 0) : 0;
      if (node == 0) {
        error(f, 2, message_invalid_node);
        return;
      }
      store_record(pass, f, node, f.scale);
      return;
    }
    case entity_node_set:
    case entity_face_set:
    case entity_geometry_set:
    case entity_geometry:
    case entity_logical: {
      std::vector<int32_t> nodes(static_cast<size_t>(std::max(n_nodes, 0)), 0);
      if (!flag_entity_nodes(f, nodes)) return;
      double total = 0.0;
      for (int32_t k = 1; k <= n_nodes; ++k) {
        if (nodes[static_cast<size_t>(k - 1)] != 0) total += ra[ip_node_mass + k - 1];
      }
      // The force is spread by nodal mass: a selection without mass has no
      // shares.
      if (!(total > 0.0)) {
        error(f, 2, message_zero_mass);
        return;
      }
      for (int32_t k = 1; k <= n_nodes; ++k) {
        if (nodes[static_cast<size_t>(k - 1)] != 0)
          store_record(pass, f, k, ra[ip_node_mass + k - 1] * f.scale / total);
      }
      return;
    }
    case entity_part: {
      int32_t node_offset = 0, element_offset = 0, part_offset = 0;
      if (f.transform > 0) transform_get_idata(node_offset, element_offset, part_offset, f.transform);
      const int32_t part = part_u2i(f.entity_id + part_offset, 0);
      if (part == 0) {
        error(f, 2, message_invalid_part);
        return;
      }
      // Slots are filled in one pass only, as a second pass would take another slot for the same
      // load. Parts add nothing to load_node_count.
      if (pass == 1) add_rigid_body_slot(f, part);
      return;
    }
    default:
      error(f, 1, message_invalid_entity_type);
      return;
  }
}

void echo_entry(const ForceEntry& f) {
  if (f.number == 1) {
    report_int("[ LOAD FORCE ]", 0, 14, 0);
    report_blank_line();
  }
  report_int(label_text("DEFINITION"), f.number, label_width, 10);
  report_text(label_text("TITLE"), load_echo_title(f.title), label_width);
  // Stays null for types without a label, such as logical expressions, and the entity row is then
  // left out.
  const char* entity_label = nullptr;
  switch (f.entity_type) {
    case entity_node: entity_label = "Node ID"; break;
    case entity_node_set: entity_label = "Node set ID"; break;
    case entity_face_set: entity_label = "Face set ID"; break;
    case entity_part: entity_label = "Part ID"; break;
    case entity_geometry_set: entity_label = "Geometry set ID"; break;
    case entity_geometry: entity_label = "Geometry ID"; break;
    default: break;
  }
  if (entity_label != nullptr) report_int(label_text(entity_label), f.entity_id, label_width, 10);
  report_text(label_text("Force direction"), f.direction == 1 ? "X" : (f.direction == 2 ? "Y" : "Z"),
              label_width);
  report_int(label_text("Force curve ID"), f.curve_id, label_width, 10);
  report_real(label_text("Force curve scale factor"), f.scale, label_width);
  report_int(label_text("Local coordinate system ID"), f.csys_id, label_width, 10);
  report_real(label_text("Start time"), f.start, label_width);
  report_real(label_text("End time"), f.end, label_width);
  report_blank_line();
}

}  // namespace

void init_load_force(int32_t pass) {
  // Each pass counts from zero, so that pass 2 gives the records the same numbers as pass 1 did.
  load_node_count = 0;
  const int32_t entries = load_force_count;
  if (pass == 1 && output_enabled == 1) open_load_history_file(load_force_unit, load_force_table_entry);
  std::vector<std::pair<std::string, int32_t>> titles;
  for (int32_t e = 1; e <= entries; ++e) {
    ForceEntry f = read_entry(e);
    const int32_t id = f.id != 0 ? f.id : e;
    ia[ip_load_ioutput + load_record_width * int64_t{e - 1}] = id;
    if (pass == 1) {
      // The curve is checked only as far as the run can use it: an end time left at 1e10 is cut to
      // end_time.
      warn_curve_range("*LOAD_FORCE", f.curve_id, std::min(f.end, end_time));
      titles.emplace_back(std::string(f.title), id);
    }
    // Failed lookups are reported but do not stop the loop, so one run can show the errors of
    // several entries.
    f.curve = curve_u2i(f.curve_id, 0);
    if (f.curve == 0) error(f, 4, message_invalid_curve);
    if (f.csys_id != 0) {
      f.csys = csys_u2i(f.csys_id, 0);
      if (f.csys == 0) error(f, 6, message_invalid_csys);
    }
    // Node records take the three force axes only; a part's rigid body also
    // takes the three moments.
    const int32_t largest = f.entity_type == entity_part ? 6 : 3;
    if (f.direction < 1 || f.direction > largest) error(f, 3, message_invalid_direction);
    add_entity_records(pass, f);
    if (pass == 2) echo_entry(f);
  }
  // The titles are written after the loop, when the list is complete, into the file opened at the
  // start of this pass.
  if (pass == 1 && output_enabled == 1) write_load_title_block(output_units[load_force_unit].file, titles);
  // Clears the position left behind by the selections, so that later messages are not tied to a
  // force entry.
  set_error_context(0, 0, 0, 0);
}

void setup_load_force() {
  // Reset ahead of the early return, so a model without force entries ends up with a count of
  // zero.
  load_node_count = 0;
  if (load_force_count == 0) return;
  run_two_pass([](int32_t pass) { init_load_force(pass); },
               [] {
                 // Runs on the count left by pass 1, so it must come after that pass and before
                 // pass 2 writes its records.
                 create_segment("ip_node_iload", "i", load_record_width * int64_t{load_node_count});
                 create_segment("ip_node_rload", "r", load_record_width * int64_t{load_node_count});
               });
}
