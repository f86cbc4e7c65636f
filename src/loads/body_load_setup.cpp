/*
 * Fills the run-time data of gravity and centrifugal loads from the input entries, checking and
 * echoing them on the way. Gravity goes straight into fixed slots in one sweep. Centrifugal loads
 * need two sweeps, because the element list can be created only after the first has counted its
 * length. Each centrifugal entry flags nodes, and the solid elements whose corners are all flagged
 * form its range in one shared list. User identifiers are translated to internal ones for storage,
 * while the report shows those of the input.
 */
#include "loads/body_load_setup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "loads/load_setup_support.h"
#include "loads/load_state.h"
#include "model/geometry/entity_selection.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t title_width = 80;
constexpr int32_t echo_title_width = 31;

// Fetches the title and also sets has_title, which the callers need to name the right input line
// in their error messages.
std::string entry_title_text(int32_t code, int32_t entry, int32_t& has_title) {
  return title_or_default(load_entry_title(code, entry, title_width), title_width, has_title);
}

std::string echo_title(const std::string& title) { return title.substr(0, echo_title_width); }

// The data card follows the title line when the title has text.
int32_t card_line(int32_t has_title) { return has_title != 0 ? 2 : 1; }

constexpr const char* axis_letter[4] = {"", "X", "Y", "Z"};

// The entity types a centrifugal entry may name; for other types the caller reports an error.
bool centrifugal_entity_type(int32_t type) {
  return type == entity_node || type == entity_node_set || type == entity_part ||
         type == entity_part_set || type == entity_all_parts;
}

// Fields of a centrifugal entry, integers then reals.
struct CentrifugalEntry {
  int32_t entity_type, entity_id, curve_id, csys_id, reverse;
  double start, end;
};

CentrifugalEntry read_centrifugal(int32_t g) {
  const int32_t code = command_load_centrifugal;
  return {entry_int(code, g, 1), entry_int(code, g, 2), entry_int(code, g, 3), entry_int(code, g, 4),
          entry_int(code, g, 5), entry_real(code, g, 1), entry_real(code, g, 2)};
}

// The section heading is written with the first entry alone, so entries have to be echoed in order
// starting from 1.
void echo_centrifugal(int32_t g, const std::string& title, const CentrifugalEntry& e) {
  if (g == 1) {
    report_int("[ CENTRIFUGAL LOADING ]", 0, 23, 0);
    report_blank_line();
  }
  report_text(label_text("TITLE"), echo_title(title), label_width);
  report_text(label_text("Entity type"), pad_right(entity_type_name(e.entity_type), 20), label_width);
  report_int(label_text("Entity ID"), e.entity_id, label_width, 10);
  report_int(label_text("Curve ID"), e.curve_id, label_width, 10);
  report_int(label_text("Coordinate system ID"), e.csys_id, label_width, 10);
  report_real(label_text("Start time"), e.start, label_width);
  report_real(label_text("End time"), e.end, label_width);
  report_text(label_text("Reversed force direction"), e.reverse != 0 ? "yes" : "no ", label_width);
  report_blank_line();
}

// Flags the entity's nodes (with the edge and face nodes among them);
// reports an entity that does not exist and an unsupported type.
void mark_centrifugal_nodes(int32_t g, int32_t line, const CentrifugalEntry& e,
                            std::vector<int32_t>& flags) {
  // The vector is reused from entry to entry; without the reset an entry would also collect the
  // elements of those before it.
  std::fill(flags.begin(), flags.end(), 0);
  // Copies are passed on because the marking call can change them: an id of -1 afterwards is read
  // as an entity that was not found. The entry itself keeps its values for the messages below.
  int32_t type = e.entity_type, id = e.entity_id;
  if (centrifugal_entity_type(type) || type == entity_geometry) mark_entity_nodes(flags, type, id, 0);
  const int32_t missing = missing_entity_message(e.entity_type);
  if (id == -1 && missing != 0) input_error(command_load_centrifugal, g, line, 2, missing, 1);
  if (!centrifugal_entity_type(e.entity_type))
    input_error(command_load_centrifugal, g, line, 1, message_invalid_entity_type, 1);
  // Runs after the entity's own nodes are flagged, since the edge and face nodes are derived from
  // them.
  mark_higher_order_nodes(flags);
}

// An element counts as selected when all its corners are flagged; one outside corner or an empty
// corner slot rules it out. Edge and face nodes are not tested, so an element on the border of a
// node set is left out unless the set holds all its corners.
bool corners_flagged(int32_t element, int32_t family, const std::vector<int32_t>& flags) {
  int32_t nodes[max_element_nodes];
  ELEMENT_NODES(&element, &family, nodes);
  for (int32_t k = 0; k < corner_node_count[family]; ++k) {
    // Node numbers start at 1, so the test for a missing node must come before the lookup at
    // number minus 1.
    if (nodes[k] < 1 || flags[static_cast<size_t>(nodes[k] - 1)] == 0) return false;
  }
  return true;
}

}  // namespace

void init_load_gravity() {
  const int32_t code = command_load_gravity;
  const int32_t entries = command_count[code];
  // Only three slots exist: a fourth entry is refused before any is written.
  if (entries > gravity_slot_count) input_error(code, 2, 0, 0, message_multiple_commands, 1);
  for (int32_t i = 1; i <= std::min(entries, gravity_slot_count); ++i) {
    // Entries count from 1 and slots from 0.
    const int32_t h = i - 1;
    int32_t has_title = 0;
    const std::string title = entry_title_text(code, i, has_title);
    const int32_t line = card_line(has_title);
    const int32_t direction = entry_int(code, i, 1);
    const int32_t curve_id = entry_int(code, i, 2);
    const int32_t switch_value = entry_int(code, i, 3);
    const int32_t csys_id = entry_int(code, i, 4);
    // A direction outside the three axes would read past the axis table.
    if (direction < 1 || direction > 3) input_error(code, i, line, 1, message_invalid_direction, 1);
    gravity_direction[h] = direction;
    // The input switch turns the load on added mass off, so it is inverted here: 0 stores 1 and is
    // echoed as yes, 1 stores 0 and is echoed as no.
    gravity_added_mass[h] = 1 - switch_value;
    gravity_curve[h] = curve_u2i(curve_id, 0);
    gravity_csys[h] = 0;
    // An identifier of 0 means that no local system is given and is valid; a nonzero one that
    // translates to 0 does not exist and is an error.
    if (csys_id != 0) {
      gravity_csys[h] = csys_u2i(csys_id, 0);
      if (gravity_csys[h] == 0) input_error(code, i, line, 4, message_invalid_csys_id, 1);
    }
    if (gravity_curve[h] == 0) input_error(code, i, line, 2, message_invalid_curve, 1);
    if (i == 1) {
      report_int("[ GRAVITY LOADING ]", 0, 19, 0);
      report_blank_line();
    }
    report_text(label_text("TITLE"), echo_title(title), label_width);
    report_text(label_text("Direction"), axis_letter[direction], label_width);
    report_int(label_text("Curve ID"), curve_id, label_width, 10);
    report_text(label_text("Gravity load on added mass"), gravity_added_mass[h] != 0 ? "yes" : "no ",
                label_width);
    report_int(label_text("Local coordinate system ID"), csys_id, label_width, 10);
    report_blank_line();
    // Uses the translated curve, so it has to follow the lookup above, while the range warning
    // names the curve by its input number.
    load_curve(gravity_curve[h], sim_time, gravity_value[h]);
    warn_curve_range("*LOAD_GRAVITY", curve_id, end_time);
  }
}

// Both passes walk the entries in the same order and repeat the same selection, so the counts of
// pass 1 match what pass 2 stores. The warnings and the echo belong to pass 1, which keeps them
// from appearing twice.
void init_load_centrifugal(int32_t pass, int32_t& selected_count) {
  const int32_t code = command_load_centrifugal;
  const int32_t n = command_count[code];
  selected_count = 0;
  std::vector<int32_t> flags(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  int32_t stored = 0;
  for (int32_t g = 1; g <= n; ++g) {
    set_error_context(code, g, -1, -1);
    int32_t has_title = 0;
    const std::string title = entry_title_text(code, g, has_title);
    const int32_t line = card_line(has_title);
    CentrifugalEntry e = read_centrifugal(g);
    const int32_t csys = csys_u2i(e.csys_id, 0);
    // Unlike for gravity, a coordinate system is required here, so an identifier of 0 gets no
    // exemption.
    if (csys == 0) input_error(code, g, line, 4, message_invalid_csys, 1);
    const int32_t curve = curve_u2i(e.curve_id, 0);
    if (curve == 0) input_error(code, g, line, 3, message_invalid_curve, 1);
    // An end time of 0 means no end. The replacement comes before the echo, so the report shows
    // 1e20, and the curve check below uses the end of the run instead.
    if (e.end == 0.0) e.end = 1e20;
    if (pass == 1) {
      warn_curve_range("*LOAD_CENTRIFUGAL", e.curve_id, std::min(e.end, end_time));
      echo_centrifugal(g, title, e);
    }
    // Each entry owns a fixed-width record in both arrays: system, curve and reversal flag as
    // integers, start and end time as reals.
    const int64_t i = ip_cent_idata + load_record_width * int64_t{g - 1};
    const int64_t r = ip_cent_rdata + load_record_width * int64_t{g - 1};
    ia[i] = csys;
    ia[i + 1] = curve;
    ia[i + 2] = e.reverse;
    ra[r] = e.start;
    ra[r + 1] = e.end;
    mark_centrifugal_nodes(g, line, e, flags);
    // Each entry's elements fill its range from the end backwards.
    std::vector<std::pair<int32_t, int32_t>> selected;
    for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
      for (int32_t element = 1; element <= element_count[family]; ++element) {
        if (corners_flagged(element, family, flags)) selected.emplace_back(element, family);
      }
    }
    // Positions in the list count from 1. Entries that select 3 and 2 elements give the pointers
    // 1, 4 and 6; an entry that selects nothing has the same pointer as the next one.
    ia[ip_cent_ptr + g - 1] = stored + 1;
    if (pass == 2) {
      // With 3 elements already stored and 2 selected, w starts at 5 and the elements land in
      // places 5 and 4. The last write is at stored + 1, the start of the range.
      int32_t w = stored + static_cast<int32_t>(selected.size());
      for (const auto& [element, family] : selected) {
        ia[ip_cent_node + 2 * int64_t{w - 1}] = element;
        ia[ip_cent_node + 2 * int64_t{w - 1} + 1] = family;
        --w;
      }
    }
    stored += static_cast<int32_t>(selected.size());
  }
  // The closing pointer gives the last entry an end like the others, which is why the segment has
  // one place more than there are entries.
  ia[ip_cent_ptr + n] = stored + 1;
  selected_count = stored;
  set_error_context(0, 0, 0, 0);
}

void setup_body_loads() {
  // Direction 0 marks a slot without a load, as a valid entry has 1 to 3. Clearing all slots first
  // keeps unfilled ones inactive, also when there are no gravity entries.
  for (int32_t h = 0; h < gravity_slot_count; ++h) gravity_direction[h] = 0;
  if (command_count[command_load_gravity] > 0) init_load_gravity();
  centrifugal_count = command_count[command_load_centrifugal];
  if (centrifugal_count == 0) return;
  create_segment("ip_cent_idata", "i", load_record_width * int64_t{centrifugal_count});
  create_segment("ip_cent_rdata", "r", load_record_width * int64_t{centrifugal_count});
  create_segment("ip_cent_ptr", "i", int64_t{centrifugal_count} + 1);
  int32_t selected = 0;
  // The list holds two integers per selected element, its number and its family, and takes its
  // size from the count that pass 1 leaves in selected.
  run_two_pass([&](int32_t pass) { init_load_centrifugal(pass, selected); },
               [&] { create_segment("ip_cent_node", "i", 2 * int64_t{selected}); });
}
