/*
 * Writes selected parts of the current model as a new input deck, with binary files for point
 * states and velocities and separate decks for bolts and rebars. write_state_deck drives it: it
 * settles the file names, turns the restart list into part flags, derives node marks from these,
 * and hands flags and marks to the section writers. Nodes of a split group are written as their
 * representative, both in the node list and in the elements. File names depend on a table that
 * lasts between calls, so that a name once changed to avoid an input file stays changed.
 */
#include "restart/state_deck.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "state/connector_counts.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "input/deck_cards.h"
#include "model/parts/node_marking.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/nodal_state.h"
#include "database/element_topology.h"
#include "report/output_file_names.h"
#include "output/output_sensors.h"
#include "state/sensor_counts.h"
#include "restart/initial_contact.h"
#include "restart/state_binaries.h"
#include "restart/state_deck_sections.h"
#include "restart/state_deck_text.h"
#include "restart/state_part_list.h"

namespace {

// The decks on 11, 14 and 15 can be open while the velocity file (unit 12) and the element states
// (13) are written, so the numbers must all differ.
constexpr int32_t unit_deck = 11;
constexpr int32_t unit_element_states = 13;
constexpr int32_t unit_bolt_deck = 14;
constexpr int32_t unit_rebar_deck = 15;
constexpr int32_t joint_title_width = 80;
// 180 divided by pi.
constexpr double degrees_per_radian = 57.29577951308232;

// Fixed names that have received the underscore of the underscore rule.
std::map<std::string, bool, std::less<>>& underscored() {
  // Keyed by base name, without the cycle digit. A name marked in one cycle therefore keeps its
  // underscore in the following ones, even where their paths clash with nothing, until the table
  // is reset.
  static std::map<std::string, bool, std::less<>> names;
  return names;
}

// Strips blanks at both ends, as the fixed-width names and titles are padded with them. An
// all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  const size_t first = text.find_first_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// An input deck of the run, or a binary state file it read ("a/./b" and
// "a/b" are the same name).
bool is_input_file(const std::string& path) {
  // The comparison is on text alone and does not touch the disk: a relative and an absolute path
  // to the same file, or a link, count as different.
  const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
  auto same = [&](const std::string& name) { return std::filesystem::path(name).lexically_normal() == target; };
  // Slot 0 is passed over, and the first blank name ends the list.
  for (size_t k = 1; k < input_file_names.size(); ++k) {
    const std::string name = trimmed(input_file_names[k]);
    if (name.empty()) break;
    if (same(name)) return true;
  }
  return std::any_of(included_binary_files.begin(), included_binary_files.end(), same);
}

// Node as written: its split representative, then its user ID.
int32_t written_node(int32_t node) { return node_i2u(split_representative(node)); }

// " I10" then ", I10" for each further value, composed in fixed columns.
std::string comma_fields(const int32_t* values, int32_t count) {
  std::string line;
  for (int32_t k = 0; k < count; ++k) {
    if (k > 0) line += ",";
    line += int_field(values[k], 10);
  }
  return line;
}

// Node lines of ten values; a shorter last line keeps the comma after its
// last value.
void write_node_lines(DeckFile& deck, const int32_t* nodes, int32_t count) {
  // 27 nodes give lines of 10, 10 and 7 values, the last one ending in a comma; 20 nodes give two
  // full lines and no closing comma.
  for (int32_t first = 0; first < count; first += 10) {
    const int32_t n = std::min(10, count - first);
    std::string line = comma_fields(nodes + first, n);
    if (n < 10) line += ",";
    deck.write_long_deck_line(line);
  }
}

// Ties a family to its keyword. Families 1, 2 and 7 have to stay next to each other in the table,
// because the keyword is written again whenever it changes from one element to the next.
struct FamilySection {
  int32_t family;
  const char* keyword;
};
// In the order the sections are written; the linear families share one
// *ELEMENT_SOLID keyword line.
constexpr FamilySection family_sections[] = {
    {1, "*ELEMENT_SOLID"}, {2, "*ELEMENT_SOLID"}, {7, "*ELEMENT_SOLID"},  {3, "*ELEMENT_QTET"},   {4, "*ELEMENT_QHEX"},
    {5, "*ELEMENT_CTET"},  {6, "*ELEMENT_CHEX"},  {8, "*ELEMENT_QPRISM"}, {9, "*ELEMENT_CPRISM"},
};

// Uses three layouts: one line with eight nodes for the linear families, two lines for
// family_priq, and for the rest a line with ID and part followed by node lines.
void write_solid_element(DeckFile& deck, int32_t e, int32_t f) {
  // Starts as zeros, so slots beyond the element's own nodes are written as 0 where a layout has a
  // fixed number of fields.
  std::array<int32_t, max_element_nodes> nodes{};
  for (int32_t k = 1; k <= nodes_per_element[f]; ++k) nodes[static_cast<size_t>(k - 1)] = written_node(element_node(e, f, k));
  const int32_t id = solid_element_i2u(e, f);
  const int32_t part = part_i2u(element_part(e, f));
  if (f == family_tetl || f == family_hexl || f == family_pril) {
    // Fewer nodes are stretched to eight by repetition: a tetrahedron a b c d becomes a b c d d d
    // d d, and a prism a b c d e f becomes a b c d e e f f.
    static constexpr int32_t tetl[8] = {0, 1, 2, 3, 3, 3, 3, 3};
    static constexpr int32_t hexl[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr int32_t pril[8] = {0, 1, 2, 3, 4, 4, 5, 5};
    const int32_t* order = f == family_tetl ? tetl : (f == family_hexl ? hexl : pril);
    int32_t values[10] = {id, part};
    for (int k = 0; k < 8; ++k) values[2 + k] = nodes[static_cast<size_t>(order[k])];
    deck.write_long_deck_line(comma_fields(values, 10));
    return;
  }
  // Eight nodes fill the first line after ID and part, and ten more make the second. This reads
  // node slots 0 to 17, so max_element_nodes may not drop below 18.
  if (f == family_priq) {
    int32_t values[10] = {id, part};
    for (int k = 0; k < 8; ++k) values[2 + k] = nodes[static_cast<size_t>(k)];
    deck.write_long_deck_line(comma_fields(values, 10));
    deck.write_long_deck_line(comma_fields(nodes.data() + 8, 10));
    return;
  }
  deck.write_deck_line(int_field(id, 10) + "," + int_field(part, 10));
  write_node_lines(deck, nodes.data(), nodes_per_element[f]);
}

// Serves the rotation code of a joint as well. Anything outside 1 to 7 is written as "0".
std::string translation_code(int32_t code) {
  static constexpr const char* codes[] = {"0", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};
  return code >= 1 && code <= 7 ? codes[code] : "0";
}

// Index 0 stands for no curve and is passed through, without asking the identifier map for it.
int32_t curve_id(int32_t index) { return index == 0 ? 0 : curve_i2u(index); }

// Callers append fixed-width fields without separators; this turns them into a comma line just
// before writing.
void write_compacted(DeckFile& deck, std::string line, bool long_line = false) {
  compact_to_comma_line(line);
  if (long_line)
    deck.write_long_deck_line(line);
  else
    deck.write_deck_line(line);
}

}  // namespace

// Finds the path registered for a base name and puts the cycle digit in. An unknown base name
// gives an empty path; if several entries share the name, the last one counts.
std::string state_output_name(std::string_view base_name, int32_t cycle, bool underscore) {
  std::string path;
  for (int32_t index = 1; index <= output_file_entries; ++index)
    if (output_file_base_name(index) == base_name) path = output_file_path(index);
  if (path.empty()) return path;
  const size_t dot = path.rfind('.');
  // Replaces the character before the last dot: kestova_state0.k becomes kestova_state3.k for
  // cycle 3. There is room for one digit, so the cycle must lie between 0 and 9.
  if (dot != std::string::npos && dot > 0) path[dot - 1] = static_cast<char>('0' + cycle);
  if (!underscore) return path;
  bool& marked = underscored()[std::string(base_name)];
  // Tested on the path with the digit already set, since that is the file about to be written.
  // Once marked, the test is skipped.
  if (!marked && is_input_file(path)) marked = true;
  if (marked) {
    // Before the file name, after the output folder.
    const size_t slash = path.find_last_of('/');
    // out/kestova_state3.k becomes out/_kestova_state3.k; without a folder the underscore goes to
    // the front.
    path.insert(slash == std::string::npos ? 0 : slash + 1, "_");
  }
  return path;
}

// After this, each name is compared with the input files afresh the next time it is asked for.
void reset_state_output_names() { underscored().clear(); }

// The keyword waits for the first marked node, so an empty selection leaves no empty section. The
// other section writers here hold back their keywords in the same way.
void write_node_section(DeckFile& deck, const std::vector<int32_t>& marks) {
  bool first = true;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (marks[static_cast<size_t>(k - 1)] == 0) continue;
    if (first) deck.write_deck_line("*NODE");
    first = false;
    std::string line = int_field(node_i2u(k), 10);
    for (int c = 0; c < 3; ++c) line += "," + exp_field(ra[ip_node_coord + 3 * int64_t{k - 1} + c], 16, 9);
    deck.write_long_deck_line(line);
  }
}

// Builds the node selection in three steps whose order matters: nodes of flagged parts, then whole
// rigid bodies touched by them, and last the removal of split copies.
std::vector<int32_t> state_node_marks(const std::vector<char>& part_flagged) {
  std::vector<int32_t> marks(static_cast<size_t>(n_nodes), 0);
  for (int32_t part = 1; part <= static_cast<int32_t>(part_flagged.size()); ++part)
    if (part_flagged[static_cast<size_t>(part - 1)]) mark_part_nodes(part_i2u(part), marks);
  // Takes a position in the rigid node list, not a node index, and returns that node's mark for
  // reading or setting.
  auto mark = [&](int32_t k) -> int32_t& { return marks[static_cast<size_t>(ia[ip_rigid_node + k - 1] - 1)]; };
  for (int32_t b = 1; b <= n_rigid_bodies; ++b) {
    // Bodies with a part ID of 1 or more are left out of this step.
    if (ia[ip_rigid_pid + b - 1] >= 1) continue;
    // The pointer array holds where each body's list starts, and the next entry closes it:
    // pointers 1 and 5 give positions 1 to 4. Equal pointers mean an empty body, which both loops
    // pass over.
    const int32_t first = ia[ip_rigid_nptr + b - 1], last = ia[ip_rigid_nptr + b] - 1;
    bool any = false;
    for (int32_t k = first; k <= last && !any; ++k) any = mark(k) != 0;
    // One marked node brings in the whole body, so it is not written with some of its nodes
    // missing.
    if (any)
      for (int32_t k = first; k <= last; ++k) mark(k) = 1;
  }
  // Comes last because the steps above can mark copies. Nodes with representative 0 are in no
  // split group and keep their mark, as do the representatives themselves.
  if (n_split_groups != 0) {
    for (int32_t k = 1; k <= n_nodes; ++k) {
      const int32_t representative = ia[ip_split_n2m + k - 1];
      if (representative != 0 && representative != k) marks[static_cast<size_t>(k - 1)] = 0;
    }
  }
  return marks;
}

void write_thickness_section(DeckFile& deck, const std::vector<int32_t>& marks) {
  if (forming_active != 1) return;
  bool first = true;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (marks[static_cast<size_t>(k - 1)] == 0) continue;
    // The values wanted are in the second run of n_nodes entries, hence the extra n_nodes in the
    // offset.
    const float t = sa[ip_forming_thick + n_nodes + k - 1];
    if (t == 0.0f) continue;  // a NaN is written
    if (first) deck.write_deck_line("*INITIAL_THICKNESS");
    first = false;
    deck.write_deck_line(int_field(node_i2u(k), 10) + "," + exp_field(t, 10, 3));
  }
}

// Shells are chosen by their part flag alone. Solids use element_in_state, the same test as the
// binary states, so the deck defines the elements whose states it includes.
void write_element_sections(DeckFile& deck, const std::vector<char>& part_flagged) {
  bool first = true;
  for (int32_t s = 1; s <= n_shells; ++s) {
    const int32_t part = ia[ip_shell_pid + s - 1];
    if (part < 1 || part > static_cast<int32_t>(part_flagged.size()) || !part_flagged[static_cast<size_t>(part - 1)])
      continue;
    if (first) deck.write_deck_line("*ELEMENT_SHELL");
    first = false;
    int32_t values[6] = {ia[ip_shell_i2u + s - 1], part_i2u(part)};
    for (int k = 0; k < 4; ++k) values[2 + k] = written_node(ia[ip_shell_node + 4 * int64_t{s - 1} + k]);
    deck.write_long_deck_line(comma_fields(values, 6));
  }
  // Holds the keyword last written, across families. With elements of families 1 and 2 present,
  // *ELEMENT_SOLID appears once; a family without chosen elements writes nothing.
  std::string_view open_keyword;
  for (const FamilySection& section : family_sections) {
    const int32_t f = section.family;
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (!element_in_state(e, f, part_flagged)) continue;
      if (open_keyword != section.keyword) deck.write_deck_line(section.keyword);
      open_keyword = section.keyword;
      write_solid_element(deck, e, f);
    }
  }
}

// Writes the joints whose two ends are both flagged parts; a joint with one end outside the
// selection would refer to a part the deck does not define.
void write_joint_section(DeckFile& deck, const std::vector<char>& part_flagged) {
  auto flagged_part = [&](int32_t user_id) {
    // Joint ends hold user IDs, while the flags go by internal index, so the ID is translated
    // first. An ID that yields an index outside the flag list counts as not flagged.
    const int32_t part = part_u2i(user_id, 0);
    return part >= 1 && part <= static_cast<int32_t>(part_flagged.size()) && part_flagged[static_cast<size_t>(part - 1)];
  };
  for (int32_t j = 1; j <= n_joints; ++j) {
    // in and re take word numbers counted from 1. The integer and real data of a joint have the
    // same stride, joint_words.
    auto in = [&](int32_t n) { return ia[ip_joint_idata + int64_t{joint_words} * (j - 1) + n - 1]; };
    auto re = [&](int32_t n) { return ra[ip_joint_rdata + int64_t{joint_words} * (j - 1) + n - 1]; };
    // Both ends must be of kind 6, as the line below writes them with the fixed type letter P.
    if (in(joint_iword::end_1_kind) != 6 || in(joint_iword::end_2_kind) != 6 ||
        !flagged_part(in(joint_iword::end_2_id)) || !flagged_part(in(joint_iword::end_1_id)))
      continue;
    const std::string title =
        trimmed(std::string_view(&ca[ip_joint_title + int64_t{joint_title_width} * (j - 1)], joint_title_width));
    deck.write_deck_line("*RIGID_BODY_JOINT");
    if (!title.empty()) deck.write_deck_line("\"" + title + "\"");
    write_compacted(deck, int_field(in(joint_iword::id), 10));
    write_compacted(deck, text_field("P", 10) + int_field(in(joint_iword::end_1_id), 10) +
                              text_field("P", 10) + int_field(in(joint_iword::end_2_id), 10) +
                              text_field(translation_code(in(joint_iword::translation_code)), 10) +
                              text_field(translation_code(in(joint_iword::rotation_code)), 10) +
                              int_field(in(joint_iword::csys_1), 10) +
                              int_field(in(joint_iword::csys_2), 10));
    // Limits are held in radians and written in degrees: 0.5 comes out as about 28.65. Clamping to
    // 1e10 either way bounds the size of the numbers, so a limit of 1e12 is written as 1e10.
    std::string limits;
    for (int32_t n = joint_rword::limits; n < joint_rword::limits + 6; ++n)
      limits += exp_field(std::clamp(re(n) * degrees_per_radian, -1e10, 1e10), 11, 3);
    for (int32_t n : {joint_rword::clearance, joint_rword::damping, joint_rword::stiffness})
      limits += exp_field(re(n), 11, 3);
    // Nine fields of 11 characters, 99 in all, so this one goes out as a long line.
    write_compacted(deck, limits, true);
    // The curve words hold internal indices; the deck needs user IDs.
    std::string curves;
    for (int32_t k = 0; k < 3; ++k)
      curves += int_field(curve_id(in(joint_iword::torque_curve + k)), 10);
    for (int32_t k = 0; k < 3; ++k)
      curves += exp_field(re(joint_rword::friction_torque + k), 11, 3);
    for (int32_t k = 0; k < 3; ++k)
      curves += int_field(curve_id(in(joint_iword::stiffness_curve + k)), 10);
    write_compacted(deck, curves);
    for (int32_t system = 1; system <= 2; ++system) {
      const int32_t id = in(system == 1 ? joint_iword::csys_1 : joint_iword::csys_2);
      // The first system is written in all cases, the second just when the joint has one.
      if (system == 2 && id == 0) break;
      deck.write_deck_line("*COORDINATE_SYSTEM_FIXED");
      // The joint's title with -1 or -2 added tells its two systems apart.
      if (!title.empty()) deck.write_deck_line("\"" + title + "-" + std::to_string(system) + "\"");
      std::string origin = int_field(id, 10);
      const int32_t point = system == 1 ? joint_rword::point_1 : joint_rword::point_2;
      for (int32_t n = 0; n < 3; ++n) origin += exp_field(re(point + n), 13, 5);
      write_compacted(deck, origin);
      std::string axes;
      const int32_t frame = system == 1 ? joint_rword::frame_1 : joint_rword::frame_2;
      for (int32_t n = 0; n < 6; ++n) axes += decimal_field(re(frame + n), 10, 6);
      write_compacted(deck, axes);
    }
  }
}

void write_sensor_section(DeckFile& deck) {
  for (int32_t i = 1; i <= n_sensors; ++i) {
    auto in = [&](int32_t n) { return ia[ip_sensor_idata + int64_t{sensor_idata_width} * (i - 1) + n - 1]; };
    auto re = [&](int32_t n) { return ra[ip_sensor_rdata + int64_t{sensor_rdata_width} * (i - 1) + n - 1]; };
    // Sensors of other kinds are passed over, since the family and element words are used below to
    // find the part.
    if (in(sensor_iword::kind) != sensor_kind_element) continue;
    deck.write_deck_line("*OUTPUT_SENSOR");
    const std::string title =
        trimmed(std::string_view(&ca[ip_sensor_title + int64_t{sensor_title_width} * (i - 1)], sensor_title_width));
    if (!title.empty()) deck.write_deck_line("\"" + title + "\"");
    // The sensor is placed by its part and its position; the element it sits in is not named in
    // the deck.
    std::string line =
        int_field(in(sensor_iword::id), 10) +
        int_field(part_i2u(element_part(in(sensor_iword::element), in(sensor_iword::family))), 10);
    for (int32_t n = 0; n < 3; ++n) line += exp_field(re(sensor_rword::position + n), 13, 5);
    write_compacted(deck, line);
  }
}

// With an empty restart list it returns before a file is opened. Otherwise it writes the state of
// one cycle, and the sections go into the deck in the order of the calls below.
void write_state_deck(int32_t cycle) {
  if (restart_part_count == 0) return;
  // A stored 0 means the output is on; a nonzero entry switches it off.
  const StateDeckOptions options{state_output_options[0] == 0, state_output_options[1] == 0,
                                 state_output_options[2] == 0, state_output_options[3] == 0};
  const std::string deck_name = state_output_name("kestova_state0.k", cycle);
  // The bolt deck is exempt from the underscore rule and keeps its registered name.
  const std::string bolt_name = state_output_name("kestova_state_bolt0.k", cycle, false);
  const std::string velocity_name = state_output_name("kestova_state_velo0.bin", cycle);
  const std::string rebar_name = state_output_name("kestova_state_rebar0.k", cycle);

  DeckFile deck, bolt_deck, rebar_deck;
  deck.open(deck_name, unit_deck);
  bolt_deck.open(bolt_name, unit_bolt_deck);
  if (rebar_node_count >= 1) rebar_deck.open(rebar_name, unit_rebar_deck);

  // A negative part count would turn into a huge size in the cast, so it is raised to 0 first.
  std::vector<char> part_flagged(static_cast<size_t>(std::max(n_parts, 0)), 0);
  for (int32_t k = 0; k < restart_part_count; ++k) {
    // List entries outside 1 to n_parts are ignored, and a part listed twice is simply flagged
    // again.
    const int32_t part = ia[ip_restart_list + k];
    if (part >= 1 && part <= n_parts) part_flagged[static_cast<size_t>(part - 1)] = 1;
  }
  const std::vector<int32_t> marks = state_node_marks(part_flagged);

  // Stays empty when element states are switched off. The same test on points() then drops both
  // the include line and the binary file, so the deck does not name a file that was not written.
  ElementStates states;
  if (options.element_states) states = gather_element_states(part_flagged);
  const std::string states_name = state_output_name("kestova_state0.bin", cycle);
  if (states.points() >= 1) {
    // The file written, without the output folder: an underscore given by
    // the underscore rule is part of its name.
    deck.write_deck_line("*INCLUDE_BINARY");
    // out/kestova_state2.bin is written as kestova_state2.bin. Without a slash the search gives
    // npos, and adding 1 wraps to 0, which keeps the whole name.
    deck.write_deck_line(states_name.substr(states_name.find_last_of('/') + 1));
  }
  write_node_section(deck, marks);
  if (options.velocities) write_velocity_file(velocity_name, marks);
  write_thickness_section(deck, marks);
  write_element_sections(deck, part_flagged);
  write_joint_section(deck, part_flagged);
  write_sensor_section(deck);
  if (states.points() >= 1)
    write_element_state_file(states_name, states, unit_element_states);
  if (options.contact) {
    write_initial_contact_legacy(deck, marks);
    write_initial_contact(deck, marks);
  }
  if (options.ties) {
    write_merge_node_to_face(deck, marks);
    write_refine_interface(deck);
  }
  if (prestressed_bolt_pair_count != 0) write_bolt_deck(bolt_deck);
  bolt_deck.close();
  if (rebar_node_count >= 1) write_rebar_deck(rebar_deck);
  // Must stay the last line of the deck, after the contact and tie sections that append to the
  // same file.
  deck.write_deck_line("*END");
}
