/*
 * Turns mesh faults found at internal node, face and element indices into messages with user IDs,
 * and in most cases ends the run. Faults tied to an input entry go through input_error_value,
 * while the plain-text ones are built from fixed-width fields and passed to stop_with, which
 * prints and exits. The two position reports return instead, so a caller can list several elements
 * before stopping. Connectivity is read straight from the shared array ia, so the face tables must
 * already be filled for the face reports.
 */
#include "numerics/topology/topology_reports.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/input_positions.h"
#include "report/text_fields.h"
#include "report/report_files.h"
#include "database/element_topology.h"
#include "state/run_control.h"

namespace {

// Numbers stand right-aligned: in 8 columns on formatted lines, in 12 on
// free-format lines.
std::string field(int32_t value, int width) {
  char text[32];
  // The width is a minimum: a longer number is printed whole, so an eight-digit ID in an 8-column
  // field touches its neighbour. The widths used here, 8 and 12, fit the buffer with room for any
  // int32_t.
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

std::string right_aligned(const std::string& text, size_t width) {
  // Text already at or beyond the width is returned uncut; this test also keeps the unsigned
  // subtraction from wrapping.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void write_lines(std::FILE* file, std::initializer_list<std::string> lines) {
  // A report file that is not open is skipped, so callers need no check of their own.
  if (file == nullptr) return;
  for (const std::string& line : lines) {
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
  }
  // Flushed at once because most callers end the run right after.
  std::fflush(file);
}

// The lines on the screen, and then in the run report when also_run_report.
[[noreturn]] void stop_with(std::initializer_list<std::string> lines, bool also_run_report) {
  write_lines(stdout, lines);
  if (also_run_report) write_lines(report_files.run_report, lines);
  exit_program(1);
}

std::string face_corner_ids(int32_t face, bool keep_missing_fourth) {
  std::string ids;
  const int64_t record = face_record(face);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t node = ia[record + k];
    // A zero fourth corner marks a triangular face. It is left out here unless the caller wants
    // four columns regardless.
    if (k == 3 && node == 0 && !keep_missing_fourth) break;
    ids += field(node_i2u(node), 8);
  }
  return ids;
}

}  // namespace

void report_bad_element_connectivity(int32_t element, int32_t family) {
  int32_t entry = 0, command_family = 0;
  element_u2k(element, family, entry, command_family);
  input_error_value(family_command_code(family), entry, 0, 0, 107, 1,
                    solid_element_i2u(element, family));
  exit_program(1);  // a fatal report does not return
}

void report_node_valence(int32_t node) {
  const int32_t user_id = node_i2u(node);
  input_error_value(1, node_command_search(user_id), 1, 1, 240, 1, user_id);
  exit_program(1);  // a fatal report does not return
}

void report_mixed_degree_face(int32_t face) {
  stop_with({" Error: Quadratic and cubic elements must not share a common face",
             "        Face corner nodes " + face_corner_ids(face, false)},
            false);
}

bool report_entry_position(int32_t code, int32_t entry, const std::string& message) {
  // Both refusals come before any output, so false means that nothing was written.
  if (code == 0 || entry == 0) return false;
  const EntryPosition position = entry_position(position_code(code), entry);
  // An entry the set-up made itself (a generated element) has no card.
  if (position.line == 0) return false;
  const std::string heading = " Error in command *" + std::string(trim_right(reported_name(code))) + " at line " +
                              std::to_string(position.line) + " in file " +
                              std::string(trim(input_file_name(position.file_index)));
  write_lines(stdout, {heading});
  write_lines(report_files.run_report, {heading});
  // The context is set before the record is appended, so that the record refers to this entry.
  set_error_context(code, entry, 1, 0);
  append_input_error_record(code, message);
  return true;
}

bool report_element_position(int32_t element, int32_t family, const std::string& message) {
  int32_t entry = 0, command_family = 0;
  element_u2k(element, family, entry, command_family);
  // The keyword comes from the command family that the lookup returned, not from the family passed
  // in.
  return report_entry_position(family_command_code(command_family), entry, message);
}

void report_identical_elements(int32_t element1, int32_t family1, int32_t element2,
                               int32_t family2) {
  const int32_t id1 = solid_element_i2u(element1, family1), id2 = solid_element_i2u(element2, family2);
  const std::initializer_list<std::string> lines = {"Error: Two identical overlapping elements",
                                                    "       Elements ID's:" + field(id1, 8) + field(id2, 8)};
  write_lines(stdout, lines);
  write_lines(report_files.run_report, lines);
  // The result is ignored: without a card the ID lines above still stand, and the run ends either
  // way.
  report_element_position(element2, family2,
                          "Two identical overlapping elements: " + std::to_string(id2) + " and " + std::to_string(id1));
  exit_program(1);
}

void report_overconnected_face(int32_t face) {
  std::string owners;
  // Owner positions are 1-based and half-open: with first 1 and after 4, p runs over 1, 2, 3 and
  // reads the (element, family) pairs at offsets 0, 2 and 4. At most four owners are listed,
  // however many the face has.
  const int32_t first = ia[ip_face_2 + face - 1], after = ia[ip_face_2 + face];
  for (int32_t p = first; p < after && p < first + 4; ++p)
    owners += field(solid_element_i2u(ia[ip_face_3 + 2 * int64_t{p - 1}],
                                      ia[ip_face_3 + 2 * int64_t{p - 1} + 1]),
                    8);
  // Both labels are padded to 53 columns so that the corner and owner IDs line up.
  stop_with({right_aligned("Error: Connectivity error at face with corner nodes:", 53) +
                 face_corner_ids(face, true),
             right_aligned("       Elements connected to this face:             ", 53) + owners},
            true);
}

void report_bad_face_connectivity(int32_t element, int32_t family) {
  stop_with({" Error: Bad connectivity, please check element" +
             field(solid_element_i2u(element, family), 12) + " and its neighbors"},
            false);
}

void report_connectivity_error(int32_t element, int32_t family) {
  std::string corners;
  // Local corner numbers start at 1, and the family decides how many are listed.
  for (int32_t k = 1; k <= family_corner_count(family); ++k)
    corners += field(node_i2u(element_node(element, family, k)), 8);
  stop_with({"Error: Connectivity error at element with id: " +
                 field(solid_element_i2u(element, family), 8),
             "       Corner nodes: " + corners},
            true);
}

void report_edge_completion_error() { stop_with({" Error: init_face_2"}, false); }
