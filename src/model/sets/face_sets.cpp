/*
 * Resolves the faces listed by node IDs into numbers of the face table, and writes the sets and
 * the table to the reports. Both passes of init_face_sets step through the set data in the same
 * way, so the total counted in pass 1 fits what pass 2 stores. If split groups exist, pass 2 first
 * replaces a listed face by the nearest split face, and only then looks it up.
 */
#include "model/sets/face_sets.h"

#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "input/card_reader.h"
#include "state/set_counts.h"
#include "numerics/curves/surface_builtins.h"
#include "model/sets/set_records.h"
#include "numerics/curves/record_text.h"
#include "state/mesh_counts.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

constexpr int32_t set_text_width = 81;  // title (80) and the entry's "*"

// The split face nearest to the face's centroid among the faces that the
// split records of its corners' groups name; 0 when none.
int32_t nearest_split_face(const int32_t corners[4]) {
  // A fourth corner of 0 marks a triangle, whose centroid is the mean of three nodes.
  const int32_t count = corners[3] == 0 ? 3 : 4;
  double centroid[3] = {0, 0, 0};
  for (int32_t k = 0; k < count; ++k) {
    for (int c = 0; c < 3; ++c) centroid[c] += ra[ip_node_coord + 3 * int64_t{corners[k] - 1} + c] / count;
  }
  int32_t best = 0;
  double best_distance = 1e20;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t group = ia[ip_split_n2g + 2 * int64_t{corners[k] - 1} + 1];
    // Group 0 means the node belongs to no split group and has no records to search.
    if (group == 0) continue;
    // Record numbers count from 1; those of a group run from its pointer up to, but not including,
    // the next group's pointer.
    for (int32_t r = ia[ip_split_ptr + group - 1]; r < ia[ip_split_ptr + group]; ++r) {
      // Fields 7 to 9 of the 12-integer record hold face numbers, with 0 for an empty field.
      for (int32_t field = 7; field <= 9; ++field) {
        const int32_t face = ia[ip_split_list + 12 * int64_t{r - 1} + field - 1];
        if (face == 0) continue;
        double d = 0.0;
        for (int c = 0; c < 3; ++c) {
          const double delta = ra[ip_face_center + 3 * int64_t{face - 1} + c] - centroid[c];
          d += delta * delta;
        }
        // Squared distances are enough to rank the faces. The strict comparison keeps the first of
        // equally near faces, and only a squared distance below 1e20 can be chosen.
        if (d < best_distance) {
          best_distance = d;
          best = face;
        }
      }
    }
  }
  return best;
}

// Takes user IDs, so the message names the nodes as the deck knows them, or as rewritten after a
// split. Screen output and the error record come before the exit.
[[noreturn]] void stop_invalid_face(const int32_t ids[4], int32_t ordinal, int32_t line) {
  std::string nodes;
  for (int32_t k = 0; k < (ids[3] == 0 ? 3 : 4); ++k) nodes += " " + std::to_string(ids[k]);
  const std::vector<std::string> lines = {"Error in command *SET_FACE",
                                          "Invalid face with nodes:" + nodes};
  write_screen_lines(lines, true);
  set_error_context(command_set_face, ordinal, line, 0);
  append_input_error_record(command_set_face, "Invalid face with nodes:" + nodes);
  exit_program(1);
}

}  // namespace

void init_face_sets(int32_t& face_total, int32_t pass) {
  face_total = 0;
  if (face_set_count == 0) return;
  // Pointers count from 1, with a closing one after the last set: sets of 3 and 2 faces give 1, 4,
  // 6.
  ia[ip_face_set_ptr] = 1;
  if (pass == 2) {
    report_int("[ FACE SETS ]", 0, 13, 0);
    report_blank_line();
  }
  const int64_t words = command_int_words(command_set_face);
  int64_t p = 1;
  for (int32_t e = 1; e <= face_set_count && p <= words; ++e) {
    const int32_t id = set_word(command_set_face, p);
    ia[ip_face_set_id + e - 1] = id;
    int32_t t = 0;
    const std::string title = title_or_default(
        std::string_view(ca + ip_ckey[command_set_face] + int64_t{e - 1} * set_text_width, 80), t);
    const int32_t first_face = face_total + 1;
    int32_t k = 0;
    // Each face takes four words. The end marker is looked for only in the first of them, and
    // fewer than four remaining words also end the set.
    for (++p; p + 3 <= words && set_word(command_set_face, p) != set_end_marker; p += 4) {
      ++k;
      ++face_total;
      if (pass == 1) continue;
      const int32_t line = 1 + t + k;
      int32_t ids[4];
      int32_t corners[4];
      for (int32_t c = 0; c < 4; ++c) {
        ids[c] = set_word(command_set_face, p + c);
        corners[c] = ids[c] == 0 ? 0 : node_u2i(ids[c], 0);
        // The first three corners must exist; the fourth is an error only if a nonzero ID fails to
        // resolve.
        if (corners[c] == 0 && (c < 3 || ids[c] != 0)) {
          input_error(command_set_face, e, line, c + 1, message_invalid_node, 1);
        }
      }
      if (n_split_groups != 0) {
        const int32_t split = nearest_split_face(corners);
        if (split != 0) {
          for (int32_t c = 0; c < 4; ++c) {
            corners[c] = ia[ip_face_1 + 6 * int64_t{split - 1} + c];
            // A triangle in place of a quadrilateral leaves no old fourth node.
            ids[c] = node_i2u(corners[c]);
            // The stored set data are rewritten too, so later readers see the nodes of the
            // replacing face. The - 1 is there because p counts from 1.
            ia[ip_ikey[command_set_face] + p + c - 1] = ids[c];
          }
        }
      }
      // The lookup uses the corners after any replacement; a face not found ends the run here.
      const int32_t face = face_find_by_nodes(corners);
      if (face == 0) stop_invalid_face(ids, e, line);
      ia[ip_face_set_list + face_total - 1] = face;
    }
    // Past the marker (a missing marker ends the data).
    while (p <= words && set_word(command_set_face, p) != set_end_marker) ++p;
    ++p;
    ia[ip_face_set_ptr + e] = face_total + 1;
    if (pass == 2) {
      report_int(label_text("FACE SET ID"), id, label_width, 10);
      report_text(label_text("TITLE"), title.substr(0, 40), label_width);
      report_int(label_text("Number of faces in set"), k, label_width, 10);
      report_blank_line();
      // An empty set still gets its text block but no binary record.
      if (k > 0) {
        report_bin_ints(2002, id,
                        std::span<const int32_t>(ia + ip_face_set_list + first_face - 1,
                                                 static_cast<size_t>(k)));
      }
    }
  }
}

void exterior_face_ids() {
  if (n_faces == 0) return;
  // Four corner user IDs per face, written a piece at a time: a copy of the
  // whole list would be tens of megabytes of fresh pages on a large mesh.
  report_bin_ints_in_pieces(1001, 0, 4 * int64_t{n_faces}, [](int64_t first, std::span<int32_t> ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
      const int64_t value = first + static_cast<int64_t>(i);
      // Each face record has 6 integers with the corners first. Value 9 is corner 1 of face 2,
      // both counted from 0, and is read at offset 13.
      ids[i] = node_i2u(ia[ip_face_1 + 6 * (value / 4) + value % 4]);
    }
  });
}
