/*
 * Turns the component entries of the deck into node, solid and prism rows, running the same
 * generators once to count and once to write. generate_components resets the shared pass state,
 * copies each entry out of the records and hands it to the generator for its type. The generator
 * reads its fields through ComponentEntry, passes rows to the write functions with local node
 * numbers, and ends with finish_component, which moves the node base on for the next entry. The
 * write functions return at once outside pass 2, so row space and command counts are the caller's
 * business between and after the passes.
 */
#include "mesh_edit/components/component_generation.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "database/array_growth.h"
#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "mesh_edit/components/component_support.h"
#include "model/setup_support.h"
#include "state/coordinate_system_record.h"
#include "state/setup_counts.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// Cards 1 to 3 take 7, 8 and 7 reals, and cards 4 to 11 take 8 each: 22 + 64 = 86.
constexpr int32_t component_reals = 86;
constexpr int32_t title_length = 160;
constexpr int32_t label_width = 30;

// The numbering and row state of one pass.
struct PassState {
  int32_t pass = 1;
  // Highest node ID in use before the current entry, so its local node 1 becomes node_base + 1.
  int32_t node_base = 0;
  // Element ID in use when the pass began; it stays fixed during the pass, and finish_component
  // adds the running counts to it.
  int32_t first_element_uid = 0;
  ComponentCounts added;
  DbSlot node_ints, node_reals, solid_ints, prism_ints;
};
// Shared by the driver and the write functions, so only one pass can be under way at a time.
PassState state;
std::vector<ConeRequest> cone_requests;

// The element IDs each entry generated (pass 2), for reports about them.
struct ElementRange {
  // Both ends are inclusive; an entry that wrote no elements has last = first - 1 and matches no
  // ID.
  int32_t first, last, entry, kind;
};
std::vector<ElementRange> element_ranges;

// Types 1 and 6 share the box code through the default, as does an unknown type.
int32_t error_code_of(int32_t type) {
  switch (type) {
    case 2: return code_component_sphere;
    case 3: return code_component_bolt;
    case 4: return code_component_pipe;
    case 5: return code_component_cylinder;
    default: return code_component_box;
  }
}

ComponentEntry read_entry(int32_t k, int32_t pass) {
  ComponentEntry entry;
  entry.entry = k;
  entry.pass = pass;
  entry.type = entry_int(command_component, k, 1);
  entry.transform = entry_int(command_component, k, 2);
  entry.code = error_code_of(entry.type);
  const int64_t reals = entry_width[command_component][db_kind_r];
  // Stops at the record's own width; reals beyond it keep their initial 0, so an omitted card
  // reads as zeros.
  for (int32_t n = 1; n <= component_reals && n <= reals; ++n) entry.real[n] = entry_real(command_component, k, n);
  // Text narrower than a full title is not read at all and counts as a blank title.
  const std::string_view title = entry_width[command_component][db_kind_c] >= title_length
                                     ? entry_text(command_component, k, 1, title_length)
                                     : std::string_view();
  entry.title = std::string(trim(title));
  entry.blank_title = entry.title.empty();
  if (entry.blank_title) entry.title = "-no title-";
  return entry;
}

// Largest user ID among the *NODE entries of the deck (0 without any).
int32_t largest_node_id() {
  int32_t largest = 0;
  for (int32_t k = 1; k <= n_nodes; ++k) largest = std::max(largest, ia[ip_ikey[command_node] + k - 1]);
  return largest;
}

}  // namespace

// ---- the entry ----------------------------------------------------------------

double ComponentEntry::field(int32_t card, int32_t f) const {
  // Position of the field in the 1-based real array: card 2 field 1 is 8, card 3 field 1 is 16,
  // card 5 field 2 is 22 + 8 + 2 = 32. f is not checked against the width of the card, so field 8
  // of card 1 would give field 1 of card 2.
  int32_t n = 0;
  if (card == 1) n = f;
  else if (card == 2) n = 7 + f;
  else if (card == 3) n = 15 + f;
  else n = 22 + 8 * (card - 4) + f;
  return n >= 1 && n <= component_reals ? real[static_cast<size_t>(n)] : 0.0;
}

int32_t ComponentEntry::integer(int32_t card, int32_t f) const { return round_half_away(field(card, f)); }

void ComponentEntry::fail(int32_t card, int32_t f, int32_t message) const {
  input_error(code, -1, line(card), f, message, 1);
  exit_program(1);
}

void ComponentEntry::fail_value(int32_t card, int32_t f, int32_t message, int32_t value) const {
  input_error_value(code, -1, line(card), f, message, 1, value);
  exit_program(1);
}

void ComponentEntry::require_size(int32_t card, int32_t f, double elements, double nodes) const {
  const std::string refusal = db_model_size_refusal(elements, nodes);
  if (!refusal.empty()) input_error_text(code, -1, line(card), f, "The component " + refusal);
}

void ComponentEntry::require_part(int32_t card, int32_t f, bool print_id) const {
  const int32_t id = integer(card, f);
  // part_u2i gives 0 for an ID that names no part.
  if (part_u2i(id, 0) != 0) return;
  if (print_id) fail_value(card, f, message_invalid_part, id);
  fail(card, f, message_invalid_part);
}

ComponentFrame component_frame(const ComponentEntry& entry, int32_t f, bool any_type) {
  ComponentFrame frame;
  const int32_t id = entry.integer(1, f);
  // ID 0 keeps the default frame, whose unit axes and zero origin leave points unchanged.
  if (id == 0) return frame;
  // Reported here rather than by the look-up, so that the report names the
  // entry's file and line.
  const int32_t system = csys_u2i(id, 0);
  // Leaves the function, so the offsets below are formed only from a 1-based index that was found.
  if (system == 0) entry.fail(1, f, message_invalid_csys);
  const int64_t ints =
      ip_csys_idat + int64_t{csys_record_width} * (system - 1) - 1;  // ia[ints + k] is word k
  if (!any_type && ia[ints + csys_iword::type] == csys_type_cylindrical)
    entry.fail(1, f, message_invalid_csys_type);
  const int64_t reals = ip_csys_rdat + int64_t{csys_record_width} * (system - 1) - 1;
  for (int c = 0; c < 3; ++c) {
    frame.o[c] = ra[reals + csys_rword::origin + c];
    frame.a1[c] = ra[reals + csys_rword::x_axis + c];
    frame.a2[c] = ra[reals + csys_rword::y_axis + c];
    frame.a3[c] = ra[reals + csys_rword::z_axis + c];
  }
  frame.length = ra[reals + csys_rword::node_distance];
  return frame;
}

// ---- echo -----------------------------------------------------------------------

void echo_heading(const ComponentEntry& entry, std::string_view type_name) {
  report_text(pad_right("  TITLE", label_width), entry.title, label_width);
  echo_int("  Component ID", entry.integer(1, 1));
  report_text(pad_right("  Component type", label_width), type_name, label_width);
}

void echo_int(std::string_view label, int32_t value) {
  report_int(pad_right(label, label_width), value, label_width, 10);
}

void echo_real(std::string_view label, double value) {
  report_real(pad_right(label, label_width), value, label_width);
}

void echo_end_points(const double p0[3], const double p1[3]) {
  static constexpr const char* labels[2][3] = {{"  x0", "  y0", "  z0"}, {"  x1", "  y1", "  z1"}};
  for (int c = 0; c < 3; ++c) echo_real(labels[0][c], p0[c]);
  for (int c = 0; c < 3; ++c) echo_real(labels[1][c], p1[c]);
}

void echo_reals(std::string_view label, const double* values, int32_t count) {
  report_real_list(pad_right(label, label_width), std::span<const double>(values, static_cast<size_t>(count)),
                   label_width);
}

// ---- numbering and rows --------------------------------------------------------

int32_t component_node_id(int32_t local) { return state.node_base + local; }

// The ID comes from local, not from a counter, so the caller must number its nodes 1, 2, 3 and so
// on in the order it writes them. Integer and real rows are appended as a pair to keep the two
// records in step.
void write_component_node(const ComponentEntry& entry, int32_t local, const double point[3]) {
  if (state.pass != 2) return;
  double x[3] = {point[0], point[1], point[2]};
  transform_apply_point(x, entry.transform);
  const int32_t id = component_node_id(local);
  const double reals[5] = {x[0], x[1], x[2], 0.0, 0.0};
  db_append(state.node_ints, &id, 1);
  db_append(state.node_reals, reals, 5);
}

// Must run before the entry's finish_component, which shifts the node base that turns local
// numbers into IDs. Solids and prisms draw on the same ID counter.
void write_component_element(int32_t part, const int32_t nodes[8], bool prism) {
  if (state.pass != 2) return;
  int32_t row[10];
  row[0] = ++max_element_uid;
  row[1] = part;
  for (int c = 0; c < 8; ++c) row[2 + c] = component_node_id(nodes[c]);
  db_append(prism ? state.prism_ints : state.solid_ints, row, 10);
}

void finish_component(const ComponentEntry& entry, int64_t nodes, int64_t solids, int64_t prisms) {
  // Node and element IDs are 32-bit: a component too large to number is
  // refused at its first division count.
  if (int64_t{state.node_base} + nodes > INT32_MAX ||
      int64_t{state.first_element_uid} + state.added.solids + state.added.prisms + solids + prisms > INT32_MAX)
    entry.fail(1, 3, message_component_discretization);
  // The sums above are made in 64 bits and checked before any state changes, which is why the node
  // count can be narrowed below. With a base of 100 and 27 nodes the base becomes 127, and the
  // next entry starts at node 128.
  state.added.nodes += nodes;
  state.added.solids += solids;
  state.added.prisms += prisms;
  state.node_base += static_cast<int32_t>(nodes);
  max_node_uid = state.node_base;
}

void request_cone_record(const ComponentEntry& entry, const ComponentFrame& frame, int32_t part_index) {
  // Pass 2 runs the same generator again and would otherwise record the cone twice.
  if (entry.pass != 1) return;
  ConeRequest request{};
  for (int f = 0; f < 8; ++f) request.card[f] = entry.field(2, 1 + f);
  for (int c = 0; c < 3; ++c) {
    request.o[c] = frame.o[c];
    request.a1[c] = frame.a1[c];
    request.a2[c] = frame.a2[c];
    request.a3[c] = frame.a3[c];
  }
  request.part = part_index;
  cone_requests.push_back(request);
}

// Refers to the list itself, which the next pass 1 empties.
const std::vector<ConeRequest>& component_cone_requests() { return cone_requests; }

ComponentOrigin component_origin_of_element(int32_t element_uid) {
  // Linear search in entry order; an element from the deck falls in no range and gets the zero
  // origin.
  for (const ElementRange& range : element_ranges)
    if (element_uid >= range.first && element_uid <= range.last) return {range.entry, range.kind};
  return {};
}

// ---- the driver ------------------------------------------------------------------

ComponentCounts generate_components(int32_t pass) {
  // Generated rows have their layout also when the deck holds no entry of
  // these commands.
  entry_width[command_node][db_kind_i] = 1;
  // These widths must match the rows appended later: an ID for a node, five reals for its point
  // and two zeros, and ten integers for an element's ID, part and eight nodes.
  entry_width[command_node][db_kind_r] = 5;
  entry_width[command_element_solid][db_kind_i] = 10;
  entry_width[command_element_lprism][db_kind_i] = 10;
  state = PassState{};
  state.pass = pass;
  // Pass 2 leaves the list alone, so requests from pass 1 can still be read after it.
  if (pass == 1) cone_requests.clear();
  // Found afresh from the deck's nodes, so both passes start from the same base as long as n_nodes
  // is not raised between them.
  max_node_uid = n_nodes < 1 ? 0 : largest_node_id();
  state.node_base = max_node_uid;
  state.first_element_uid = max_element_uid;
  const int32_t first_element_uid = max_element_uid;
  const int32_t entries = entries_of(command_component);
  if (entries == 0) return state.added;
  if (pass == 2) {
    state.node_ints = db_slot("ip_ikey", command_node, "i");
    state.node_reals = db_slot("ip_rkey", command_node, "r");
    state.solid_ints = db_slot("ip_ikey", command_element_solid, "i");
    state.prism_ints = db_slot("ip_ikey", command_element_lprism, "i");
  }
  set_error_context(-1, 1, -1, -1);
  if (pass == 1) {
    report_int("[ COMPONENT DEFINITIONS ]", 0, 25, 0);
    report_blank_line();
  }
  if (pass == 2) element_ranges.clear();
  for (int32_t k = 1; k <= entries; ++k) {
    const ComponentEntry entry = read_entry(k, pass);
    // If the highest ID is 500 and the entry writes 8 elements, its range is 501 to 508; a
    // following entry that writes none gets 509 to 508, which is empty.
    const int32_t first_of_entry = max_element_uid + 1;
    switch (entry.type) {
      case 1:
      // Regular and irregular boxes share one generator, which has entry.type to tell them apart.
      case 6: component_box(entry); break;
      case 2: component_sphere(entry); break;
      case 3: component_bolt(entry); break;
      case 4: component_pipe(entry); break;
      case 5: component_cylinder(entry); break;
      default: break;
    }
    if (pass == 2) element_ranges.push_back({first_of_entry, max_element_uid, k, entry.type});
    // Moves the error context on to the next entry before that entry is read.
    set_error_context(-1, k + 1, -1, -1);
  }
  // Puts the element counter back to its starting value, so that pass 2 hands out IDs from the
  // same point.
  if (pass == 1) max_element_uid = first_element_uid;
  return state.added;
}
