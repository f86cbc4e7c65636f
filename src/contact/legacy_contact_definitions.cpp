/*
 * Turns the entries of the legacy contact command into interface records and into compact lists of
 * nodes, faces and sharp edges for the slave and the master side. init_legacy_contacts runs twice
 * over the same entries: pass 1 checks the input, writes the records and counts, and pass 2 counts
 * again from zero while storing into the lists. Both passes must therefore select exactly the same
 * entities, which is why they share collect_side. Each list runs on from interface to interface,
 * and pointer arrays with 1-based starts mark where each interface begins. Pass 2 relies on the
 * records of pass 1 and on lists large enough for its counts.
 */
#include "contact/legacy_contact_definitions.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "contact/contact_history_file.h"
#include "database/message_codes.h"
#include "state/contact_state.h"
#include "contact/legacy_initial_contact.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "state/mesh_counts.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t code = command_contact_legacy;
constexpr int32_t title_length = 80;

// Attention raised at the end of the run for interfaces without an ID.
constexpr int32_t warning_missing_contact_ids = 17;

// One interface as given in the input, before defaults are applied. In the two-element arrays
// index 0 is the slave side and index 1 the master side. Zero mostly means "not given";
// write_record turns it into the stored default.
struct LegacyEntry {
  int32_t id = 0;
  int32_t side_type[2] = {0, 0};
  int32_t side_id[2] = {0, 0};
  int32_t eroding = 0;
  int32_t geometry[2] = {0, 0};
  int32_t merged_exclusion = 0;
  int32_t function[3] = {0, 0, 0};
  int32_t friction_function = 0;
  double friction = 0.0, penalty = 0.0, birth = 0.0, death = 0.0, damping = 0.0;
  double initial_offset = 0.0, max_initial_penetration = 0.0, edge_angle = 0.0;
  std::string title;
  bool has_title = false;
};

LegacyEntry read_entry(int32_t i) {
  LegacyEntry e;
  e.id = entry_int(code, i, 1);
  e.side_type[0] = entry_int(code, i, 2);
  e.side_id[0] = entry_int(code, i, 3);
  e.side_type[1] = entry_int(code, i, 4);
  e.side_id[1] = entry_int(code, i, 5);
  e.eroding = entry_int(code, i, 6);
  e.geometry[0] = entry_int(code, i, 7);
  e.geometry[1] = entry_int(code, i, 8);
  e.merged_exclusion = entry_int(code, i, 9);
  for (int32_t k = 0; k < 3; ++k) e.function[k] = entry_int(code, i, 10 + k);
  e.friction = entry_real(code, i, 1);
  e.penalty = entry_real(code, i, 2);
  e.birth = entry_real(code, i, 3);
  e.death = entry_real(code, i, 4);
  e.damping = entry_real(code, i, 5);
  e.initial_offset = entry_real(code, i, 6);
  e.max_initial_penetration = entry_real(code, i, 7);
  e.edge_angle = entry_real(code, i, 8);
  e.friction_function = entry_curve(code, i, 1);
  e.title = std::string(entry_text(code, i, 1, title_length));
  // A title of blanks alone counts as none. The flag shifts the line offsets in entry_error and
  // decides whether interface_label uses the title or the two sides.
  e.has_title = e.title.find_first_not_of(' ') != std::string::npos;
  return e;
}

// Error at card `card` (1 to 3; 0 is the ID line) of entry i: the ID line
// is offset 1, card k offset k + 1; one more with a title, one less without
// an ID.
void entry_error(const LegacyEntry& e, int32_t i, int32_t card, int32_t field, int32_t message) {
  // For card 2 this gives offset 3 with an ID and no title, 4 with both, and 2 with neither.
  const int32_t offset = card + 1 + (e.has_title ? 1 : 0) - (e.id == 0 ? 1 : 0);
  input_error(code, i, offset, field, message, 0);
}

// The sign tells a default from a chosen value: 0 and 0.1 are stored as +0.1, while any other
// input is stored negative, so both 0.5 and -0.5 become -0.5.
double stored_penalty(double input) {
  if (input == 0.0 || input == 0.1) return 0.1;
  return -std::fabs(input);
}

// Number of nodes of a face by its type code.
int32_t nodes_of_type(int32_t type) {
  // Entry 0 only fills the place of type 0, which the range test below sends to the fallback of 4
  // nodes along with every type above 6.
  static constexpr int32_t count[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? count[type] : 4;
}

// ip_face_2 holds the 1-based start of each face's owners, so the difference between the next
// start and this one is the owner count.
bool face_has_owner(int32_t f) { return ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] > 0; }

// Part (internal index) of the first and the last owner of face f.
void face_owner_parts(int32_t f, int32_t parts[2]) {
  // The face must have an owner, see face_has_owner; otherwise the words of another face are read.
  // Owners take two words each. With begin 5 and end 7 the owners are 5 and 6, at words 8, 9 and
  // 10, 11 of ip_face_3. With a single owner both results are the same part.
  const int32_t begin = ia[ip_face_2 + f - 1], end = ia[ip_face_2 + f];
  parts[0] = element_part(ia[ip_face_3 + 2 * int64_t{begin - 1}], ia[ip_face_3 + 2 * int64_t{begin - 1} + 1]);
  parts[1] = element_part(ia[ip_face_3 + 2 * int64_t{end - 2}], ia[ip_face_3 + 2 * int64_t{end - 2} + 1]);
}

// Part user IDs of a side, or an empty list after an error.
std::vector<int32_t> side_parts(const LegacyEntry& e, int32_t i, int32_t side, bool report) {
  // "All parts" is handled as the predefined set of all parts, so only sets and single parts
  // remain to be resolved. The caller passes `report` in pass 1 only, which keeps an error from
  // being raised twice.
  int32_t type = e.side_type[side], id = e.side_id[side];
  if (type == entity_all_parts) {
    type = entity_part_set;
    id = all_parts_set;
  }
  // The side's ID is field 2 or 4 of card 1, and its type is the field just before it.
  const int32_t field = side == 0 ? 2 : 4;
  std::vector<int32_t> parts;
  if (type == entity_part_set) {
    std::vector<int32_t> list(static_cast<size_t>(std::max(n_parts, 1)));
    int32_t count = 0, set_id = id;
    // The set ID goes in through a copy, because the call hands back -1 there for a set that is
    // not valid, and `id` should stay as given.
    part_set_parts(list, count, set_id, 0);
    if (set_id == -1) {
      if (report) entry_error(e, i, 1, field, message_invalid_part_set);
      return parts;
    }
    parts.assign(list.begin(), list.begin() + count);
  } else if (type == entity_part) {
    if (part_u2i(id, 0) == 0) {
      if (report) entry_error(e, i, 1, field, message_invalid_part);
      return parts;
    }
    parts.push_back(id);
  } else if (report) {
    entry_error(e, i, 1, field - 1, message_invalid_entity_type);
  }
  return parts;
}

// One side's faces, nodes and edges. Counts into the running counts and, in
// pass 2, stores into the lists from their current ends.
struct SideLists {
  // The list members are offsets into `ia`, and the counts point into the caller's running totals.
  // The totals are not reset between interfaces, so list offset plus count is the next free slot.
  const char* label;
  int64_t node_list, face_list, edge_list;
  int32_t* node_count;
  int32_t* face_count;
  int32_t* edge_count;
};

// Selection goes in a fixed order: faces first, then the nodes of those faces, then edges whose
// nodes were all selected. The two flag vectors are scratch space of one entry per node, reset
// here on each call. Every count is raised in both passes and only the store depends on `pass`, so
// the totals agree.
void collect_side(const LegacyEntry& e, int32_t side, const std::vector<int32_t>& parts, int32_t pass,
                  std::vector<int32_t>& node_flags, std::vector<int32_t>& geometry_flags, SideLists lists,
                  int32_t copies) {
  std::fill(node_flags.begin(), node_flags.end(), 0);
  // Without a geometry every node passes. With one, all flags are cleared first so that only the
  // nodes it selects pass.
  std::fill(geometry_flags.begin(), geometry_flags.end(), 1);
  if (e.geometry[side] != 0) {
    std::fill(geometry_flags.begin(), geometry_flags.end(), 0);
    int32_t geometry = e.geometry[side];
    geometry_select_nodes(geometry, geometry_flags, 0);
  }
  // The list holds user IDs while owners come as internal indices, hence the conversion; an index
  // of 0 or less matches no part and is turned away before it.
  const auto in_side = [&parts](int32_t part) {
    return part > 0 && std::find(parts.begin(), parts.end(), part_i2u(part)) != parts.end();
  };
  for (int32_t f = 1; f <= n_faces; ++f) {
    // Interior faces are kept for eroding contact, since they can become exterior when elements
    // are removed.
    if (ia[ip_face_ext + f - 1] == 0 && e.eroding == 0) continue;
    const int64_t record = face_record(f);
    bool inside = true;
    for (int32_t k = 0; k < 4; ++k) {
      int32_t node = ia[record + k];
      // A triangle has 0 as its fourth corner; the third corner stands in for it, so that the
      // empty slot does not reject the face.
      if (node == 0) node = ia[record + 2];
      if (node <= 0 || geometry_flags[static_cast<size_t>(node - 1)] != 1) inside = false;
    }
    // The owner test has to come before face_owner_parts, which reads the first and last owner
    // without checking that there is one.
    if (!inside || !face_has_owner(f)) continue;
    int32_t owners[2];
    face_owner_parts(f, owners);
    // One owner in the side is enough, so a face between two parts is taken when either is listed.
    // It is stored once even when both are.
    if (!in_side(owners[0]) && !in_side(owners[1])) continue;
    if (pass == 2) ia[lists.face_list + *lists.face_count] = f;
    ++*lists.face_count;
    int32_t nodes[max_face_nodes];
    face_nodes(f, nodes);
    // The geometry test looked at the four corners only, but here all nodes of the face are
    // flagged, including those of higher-order faces.
    const int32_t count = nodes_of_type(ia[record + 4]);
    for (int32_t k = 0; k < count && k < max_face_nodes; ++k)
      if (nodes[k] > 0) node_flags[static_cast<size_t>(nodes[k] - 1)] = 1;
  }
  if (e.eroding != 0) {
    // Eroding contact also needs the nodes inside the parts, which may surface later. Marking them
    // takes no account of the geometry, so its limit is applied again afterwards, to the face
    // nodes as well.
    for (const int32_t part : parts) mark_part_nodes(part, node_flags);
    for (size_t n = 0; n < node_flags.size(); ++n)
      if (geometry_flags[n] == 0) node_flags[n] = 0;
  }
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (node_flags[static_cast<size_t>(n - 1)] == 0) continue;
    // With two copies, nodes 7 and 9 are stored as 7, 7, 9, 9 and the count rises by 4: it counts
    // list slots, not distinct nodes.
    for (int32_t c = 0; c < copies; ++c) {
      if (pass == 2) ia[lists.node_list + *lists.node_count] = n;
      ++*lists.node_count;
    }
  }
  // An edge angle of 0 leaves the edge lists of the interface empty. An edge exactly at the angle
  // is not taken.
  if (e.edge_angle > 0.0) {
    for (int32_t edge = 1; edge <= n_edges; ++edge) {
      if (!(ra[ip_edge_sharp + edge - 1] > e.edge_angle)) continue;
      const int64_t record = edge_record(edge);
      // Every node the edge record names must belong to the side; zero words are empty slots and
      // are passed over.
      bool flagged = true;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t node = ia[record + k];
        if (node > 0 && node_flags[static_cast<size_t>(node - 1)] == 0) flagged = false;
      }
      if (!flagged) continue;
      if (pass == 2) ia[lists.edge_list + *lists.edge_count] = edge;
      ++*lists.edge_count;
    }
  }
}

// Returns 0 both for "no curve" and for an unknown ID, but only the latter raises an error, on
// card 3.
int32_t curve_index(const LegacyEntry& e, int32_t i, int32_t id, int32_t field) {
  if (id == 0) return 0;
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) entry_error(e, i, 3, field, message_invalid_curve);
  return index;
}

// The ID rule and the record words of interface i.
void write_record(LegacyEntry& e, int32_t i, bool any_without_id, bool any_with_id) {
  // IDs must be given for all interfaces or for none. The flags describe the entries before this
  // one, so the error falls on the first entry that breaks the pattern. Without IDs the interface
  // number is used, and written back to `e` for the label.
  if ((e.id != 0 && any_without_id) || (e.id == 0 && any_with_id)) {
    input_error(code, i, 1, 1, message_ids_all_or_none, 0);
  } else if (e.id == 0) {
    e.id = i;
    warning_flags[warning_missing_contact_ids] = 1;
  }
  double friction = e.friction;
  // A negative stored friction stands for a function: ID 12 is stored as -12.0. That is why a
  // negative coefficient in the input is refused.
  if (e.friction_function != 0) {
    friction = -static_cast<double>(e.friction_function);
  } else if (friction < 0.0) {
    entry_error(e, i, 1, 5, message_negative_friction);
  }
  for (int32_t k = 0; k < 2; ++k)
    if (e.function[k] != 0) wear_active = 1;
  legacy_idata(i, legacy_iword::id) = e.id;
  legacy_idata(i, legacy_iword::merged_nodes) = 1 - e.merged_exclusion;
  legacy_idata(i, legacy_iword::wear_function_1) = curve_index(e, i, e.function[0], 1);
  legacy_idata(i, legacy_iword::wear_function_2) = curve_index(e, i, e.function[1], 2);
  // Only the value 2 is recorded as eroding here. The value 1 still widens the selection in
  // collect_side but stores 0.
  legacy_idata(i, legacy_iword::eroding) = e.eroding == 2 ? 1 : 0;
  legacy_idata(i, legacy_iword::thermal_function) = curve_index(e, i, e.function[2], 3);
  // The friction function is resolved here, once: the interface threads
  // take its index from word 17.
  legacy_idata(i, legacy_iword::friction_function) =
      e.friction_function != 0 ? curve_u2i(e.friction_function, 0) : 0;
  if (e.friction_function != 0 && legacy_idata(i, legacy_iword::friction_function) == 0)
    entry_error(e, i, 1, 5, message_invalid_curve);
  legacy_rdata(i, legacy_rword::stiffness) = stored_penalty(e.penalty);
  legacy_rdata(i, legacy_rword::friction) = friction;
  legacy_rdata(i, legacy_rword::activation) = e.birth;
  // A death time of 0 means the interface never ends, stored as a time beyond any normal run.
  // Damping of 0 likewise becomes 0.05, so zero damping cannot be requested by entering 0.
  legacy_rdata(i, legacy_rword::deactivation) = e.death == 0.0 ? 1e10 : e.death;
  legacy_rdata(i, legacy_rword::damping) = e.damping == 0.0 ? 0.05 : e.damping;
  legacy_rdata(i, legacy_rword::initial_offset) = e.initial_offset;
  legacy_rdata(i, legacy_rword::max_initial_penetration) = e.max_initial_penetration;
}

// Label of an interface in "contact.out": its title, else its sides.
std::string side_label(int32_t type, int32_t id) {
  if (type == entity_all_parts) return "all parts";
  return std::string(type == entity_part_set ? "part set " : "part ") + std::to_string(id);
}

std::string interface_label(const LegacyEntry& e) {
  if (e.has_title) return entity_label(e.title, e.id);
  return side_label(e.side_type[0], e.side_id[0]) + " / " + side_label(e.side_type[1], e.side_id[1]);
}

void echo(int32_t i, const LegacyEntry& e) {
  const auto line_int = [](const char* label, int32_t value) { report_int(label_text(label), value, label_width, 10); };
  const auto line_real = [](const char* label, double value) { report_real(label_text(label), value, label_width); };
  const auto line_text = [](const char* label, std::string_view text) { report_text(label_text(label), text, label_width); };
  // Entities of interface i, from two neighbouring pointers. Both must be set already, so echo
  // runs after the pointers of i are written.
  const auto count = [](int64_t ptr, int32_t i) { return ia[ptr + i] - ia[ptr + i - 1]; };
  line_int("CONTACT ID", legacy_idata(i, legacy_iword::id));
  line_text("TITLE", e.title);
  line_real("Penalty coefficient", legacy_rdata(i, legacy_rword::stiffness));
  if (e.friction_function != 0) line_int("Friction function ID", e.friction_function);
  else line_real("Friction", e.friction);
  line_real("Damping", legacy_rdata(i, legacy_rword::damping));
  line_text("Eroding contact", e.eroding != 0 ? "yes" : "no");
  line_real("Initial penetration offset", legacy_rdata(i, legacy_rword::initial_offset));
  line_real("Max initial penetration", legacy_rdata(i, legacy_rword::max_initial_penetration));
  line_real("Birth time", legacy_rdata(i, legacy_rword::activation));
  line_real("Death time", legacy_rdata(i, legacy_rword::deactivation));
  line_int("Number of slave nodes", count(ip_cont_ptr_sn, i));
  line_int("Number of slave faces", count(ip_cont_ptr_sf, i));
  line_int("Number of slave edges", count(ip_cont_ptr_se, i));
  line_int("Number of master nodes", count(ip_cont_ptr_mn, i));
  line_int("Number of master faces", count(ip_cont_ptr_mf, i));
  line_int("Number of master edges", count(ip_cont_ptr_me, i));
  report_blank_line();
}

void report_line(const std::string& text) { report_int(text, 0, static_cast<int32_t>(text.size()), 0); }

}  // namespace

// Interface and word are both 1-based: word 3 of interface 2 lies legacy_record_width + 2 past the
// start. Integer and real records share the same width.
int32_t& legacy_idata(int32_t i, int32_t w) { return ia[ip_cont_idata + int64_t{i - 1} * legacy_record_width + w - 1]; }
double& legacy_rdata(int32_t i, int32_t w) { return ra[ip_cont_rdata + int64_t{i - 1} * legacy_record_width + w - 1]; }

void init_legacy_contacts(int32_t pass, LegacyContactCounts& counts) {
  if (legacy_contact_count == 0) return;
  // Pass 2 must start from zero again, because the counts double as write positions. With no
  // interfaces the caller's counts are left untouched.
  counts = LegacyContactCounts{};
  // The pointers are 1-based and need one entry more than there are interfaces. Two interfaces
  // with 5 and 3 slave nodes give 1, 6, 9.
  for (const int64_t ptr : {ip_cont_ptr_sn, ip_cont_ptr_sf, ip_cont_ptr_se, ip_cont_ptr_mn, ip_cont_ptr_mf,
                            ip_cont_ptr_me})
    ia[ptr] = 1;
  if (pass == 2) {
    report_line("[ CONTACT DEFINITIONS ]");
    report_blank_line();
  }
  bool any_without_id = false, any_with_id = false;
  std::vector<int32_t> node_flags(static_cast<size_t>(n_nodes), 0);
  std::vector<int32_t> geometry_flags(static_cast<size_t>(n_nodes), 1);
  std::vector<std::pair<std::string, int32_t>> labels;
  for (int32_t i = 1; i <= legacy_contact_count; ++i) {
    LegacyEntry e = read_entry(i);
    // Kept because write_record may replace an ID of 0 by the interface number, which would hide
    // from the all-or-none rule that none was given.
    const int32_t given_id = e.id;
    if (pass == 1) {
      write_record(e, i, any_without_id, any_with_id);
    } else {
      // The input may hold 0, so the ID settled in pass 1 is taken from the record.
      e.id = legacy_idata(i, legacy_iword::id);
    }
    (given_id == 0 ? any_without_id : any_with_id) = true;
    if (pass == 1) labels.emplace_back(interface_label(e), e.id);

    std::vector<int32_t> parts[2];
    for (int32_t side = 0; side < 2; ++side) parts[side] = side_parts(e, i, side, pass == 1);

    collect_side(e, 0, parts[0], pass, node_flags, geometry_flags,
                 {"slave", ip_cont_snode, ip_cont_sface, ip_cont_sedge, &counts.slave_nodes, &counts.slave_faces,
                  &counts.slave_edges},
                 e.eroding == 2 ? 2 : 1);
    // A side without parts (an empty part set, or one the side could not
    // name) has no nodes either: error 25 as for any empty side.
    if (pass == 1 && counts.slave_nodes + 1 == ia[ip_cont_ptr_sn + i - 1])
      entry_error(e, i, 1, 2, message_no_slave_nodes);
    const int32_t first_master_face = counts.master_faces;
    collect_side(e, 1, parts[1], pass, node_flags, geometry_flags,
                 {"master", ip_cont_mnode, ip_cont_mface, ip_cont_medge, &counts.master_nodes, &counts.master_faces,
                  &counts.master_edges},
                 1);
    // The pointer still holds the start of this interface, so equality means that the side added
    // no node.
    if (pass == 1 && counts.master_nodes + 1 == ia[ip_cont_ptr_mn + i - 1])
      entry_error(e, i, 1, 4, message_no_master_faces);
    (void)first_master_face;

    // Closes interface i, and at the same time opens the next one. The initial contacts and the
    // echo below come after this, when the lists and pointers of i are complete.
    ia[ip_cont_ptr_sn + i] = counts.slave_nodes + 1;
    ia[ip_cont_ptr_sf + i] = counts.slave_faces + 1;
    ia[ip_cont_ptr_se + i] = counts.slave_edges + 1;
    ia[ip_cont_ptr_mn + i] = counts.master_nodes + 1;
    ia[ip_cont_ptr_mf + i] = counts.master_faces + 1;
    ia[ip_cont_ptr_me + i] = counts.master_edges + 1;
    if (pass == 2) seed_legacy_initial_contacts(i);
    if (pass == 2) echo(i, e);
  }
  if (pass == 1 && output_enabled == 1) write_contact_definition_list(legacy_contact_label_width, labels);

  // Finds the largest number of exterior faces meeting at one node, counting the corner words of
  // every exterior face of the mesh, whether or not an interface uses it.
  std::vector<int32_t> shared(static_cast<size_t>(n_nodes), 0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] != 1) continue;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t node = ia[face_record(f) + k];
      if (node > 0) ++shared[static_cast<size_t>(node - 1)];
    }
  }
  for (const int32_t c : shared) counts.faces_per_node = std::max(counts.faces_per_node, c);
}

// Turns on the contact of free nodes and checks its optional geometry: 0 means none is given, and
// anything other than an existing box is an input error. geometry_find may change `geometry`, and
// -1 afterwards is treated as not found.
void fill_contact_record() {
  free_node_contact = 1;
  int32_t geometry = entry_int(command_contact_particle, 1, 1);
  if (geometry == 0) return;
  int32_t type = 0;
  double parameters[16] = {};
  geometry_find(geometry, type, parameters, 0);
  if (type != geometry_box || geometry == -1)
    input_error(command_contact_particle, 1, 0, 0, message_invalid_geometry_type, 0);
}
