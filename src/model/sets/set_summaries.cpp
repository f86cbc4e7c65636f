/*
 * Reports the part, node, element and geometry sets, checking the members of the last three on the
 * way. Part sets are taken from the finished lists in the work arrays, which must therefore be
 * built first, while the other kinds are read from their stored entries, located by set_starts.
 * Part, node and element sets also hand their user IDs to report_bin_ints, and an empty one raises
 * an attention and a warning flag. Geometry sets are only checked and printed.
 */
#include "model/sets/set_summaries.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/card_reader.h"
#include "model/parts/node_marking.h"
#include "model/parts/part_report.h"
#include "state/set_counts.h"
#include "model/sets/set_records.h"
#include "state/setup_counts.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/surface_builtins.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

constexpr int32_t set_text_width = 81;  // title (80) and the entry's "*"
constexpr int32_t geometry_record_width = 10;

// Entries here have a fixed text length of 81 characters, so the title of entry 3 starts at
// character 162. This does not hold for part sets, whose text also carries member lines; their
// titles are read from ip_part_set_title instead.
std::string_view set_title(int32_t keyword, int32_t entry) {
  return std::string_view(ca + ip_ckey[keyword] + int64_t{entry - 1} * set_text_width, 80);
}

void section_title(std::string_view title) {
  report_int(title, 0, static_cast<int32_t>(title.size()), 0);
  report_blank_line();
}

// Only the first 40 of the 80 title characters are printed, with a default when the title is
// blank.
void set_heading(int32_t id, std::string_view title) {
  int32_t has_text = 0;
  report_int(label_text("SET ID"), id, label_width, 10);
  report_text(label_text("TITLE"), title_or_default(title, has_text).substr(0, 40), label_width);
}

// The flag is an index into warning_flags, a separate one for each kind of set: 7 for part sets, 8
// for node sets and 13 for element sets.
void empty_set_attention(std::string_view text, int32_t id, int32_t flag) {
  attention_int(text, id, static_cast<int32_t>(text.size()), 10);
  attention_blank_line();
  warning_flags[flag] = 1;
}

// Start of each entry of a marker-terminated keyword (positions of the IDs).
std::vector<int64_t> set_starts(int32_t keyword) {
  std::vector<int64_t> starts;
  const int64_t words = command_int_words(keyword);
  // For the words 9, 1, marker, 12, marker the starts are 1 and 4. The scan ends at the command's
  // entry count or at the end of the data, whichever comes first, so callers go by the size of the
  // result.
  for (int64_t p = 1; p <= words && static_cast<int32_t>(starts.size()) < command_count[keyword];) {
    starts.push_back(p);
    while (p <= words && set_word(keyword, p) != set_end_marker) ++p;
    ++p;
  }
  return starts;
}

// Callers add this to the line number of an input error, since a title with text moves the cards
// after it down.
int32_t title_flag(int32_t keyword, int32_t entry) {
  int32_t has_text = 0;
  title_or_default(set_title(keyword, entry), has_text);
  return has_text;
}

}  // namespace

void print_part_sets() {
  if (n_part_sets == 0) return;
  section_title("[ PART SETS ]");
  std::vector<int32_t> node_flags(static_cast<size_t>(n_nodes), 0);
  for (int32_t i = 1; i <= n_part_sets; ++i) {
    const int32_t id = ia[ip_part_set_id + i - 1];
    const int32_t first = ia[ip_part_set_ptr + i - 1];
    const int32_t after = ia[ip_part_set_ptr + i];
    // List positions count from 1 and the end is exclusive: pointers 4 and 7 copy the words 3, 4
    // and 5 counted from 0, that is three parts.
    const std::vector<int32_t> members(ia + ip_part_set_list + first - 1,
                                       ia + ip_part_set_list + after - 1);
    // Elements all of whose nodes belong to the set's parts.
    std::fill(node_flags.begin(), node_flags.end(), 0);
    // The nodes of all member parts are marked before any element is tested, so an element whose
    // nodes are spread over several parts of the set still counts.
    for (const int32_t part : members) mark_part_nodes(part, node_flags);
    double mass = 0.0;
    double moment[3] = {0, 0, 0};
    // Membership goes by nodes and not by the element's own part: a single unmarked node rules the
    // element out, and empty node slots are ignored. The centroids are summed weighted by mass, to
    // be divided by the total afterwards.
    const auto add_element = [&](int32_t e, int32_t f) {
      for (int32_t k = 1; k <= element_node_count(f); ++k) {
        const int32_t node = f == family_shell
                                 ? ia[ip_shell_node + int64_t{e - 1} * shell_nodes + k - 1]
                                 : ia[*family_segments[f].node + int64_t{e - 1} * nodes_per_element[f] + k - 1];
        if (node != 0 && node_flags[node - 1] == 0) return;
      }
      const double m = element_mass(e, f);
      double c[3];
      element_centroid(e, f, c);
      mass += m;
      for (int k = 0; k < 3; ++k) moment[k] += m * c[k];
    };
    // An empty set marks no nodes, so the walk over all elements is left out and the mass stays 0.
    if (!members.empty()) {
      for (int32_t f = 1; f <= 9; ++f) {
        for (int32_t e = 1; e <= element_count[f]; ++e) add_element(e, f);
      }
      for (int32_t s = 1; s <= n_shells; ++s) add_element(s, family_shell);
    }
    double centre[3] = {0, 0, 0};
    // Masses 2 and 6 with centroids at x = 1 and x = 5 give a moment of 32 and a centre at 32 / 8
    // = 4. Without mass the centre stays at the origin, which avoids a division by zero.
    if (mass > 0.0) {
      for (int k = 0; k < 3; ++k) centre[k] = moment[k] / mass;
    }
    zero_small_components(centre);
    set_heading(id, std::string_view(ca + ip_part_set_title + int64_t{i - 1} * 80, 80));
    report_real(label_text("Mass"), mass, label_width);
    report_real(label_text("x-center of gravity"), centre[0], label_width);
    report_real(label_text("y-center of gravity"), centre[1], label_width);
    report_real(label_text("z-center of gravity"), centre[2], label_width);
    report_blank_line();
    report_int(label_text("Parts in set:"), 0, label_width, 0);
    report_int_table(members, 1, static_cast<int32_t>(members.size()), 0);
    report_blank_line();
    report_bin_ints(2004, id, members);
    if (members.empty()) empty_set_attention("Empty part set with id ", id, 7);
  }
}

void init_node_sets() {
  const int32_t sets = command_count[command_set_node];
  if (sets == 0) return;
  section_title("[ NODE SETS ]");
  const std::vector<int64_t> starts = set_starts(command_set_node);
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  for (size_t e = 0; e < starts.size(); ++e) {
    int32_t id = set_word(command_set_node, starts[e]);
    // The look-up may overwrite its ID argument with -1, so the ID for the report is kept in a
    // separate copy.
    const int32_t set_id = id;
    // The expansion only raises flags, so nodes of the previous set would be carried into this one
    // without the reset.
    std::fill(flags.begin(), flags.end(), 0);
    node_set_nodes(id, command_set_node, flags, command_set_node);
    std::vector<int32_t> nodes;
    // Collecting from the flags lists a node once however often the set names it, in the order of
    // the internal indices.
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (flags[n - 1] != 0) nodes.push_back(node_i2u(n));
    }
    if (!nodes.empty()) report_bin_ints(2001, set_id, nodes);
    set_heading(set_id, set_title(command_set_node, static_cast<int32_t>(e) + 1));
    report_int(label_text("Number of nodes"), static_cast<int32_t>(nodes.size()), label_width, 10);
    report_blank_line();
    if (nodes.empty()) empty_set_attention("Empty node set with id ", set_id, 8);
  }
}

void init_element_sets() {
  const int32_t sets = command_count[command_set_element];
  if (sets == 0) return;
  section_title("[ ELEMENT SETS ]");
  const std::vector<int64_t> starts = set_starts(command_set_element);
  for (size_t e = 0; e < starts.size(); ++e) {
    const int32_t set_id = set_word(command_set_element, starts[e]);
    SetRecord record;
    find_set(command_set_element, set_id, record);
    const int32_t t = title_flag(command_set_element, record.ordinal);
    std::vector<int32_t> members;
    for (int64_t p = record.first; p <= record.last; ++p) {
      const int32_t w = set_word(command_set_element, p);
      if (w == 0) continue;
      int32_t index = 0;
      int32_t family = 0;
      element_u2i(w, index, family);
      if (w < 1 || family == 0) {
        const int32_t k = static_cast<int32_t>(p - record.first);
        input_error(command_set_element, record.ordinal, 2 + t + k / 8, k % 8 + 1,
                    message_invalid_element, 1);
        continue;
      }
      // Members keep their entry order and repeats, so an element named twice also counts twice in
      // the number printed.
      members.push_back(w);
    }
    if (!members.empty()) report_bin_ints(2003, set_id, members);
    set_heading(set_id, set_title(command_set_element, static_cast<int32_t>(e) + 1));
    report_int(label_text("Number of elements"), static_cast<int32_t>(members.size()), label_width,
               10);
    report_blank_line();
    if (members.empty()) empty_set_attention("Empty element set with id ", set_id, 13);
  }
}

// Duplicate set IDs and unknown geometries are both checked before the section title is written.
// The members gathered during the second check are the ones printed afterwards.
void print_geometry_sets() {
  const int32_t sets = command_count[command_set_geometry];
  if (sets == 0) return;
  const std::vector<int64_t> starts = set_starts(command_set_geometry);
  const int32_t count = static_cast<int32_t>(starts.size());
  for (int32_t e = 1; e < count; ++e) {
    for (int32_t j = 0; j < e; ++j) {
      if (set_word(command_set_geometry, starts[e]) == set_word(command_set_geometry, starts[j])) {
        input_error(command_set_geometry, e + 1, title_flag(command_set_geometry, e + 1) + 1, 1,
                    message_duplicate_geometry_set, 1);
      }
    }
  }
  const auto geometry_known = [](int32_t id) {
    for (int32_t g = 0; g < geometry_count; ++g) {
      // The ID is the first word of each ten-word geometry record.
      if (ia[ip_geo_idata + int64_t{g} * geometry_record_width] == id) return true;
    }
    return false;
  };
  const int64_t words = command_int_words(command_set_geometry);
  std::vector<std::vector<int32_t>> members(static_cast<size_t>(count));
  for (int32_t e = 0; e < count; ++e) {
    const int32_t t = title_flag(command_set_geometry, e + 1);
    // The second integer of the first card, then the member cards.
    for (int64_t p = starts[e] + 1; p <= words && set_word(command_set_geometry, p) != set_end_marker;
         ++p) {
      const int32_t m = set_word(command_set_geometry, p);
      // Every member is stored before it is checked, zeros included, so the printed table keeps
      // the positions of the input.
      members[e].push_back(m);
      // A negative member is looked up by its absolute value: -12 needs geometry 12 to exist.
      if (m == 0 || geometry_known(m < 0 ? -m : m)) continue;
      // This counts from the first member card, which makes the second integer of the first card
      // -1. With the set ID at word 1, word 2 gives -1 and is reported on the first card, field 2;
      // word 12 gives 9, the second member card, field 2.
      const int32_t c = static_cast<int32_t>(p - starts[e] - 2);
      if (c < 0) {
        input_error(command_set_geometry, e + 1, 1 + t, 2, message_invalid_geometry, 1);
      } else {
        input_error(command_set_geometry, e + 1, 2 + t + c / 8, c % 8 + 1, message_invalid_geometry,
                    1);
      }
    }
  }
  section_title("[ GEOMETRY SETS ]");
  for (int32_t e = 0; e < count; ++e) {
    set_heading(set_word(command_set_geometry, starts[e]), set_title(command_set_geometry, e + 1));
    report_blank_line();
    report_int(label_text("Geometries in set:"), 0, label_width, 0);
    // The table ends at the last positive member: 3, 0, -4, 7, 0 is printed up to position 4, and
    // a set without a positive member gets the end position 0.
    int32_t last_positive = 0;
    for (size_t k = 0; k < members[e].size(); ++k) {
      if (members[e][k] > 0) last_positive = static_cast<int32_t>(k) + 1;
    }
    report_int_table(members[e], 1, last_positive, 0);
    report_blank_line();
  }
}
