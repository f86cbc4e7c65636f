/*
 * Reads the trim line commands into the model database and warns about seeded lines that cut
 * nothing. setup_trim_lines creates the fixed-size segments, then runs init_trim_lines twice: the
 * first pass counts parts and points, checks and echoes them, and the second stores them in
 * segments sized from those counts. The pointer arrays change meaning on the way, from counts to
 * running ends to 1-based starts. line_cuts_its_parts relies on that final form, so it can run
 * only after both passes.
 */
#include "mesh_edit/trim_lines.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "maths/vector_routines.h"
#include "mesh_edit/trim_segments.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "numerics/curves/record_text.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"

namespace {

constexpr int32_t entity_part_code = 6;
constexpr int32_t entity_part_set_code = 7;
constexpr int32_t warning_cuts_nothing = 42;
// Slots per trim line in both the real and the integer record; set-up fills four reals and one
// integer of them.
constexpr int32_t record_width = 20;
constexpr int32_t hexq_family = 4, hexc_family = 6;

int32_t& ptr_plist(int32_t k) { return ia[ip_trim_ptr_plist + k - 1]; }
int32_t& ptr_line(int32_t k) { return ia[ip_trim_ptr_line + k - 1]; }

// The stored seed: a corner of a quadratic or cubic hexahedron. Every
// element that holds the node at a higher-order position hands the search
// on to its first node. 0 when no such element holds it.
int32_t corner_seed(int32_t seed) {
  // The scan goes on after a hand-over, so later elements are compared with the new node, not the
  // one passed in. If the seed is at position 12 of element 5, it becomes that element's first
  // node, and element 6 onwards is searched for this one.
  bool found = false;
  for (const auto& [family, nodes] : {std::pair{hexq_family, 27}, std::pair{hexc_family, 64}}) {
    const int64_t start = *family_segments[family].node;
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      const int64_t row = start + int64_t{nodes} * (e - 1);
      for (int32_t j = 0; j < nodes; ++j) {
        if (ia[row + j] != seed) continue;
        found = true;
        if (j >= 8) seed = ia[row];
        break;
      }
    }
  }
  return found ? seed : 0;
}

// The line's points must sweep a surface: a direction, and segments of
// length that cross it.
void check_geometry(int32_t k, const double direction[3], const double* points, int32_t count) {
  const double d2 = dot3(direction, direction);
  // Written as a negation so that a NaN direction is reported as well as a zero one.
  if (!(d2 > 0.0)) input_error(command_trim, k, 1, 5, message_invalid_directions, 1);
  for (int32_t i = 1; i < count; ++i) {
    const double* a = points + 3 * (i - 1);
    const double s[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
    const double s2 = dot3(s, s);
    double c[3];
    // The squared cross product equals s2 * d2 * sin^2 of the angle between segment and direction,
    // so the 1e-12 limit rejects segments within a sine of about 1e-6 of parallel, whatever the
    // units of length.
    cross3(s, direction, c);
    // Point card i + 1 closes the segment; cards 2, 3, ... are lines 2, 3, ...
    if (!(s2 > 0.0) || dot3(c, c) <= 1e-12 * s2 * d2)
      input_error(command_trim, k, i + 2, 1, message_invalid_directions, 1);
  }
}

void echo_entry(int32_t k, int32_t type, int32_t id, int32_t seed, const double* reals) {
  report_int(label_text("COMMAND ID"), k, label_width, 20);
  report_text(label_text("Entity type"), trim_right(entity_type_name(type)), label_width);
  report_int(label_text("Entity ID"), id, label_width, 20);
  report_int(label_text("Seed node ID"), seed, label_width, 20);
  report_real(label_text("Trim time"), reals[0], label_width);
  report_real(label_text("xn"), reals[1], label_width);
  report_real(label_text("yn"), reals[2], label_width);
  report_real(label_text("zn"), reals[3], label_width);
  report_blank_line();
  report_int(label_text("Trim line points:"), 0, label_width, 0);
}

void echo_point(const double* p) {
  char line[64];
  std::snprintf(line, sizeof line, "%12.4f%12.4f%12.4f", p[0], p[1], p[2]);
  report_text("", line, 0);
}

}  // namespace

void init_trim_lines(int32_t pass) {
  const int32_t n = trim_count;
  if (pass == 1) {
    for (int32_t k = 1; k <= n; ++k) ptr_plist(k) = ptr_line(k) = 0;
    report_int("[ TRIM LINES ]", 0, 14, 0);
    report_blank_line();
  }
  const int64_t int_width = entry_width[command_trim][0];
  // Running position in the real data, carried from entry to entry because the number of points
  // varies. Every entry must therefore be read to its end marker, in both passes.
  int64_t r = ip_rkey[command_trim];
  std::vector<int32_t> parts(static_cast<size_t>(n_parts) + 1);
  for (int32_t k = 1; k <= n; ++k) {
    const int64_t record = ip_ikey[command_trim] + int_width * (k - 1);
    const int32_t type = ia[record], id = ia[record + 1], seed_id = ia[record + 2], transform = ia[record + 3];
    const double reals[5] = {ra[r], ra[r + 1], ra[r + 2], ra[r + 3], ra[r + 4]};
    r += 5;
    set_error_context(command_trim, k, 1, 0);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    if (transform != 0) transform_get_idata(node_offset, element_offset, part_offset, transform);
    // The record keeps the trim time first and the direction after it; line_cuts_its_parts counts
    // on this when it skips one real.
    double* rdata = &ra[ip_trim_rdata + int64_t{record_width} * (k - 1)];
    for (int32_t w = 0; w < 4; ++w) rdata[w] = reals[w];
    if (seed_id != 0) {
      const int32_t seed = node_u2i(seed_id, 0);
      if (seed == 0) input_error(command_trim, k, 1, 3, message_invalid_node, 1);
      // A higher-order seed is replaced by a corner here because the fill spreads over corners
      // only.
      const int32_t corner = seed == 0 ? 0 : corner_seed(seed);
      if (seed != 0 && corner == 0) input_error(command_trim, k, 1, 3, message_seed_not_hexahedral, 1);
      ia[ip_trim_idata + int64_t{record_width} * (k - 1)] = corner;
    }
    if (type == entity_part_set_code) {
      int32_t count = 0, set_id = id;
      part_set_parts(std::span<int32_t>(parts), count, set_id, 0);
      if (set_id == -1) input_error(command_trim, k, 1, 2, message_invalid_part_set, 1);
      if (pass == 1) {
        ptr_plist(k) = count;
      } else {
        set_error_context(command_trim, k, 1, 2);
        // In the second pass ptr_plist(k) starts as the 1-based end of this line's range, and the
        // parts are written from there backwards. With an end of 5 and three parts, indices 4, 3
        // and 2 are filled and the pointer drops to 2, the end of the previous line.
        for (int32_t i = 1; i <= count; ++i)
          ia[ip_trim_plist + ptr_plist(k) - i] = part_u2i(parts[static_cast<size_t>(i - 1)], command_trim);
        ptr_plist(k) -= count;
      }
    } else if (type == entity_part_code) {
      const int32_t p = part_u2i(id + part_offset, 0);
      if (p == 0) input_error(command_trim, k, 1, 2, message_invalid_part, 1);
      if (pass == 1) {
        ptr_plist(k) = 1;
      } else {
        ia[ip_trim_plist + ptr_plist(k) - 1] = p;
        ptr_plist(k) -= 1;
      }
    } else {
      input_error(command_trim, k, 1, 1, message_invalid_entity_type, 1);
    }
    if (pass == 1) echo_entry(k, type, id, seed_id, reals);
    const int64_t first_point = r;
    int32_t count = 0;
    // Only the first real of each triple is compared with the end marker, so points must come as
    // whole triples.
    while (ra[r] != real_end_marker) {
      if (pass == 1) {
        ++ptr_line(k);
        echo_point(&ra[r]);
      } else {
        // The first point read lands in the last slot of the line's range, so the stored points
        // run in the reverse of their input order.
        for (int32_t c = 0; c < 3; ++c) ra[ip_trim_line + 3 * int64_t{ptr_line(k) - 1} + c] = ra[r + c];
        --ptr_line(k);
      }
      r += 3;
      ++count;
    }
    // Steps over the end marker to the first real of the next entry.
    ++r;
    if (pass == 1) {
      check_geometry(k, reals + 1, &ra[first_point], count);
      report_blank_line();
    }
  }
  if (pass == 1) {
    // Turns counts into running ends: counts of 2 and 3 become 2 and 5. The entry at n + 1 ends up
    // as the total, from which the segments are sized before the second pass.
    for (int32_t j = 2; j <= n + 1; ++j) {
      ptr_plist(j) += ptr_plist(j - 1);
      ptr_line(j) += ptr_line(j - 1);
    }
  } else {
    // The backward fill left each pointer one below its line's first entry, so adding 1 gives
    // 1-based starts. In the example the lines start at 1 and 3, and entry n + 1 becomes 6, which
    // closes the last range.
    for (int32_t j = 1; j <= n + 1; ++j) {
      ++ptr_plist(j);
      ++ptr_line(j);
    }
  }
}

// Whether the swept surface of line k cuts some cubic element of its parts
// as they stand at set-up (the classification of the trimming itself).
bool line_cuts_its_parts(int32_t k) {
  // The next line's start bounds this one's, so the last line reads entry n + 1.
  const int32_t first = ia[ip_trim_ptr_line + k - 1], count = ia[ip_trim_ptr_line + k] - first;
  const int32_t seed = ia[ip_trim_idata + int64_t{record_width} * (k - 1)];
  const double* points = ra + ip_trim_line + 3 * int64_t{first - 1};
  const double* n = ra + ip_trim_rdata + int64_t{record_width} * (k - 1) + 1;
  const int32_t side = trim_seed_side(points, count, n, seed > 0 ? ra + ip_node_coord + 3 * int64_t{seed - 1} : nullptr);
  // One flag per part lets the element loop test membership without searching the part list each
  // time.
  std::vector<char> part(static_cast<size_t>(n_parts) + 1, 0);
  for (int32_t j = ia[ip_trim_ptr_plist + k - 1]; j < ia[ip_trim_ptr_plist + k]; ++j)
    part[static_cast<size_t>(ia[ip_trim_plist + j - 1])] = 1;
  double x[8][3] = {}, normals[8][3] = {};
  int32_t exterior[8] = {}, nodes[64];
  TrimElementClass out;
  // Family 6 is the cubic hexahedron with eight corners; 9 is handled with six. Only the corner
  // coordinates are gathered, although the node buffer has room for 64.
  for (int32_t family : {6, 9}) {
    const int32_t corners = family == family_hexc ? 8 : 6;
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      if (part[static_cast<size_t>(element_part(e, family))] == 0) continue;
      ELEMENT_NODES(&e, &family, nodes);
      for (int32_t l = 0; l < corners; ++l)
        for (int i = 0; i < 3; ++i) x[l][i] = ra[ip_node_coord + 3 * int64_t{nodes[l] - 1} + i];
      classify_trim_element(x, corners, exterior, normals, points, count, n, side, out);
      // One cut element settles the question, so only a line that misses costs a full scan.
      if (out.cut) return true;
    }
  }
  return false;
}

void setup_trim_lines() {
  if (trim_count <= 0) return;
  const int64_t n = trim_count, nodes = n_nodes;
  create_segment("ip_trim_rdata", "r", record_width * n);
  create_segment("ip_trim_idata", "i", record_width * n);
  create_segment("ip_trim_ptr_plist", "i", n + 1);
  create_segment("ip_trim_ptr_line", "i", n + 1);
  create_segment("ip_trim_xproj", "r", 3 * nodes);
  for (const char* name : {"ip_trim_iproj", "ip_trim_keep", "ip_trim_tmp"}) create_segment(name, "i", nodes);
  run_two_pass([](int32_t pass) { init_trim_lines(pass); },
               [n] {
                 // Entry n + 1 of each pointer array, at offset n, holds the total after the first
                 // pass. The list segments can be created only at this point, between the passes.
                 create_segment("ip_trim_plist", "i", ia[ip_trim_ptr_plist + n]);
                 create_segment("ip_trim_line", "r", 3 * int64_t{ia[ip_trim_ptr_line + n]});
               });
  // A line with a seed whose surface misses every element of its parts
  // (say, points in other units or a line beside the block) would cut
  // nothing without a word.
  for (int32_t k = 1; k <= trim_count; ++k) {
    // Without a seed the fill keeps every node, so such a line is not checked.
    if (ia[ip_trim_idata + int64_t{record_width} * (k - 1)] == 0) continue;
    if (!line_cuts_its_parts(k)) input_attention(command_trim, k, 2, 1, message_cuts_nothing, warning_cuts_nothing);
  }
}
