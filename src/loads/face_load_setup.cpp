/*
 * Turns the pressure and shear entries of the input into face-load records. For each entry a flag
 * vector over the mesh faces is filled from the chosen entity, and every face still flagged
 * becomes one record. Each command runs twice: the first pass only counts, the segments are then
 * sized from that count, and the second pass stores the records. Both passes must therefore select
 * the same faces. Pressure has to run before shear, because both share load_face_count as the
 * write position and shear continues where pressure stopped.
 */
#include "loads/face_load_setup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/face_loads.h"
#include "loads/face_visibility.h"
#include "loads/load_setup_support.h"
#include "loads/load_state.h"
#include "model/geometry/entity_selection.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "model/sets/set_records.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "numerics/expression/logical_expressions.h"
#include "state/mesh_counts.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t title_width = 80;

// Consecutive entries of ip_face_2 bound a face's list of adjoining elements, so a difference of 1
// means a single element. Starts of 5 and 6 give an exterior face, 5 and 7 one shared by two
// elements.
bool exterior(int32_t face) { return ia[ip_face_2 + face] - ia[ip_face_2 + face - 1] == 1; }

// The exterior faces whose element belongs to one of the parts (user IDs).
void flag_part_faces(const std::vector<int32_t>& part_ids, int32_t count, std::vector<int32_t>& flags) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (!exterior(face)) continue;
    // An exterior face has one element, so the first pair of its list decides the part.
    const int64_t pair = ip_face_3 + 2 * int64_t{ia[ip_face_2 + face - 1] - 1};
    const int32_t part = element_part(ia[pair], ia[pair + 1]);
    const int32_t user_id = part > 0 ? ia[ip_part_i2u + part - 1] : 0;
    // Only the first count IDs are searched: the vector may end in unused zeros, and those would
    // match the user ID 0 given to a face without a part.
    if (std::find(part_ids.begin(), part_ids.begin() + count, user_id) != part_ids.begin() + count)
      flags[static_cast<size_t>(face - 1)] = 1;
  }
}

void keep_exterior(std::vector<int32_t>& flags) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (!exterior(face)) flags[static_cast<size_t>(face - 1)] = 0;
  }
}

// The title, the command ID and the line of the data card of an entry.
struct EntryHead {
  std::string_view title;
  int32_t id = 0;
  int32_t line = 1;
};

EntryHead entry_head(int32_t code, int32_t e) {
  EntryHead head;
  head.title = load_entry_title(code, e, title_width);
  head.id = entry_int(code, e, 1);
  head.line = 1 + (head.id != 0 ? 1 : 0) + (trim_right(head.title).empty() ? 0 : 1);
  return head;
}

void echo_head(int32_t e, const EntryHead& head) {
  report_int(label_text("DEFINITION"), e, label_width, 10);
  if (head.id != 0) {
    report_int(pad_right("  COMMAND ID", 31), head.id, 31, 10);
  } else {
    report_text(pad_right("  COMMAND ID", 31), "not defined", 31);
  }
  report_text(label_text("TITLE"), load_echo_title(head.title), label_width);
}

// Other entity types, such as a part or a logical expression, print no line here.
void echo_entity(int32_t type, int32_t id) {
  if (type == entity_face_set) report_int(label_text("Face set ID"), id, label_width, 10);
  if (type == entity_geometry_set) report_int(label_text("Geometry set ID"), id, label_width, 10);
  if (type == entity_geometry) report_int(label_text("Geometry ID"), id, label_width, 10);
}

int32_t curve_index(int32_t code, int32_t e, int32_t line, int32_t field, int32_t curve_id) {
  const int32_t curve = curve_u2i(curve_id, 0);
  if (curve == 0) input_error(code, e, line, field, message_invalid_curve, 1);
  return curve;
}

// The position counts from 1. Only the first 8 integers and 6 reals of the record are set; the
// rest of its width is left as it was.
void write_record(int32_t position, const int32_t (&ints)[8], const double (&reals)[6]) {
  const int64_t i = ip_load_iface + load_record_width * int64_t{position - 1};
  const int64_t r = ip_load_rface + load_record_width * int64_t{position - 1};
  for (int k = 0; k < 8; ++k) ia[i + k] = ints[k];
  for (int k = 0; k < 6; ++k) ra[r + k] = reals[k];
}

// The clamp keeps a negative face count from turning into a huge unsigned size.
std::vector<int32_t> face_flags() { return std::vector<int32_t>(static_cast<size_t>(std::max(n_faces, 0)), 0); }

}  // namespace

void select_load_faces(int32_t code, int32_t entry, int32_t line, int32_t type, int32_t id,
                       std::vector<int32_t>& flags) {
  // Callers reuse one vector for all their entries, so the flags of the previous entry must go
  // first; the helpers for parts and expressions only ever set flags.
  std::fill(flags.begin(), flags.end(), 0);
  if (type == entity_all_parts) {
    type = entity_part_set;
    id = all_parts_set;
  }
  switch (type) {
    case entity_face_set:
      // Face sets are not passed through keep_exterior, so a listed interior face stays loaded.
      if (!flag_face_set_faces(id, flags)) input_error(code, entry, line, 2, message_invalid_face_set, 1);
      return;
    case entity_part: {
      if (part_u2i(id, 0) == 0) input_error(code, entry, line, 2, message_invalid_part, 1);
      flag_part_faces({id}, 1, flags);
      return;
    }
    case entity_part_set: {
      std::vector<int32_t> parts(static_cast<size_t>(std::max(n_parts, 1)), 0);
      int32_t count = 0, set_id = id;
      // set_id is a copy because the call reports an unknown set by changing it to -1.
      part_set_parts(parts, count, set_id, 0);
      if (set_id == -1) input_error(code, entry, line, 2, message_invalid_part_set, 1);
      flag_part_faces(parts, count, flags);
      return;
    }
    case entity_geometry_set:
    case entity_geometry: {
      int32_t found = id;
      entity_faces(flags, type, found, 0);
      if (found == -1)
        input_error(code, entry, line, 2,
                    type == entity_geometry ? message_invalid_geometry : message_invalid_geometry_set, 1);
      keep_exterior(flags);
      return;
    }
    case entity_logical: {
      std::vector<int32_t> nodes(static_cast<size_t>(std::max(n_nodes, 0)), 0);
      // Gives errors found while the expression is evaluated the entry and line to point at. The
      // context stays set on return, so the load routines clear it before the next selection.
      set_error_context(code, entry, line, 2);
      logical_expression_nodes(id, nodes, code);
      for (int32_t face = 1; face <= n_faces; ++face) {
        bool all = true;
        for (int k = 0; k < 4; ++k) {
          const int32_t node = ia[ip_face_1 + 6 * int64_t{face - 1} + k];
          // An empty node slot does not count against the face: with nodes 11, 12, 13 and 0 the
          // face is taken when the first three are flagged.
          if (node > 0 && nodes[static_cast<size_t>(node - 1)] == 0) all = false;
        }
        if (all) flags[static_cast<size_t>(face - 1)] = 1;
      }
      keep_exterior(flags);
      return;
    }
    default: input_error(code, entry, line, 1, message_invalid_entity_type, 1); return;
  }
}

void init_load_pressure(int32_t pass) {
  const int32_t code = command_load_pressure;
  // Reset in both passes: it is the count in pass 1 and the write position in pass 2, which must
  // start again from record 1.
  load_face_count = 0;
  if (pass == 1 && output_enabled == 1) open_load_history_file(load_pressure_unit, load_pressure_table_entry);
  if (pass == 2 && load_pressure_count > 0) {
    report_int("[ LOAD PRESSURE ]", 0, 17, 0);
    report_blank_line();
  }
  std::vector<int32_t> flags = face_flags();
  std::vector<std::pair<std::string, int32_t>> titles;
  for (int32_t e = 1; e <= load_pressure_count; ++e) {
    const EntryHead head = entry_head(code, e);
    const int32_t type = entry_int(code, e, 2), entity_id = entry_int(code, e, 3);
    const int32_t curve_id = entry_int(code, e, 4), shadow_id = entry_int(code, e, 5);
    const int32_t merged = entry_int(code, e, 6);
    double scale = entry_real(code, e, 1), start = entry_real(code, e, 2), end = entry_real(code, e, 3);
    const double contact_constant = entry_real(code, e, 4);
    if (scale == 0.0) scale = 1.0;
    if (end == 0.0) end = 1e20;
    // Must already be raised in pass 1, since make_contact_flags tests it between the passes.
    if (contact_constant != 0.0) contact_release_requests += 1;
    const int32_t id = head.id != 0 ? head.id : e;
    // Pressure entries take the output rows after those of the point forces. With 3 forces, entry
    // 2 gets row 5, and each of its records carries that row as integer 8.
    const int32_t row = load_force_count + e;
    ia[ip_load_ioutput + load_record_width * int64_t{row - 1}] = id;
    // The curve need only reach the earlier of the load's end and the run's end. An end time of 0
    // has become 1e20 by now, so such an entry is checked up to end_time.
    if (pass == 1) warn_curve_range("*LOAD_PRESSURE", curve_id, std::min(end, end_time));
    int32_t shadow_csys = 0;
    if (shadow_id != 0) {
      shadow_csys = csys_u2i(shadow_id, 0);
      if (shadow_csys == 0) input_error(code, e, head.line, 7, message_invalid_csys, 1);
    }
    const int32_t curve = curve_index(code, e, head.line, 3, curve_id);
    set_error_context(0, 0, 0, 0);
    select_load_faces(code, e, head.line, type, entity_id, flags);
    // Tested before shadowing, so an entry whose faces all turn out hidden is not an error; it
    // just yields no records.
    if (std::count(flags.begin(), flags.end(), 1) == 0)
      input_error(code, e, head.line, 2, message_no_external_faces, 1);
    double nearest = 0.0;
    if (shadow_csys != 0) nearest = drop_hidden_faces(shadow_csys, flags);
    // The list outlives head, whose title is only a view, so the text is copied.
    if (pass == 1) titles.emplace_back(std::string(head.title), id);
    int32_t faces = 0;
    double area = 0.0;
    // Runs after the hidden faces are dropped, so the echoed count and area cover only the faces
    // that get records.
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (flags[static_cast<size_t>(face - 1)] == 0) continue;
      ++faces;
      area += ra[ip_face_area + face - 1];
    }
    if (pass == 2) {
      echo_head(e, head);
      echo_entity(type, entity_id);
      report_int(label_text("Number of faces"), faces, label_width, 10);
      report_int(label_text("Pressure curve ID"), curve_id, label_width, 10);
      report_real(label_text("Pressure curve scale factor"), scale, label_width);
      report_real(label_text("Start time"), start, label_width);
      report_real(label_text("End time"), end, label_width);
      report_real(label_text("Initial area"), area, label_width);
      if (shadow_id == 0) {
        report_text(label_text("Shadowing ID"), "not active", label_width);
      } else {
        report_int(label_text("Shadowing ID"), shadow_id, label_width, 10);
      }
      report_blank_line();
    }
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (flags[static_cast<size_t>(face - 1)] == 0) continue;
      load_face_count += 1;
      if (pass == 2)
        write_record(load_face_count, {face, curve, 0, merged, 0, 0, 0, row},
                     {scale, start, end, 0.0, nearest, contact_constant});
    }
  }
  if (pass == 1 && output_enabled == 1)
    write_load_title_block(output_units[load_pressure_unit].file, titles);
}

void init_load_shear(int32_t pass, int32_t& record_count) {
  const int32_t code = command_load_shear;
  const int32_t entries = command_count[code];
  // load_face_count is left alone here, because in pass 2 it still holds the number of pressure
  // records and shear is appended behind them.
  record_count = 0;
  if (pass == 2 && entries > 0) {
    report_int("[ LOAD SHEAR ]", 0, 14, 0);
    report_blank_line();
  }
  std::vector<int32_t> flags = face_flags();
  for (int32_t e = 1; e <= entries; ++e) {
    const EntryHead head = entry_head(code, e);
    const int32_t type = entry_int(code, e, 2), entity_id = entry_int(code, e, 3);
    int32_t curve_ids[4];
    for (int k = 0; k < 4; ++k) curve_ids[k] = entry_int(code, e, 4 + k);
    const double start = entry_real(code, e, 1);
    double end = entry_real(code, e, 2);
    if (end == 0.0) end = 1e20;
    if (pass == 1) {
      for (const int32_t curve_id : curve_ids) {
        if (curve_id != 0) warn_curve_range("*LOAD_SHEAR", curve_id, std::min(end, end_time));
      }
    }
    // The traction curve is required. A velocity curve ID of 0 means none and stays 0 in the
    // record, while a nonzero ID must exist.
    int32_t curves[4] = {curve_index(code, e, head.line, 3, curve_ids[0]), 0, 0, 0};
    for (int k = 1; k < 4; ++k) {
      if (curve_ids[k] != 0) curves[k] = curve_index(code, e, head.line, 3 + k, curve_ids[k]);
    }
    set_error_context(0, 0, 0, 0);
    select_load_faces(code, e, head.line, type, entity_id, flags);
    const int32_t faces = static_cast<int32_t>(std::count(flags.begin(), flags.end(), 1));
    record_count += faces;
    // Pass 1 leaves before load_face_count moves, so its faces are counted in record_count alone.
    if (pass == 1) continue;
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (flags[static_cast<size_t>(face - 1)] == 0) continue;
      load_face_count += 1;
      // The third integer is -1 for shear and 0 for pressure. Integers 5 to 7 hold the velocity
      // curves, and the scale is fixed at 1.
      write_record(load_face_count, {face, curves[0], -1, 0, curves[1], curves[2], curves[3], 0},
                   {1.0, start, end, 0.0, 0.0, 0.0});
    }
    echo_head(e, head);
    echo_entity(type, entity_id);
    report_int(label_text("Number of faces"), faces, label_width, 10);
    report_int(label_text("Traction curve ID"), curve_ids[0], label_width, 10);
    report_int(label_text("x-velocity curve ID"), curve_ids[1], label_width, 10);
    report_int(label_text("y-velocity curve ID"), curve_ids[2], label_width, 10);
    report_int(label_text("z-velocity curve ID"), curve_ids[3], label_width, 10);
    report_real(label_text("Start time"), start, label_width);
    report_real(label_text("End time"), end, label_width);
    report_blank_line();
  }
}

namespace {

bool contact_flags_made = false;

void make_contact_flags() {
  // Both commands call this between their passes; the flag keeps the segment from being created a
  // second time.
  if (contact_release_requests > 0 && !contact_flags_made) {
    create_segment("ip_cont_active", "i", n_nodes);
    contact_flags_made = true;
  }
}

// The count is what one command adds, not the total. With 40 pressure and 10 shear records the
// calls get 40 and 10, and shear fills positions 41 to 50.
void grow_face_records(int32_t count) {
  create_segment("ip_load_iface", "i", load_record_width * int64_t{count});
  create_segment("ip_load_rface", "r", load_record_width * int64_t{count});
}

}  // namespace

void setup_pressure_and_shear_loads() {
  contact_flags_made = false;
  // Needed when there is no pressure entry: init_load_shear never resets the position itself, and
  // its first record must still land at 1.
  load_face_count = 0;
  if (load_pressure_count > 0) {
    run_two_pass([](int32_t pass) { init_load_pressure(pass); },
                 [] {
                   grow_face_records(load_face_count);
                   make_contact_flags();
                 });
  }
  if (command_count[command_load_shear] > 0) {
    int32_t shear_records = 0;
    run_two_pass([&](int32_t pass) { init_load_shear(pass, shear_records); },
                 [&] {
                   grow_face_records(shear_records);
                   make_contact_flags();
                 });
  }
}
