/*
 * Writes the warnings about initial penetrations and prepares the recorded vectors for later
 * steps. The *CONTACT pairs are sorted and printed in groups, by definition and then by face pair.
 * For the legacy interfaces a summary reads the vectors that the node-face check stored at time 0,
 * and the list of released nodes then replaces the first entry of each vector by its length. The
 * summaries therefore have to run before the lists.
 */
#include "contact/legacy_penetration_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "state/contact_state.h"
#include "contact/legacy_contact_definitions.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "report/exponent_field.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

double length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double* vector_of(int32_t j) { return &ra[ip_cont_inipmag + 3 * int64_t{j - 1}]; }
int32_t flag_of(int32_t j) { return ia[ip_cont_inipflg + j - 1]; }

void summary(int32_t i, int32_t first, int32_t end) {
  int32_t penetrating = 0, released = 0, node = 0;
  double largest = 0.0;
  for (int32_t j = first; j < end; ++j) {
    const int32_t flag = flag_of(j);
    // Flag 1 marks a node in contact, -1 one that lies too deep and is released without force.
    // Positions with another flag are left out of the summary.
    if (flag == 1) ++penetrating;
    if (flag == -1) ++released;
    if (flag != 1 && flag != -1) continue;
    const double l = length(vector_of(j));
    // The first position reaching the largest length keeps it.
    if (l > largest || node == 0) {
      largest = std::max(largest, l);
      if (l >= largest) node = ia[ip_cont_snode + j - 1];
    }
  }
  if (penetrating + released == 0) return;
  attention_int("There are initial penetrations in contact interface ",
                legacy_idata(i, legacy_iword::id), 52, 10);
  attention_real("  largest initial penetration:                            ", largest, 58, 10);
  attention_int("  node with largest initial penetration:                  ", node != 0 ? node_i2u(node) : 0, 58, 10);
  // The node-face check takes the offset off the depth before it applies the maximum, so the
  // limits add up: 0.1 and 0.5 allow a depth of 0.6.
  attention_real("  maximum allowed initial penetration (including offset): ",
                 legacy_rdata(i, legacy_rword::initial_offset) +
                     legacy_rdata(i, legacy_rword::max_initial_penetration),
                 58, 10);
  attention_int("  total number of penetrating nodes:                      ", penetrating + released, 58, 10);
  attention_int("  number of released nodes:                               ", released, 58, 10);
  attention_blank_line();
}

void released_list(int32_t i, int32_t first, int32_t end) {
  bool listed = false;
  for (int32_t j = first; j < end; ++j) {
    double* v = vector_of(j);
    // Copies of a slave node stand next to each other, so comparing with the previous position is
    // enough to print the node once.
    const bool repeat = j > first && ia[ip_cont_snode + j - 1] == ia[ip_cont_snode + j - 2];
    if (!repeat && flag_of(j) == -1) {
      if (!listed) {
        attention_int("Released nodes in contact interface ", legacy_idata(i, legacy_iword::id), 36,
                      10);
        attention_int("Slave node ID   Penetration vector  ", 0, 36, 0);
        listed = true;
      }
      std::string line = pad_left(integer_text(node_i2u(ia[ip_cont_snode + j - 1]), 13), 13) + " ";
      // The stored vector is a negative gap times the face normal; with the sign turned it points
      // along the normal, the way out of the face.
      for (int d = 0; d < 3; ++d) line += exponent_field(-v[d], 12, 4);
      line.resize(50, ' ');
      attention_int(line, 0, 50, 0);
    }
    // Done for every position, repeats and unflagged ones too, because the node-face check later
    // reads v[0] as the depth: (0, 0, -0.3) must become 0.3 there. The other entries stay, so a
    // second pass would give a wrong length: (3, 4, 0) becomes (5, 4, 0), whose length is 6.4.
    v[0] = length(v);
  }
  if (listed) attention_blank_line();
}

// *CONTACT: the pairs of the first step whose point lies deeper behind the
// candidate face than a contact can catch, per definition: a warning with
// their count and the deepest, then one line per pair of contact faces
// (their corner nodes, the number of points and the largest depth).
void contact_definition_penetrations() {
  std::vector<InitialContactPenetration> pairs = initial_contact_penetrations;
  // A pair may come from the scan of the candidate search and from the
  // evaluation of the search thread: once each, the deeper.
  std::sort(pairs.begin(), pairs.end(), [](const InitialContactPenetration& a, const InitialContactPenetration& b) {
    // The depths are swapped between the two sides, which sorts them in falling order within
    // otherwise equal pairs. The removal of duplicates below keeps the first of each run, so of
    // depths 0.2 and 0.5 the 0.5 stays.
    return std::tie(a.definition, a.face, a.candidate, a.point, b.depth) <
           std::tie(b.definition, b.face, b.candidate, b.point, a.depth);
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const InitialContactPenetration& a, const InitialContactPenetration& b) {
                            return std::tie(a.definition, a.face, a.candidate, a.point) ==
                                   std::tie(b.definition, b.face, b.candidate, b.point);
                          }),
              pairs.end());
  const auto corners = [](int32_t face) {
    std::string text;
    for (int k = 0; k < 3; ++k)
      text += pad_left(integer_text(node_i2u(ia[ip_csup_conn + 3 * int64_t{face - 1} + k]), 10), 10);
    return text;
  };
  for (size_t first = 0; first < pairs.size();) {
    const int32_t d = pairs[first].definition;
    size_t end = first;
    std::vector<int32_t> points;
    double largest = 0.0;
    int32_t deepest = 0;
    // The sort has put the pairs of one definition together, so a single run holds them all.
    for (; end < pairs.size() && pairs[end].definition == d; ++end) {
      points.push_back(pairs[end].point);
      if (pairs[end].depth > largest) {
        largest = pairs[end].depth;
        deepest = pairs[end].face;
      }
    }
    std::sort(points.begin(), points.end());
    // One point can lie behind several candidate faces but is counted once. Repeats are only found
    // side by side, hence the sort before: points 4, 7, 4 count as 2.
    const int32_t count = static_cast<int32_t>(std::unique(points.begin(), points.end()) - points.begin());
    const int32_t id = ia[ip_csup_idat + int64_t{d - 1} * contact_record_words + contact_iword::id - 1];
    attention_int("Warning: initial penetrations without force in contact ", id, 55, 10);
    attention_int("  contact points deeper than a contact can catch:         ", count, 58, 10);
    attention_real("  largest initial penetration:                            ", largest, 58, 10);
    attention_int("  node of the deepest point's contact face:               ",
                  node_i2u(ia[ip_csup_conn + 3 * int64_t{deepest - 1}]), 58, 10);
    attention_int("  Contact face (nodes)          inside contact face (nodes)     points   largest  ", 0, 84, 0);
    for (size_t k = first; k < end;) {
      size_t next = k;
      double depth = 0.0;
      int32_t n = 0;
      // The same sort order keeps equal face pairs together. Their points are already distinct, so
      // n is the number of points.
      for (; next < end && pairs[next].face == pairs[k].face && pairs[next].candidate == pairs[k].candidate; ++next) {
        depth = std::max(depth, pairs[next].depth);
        ++n;
      }
      const std::string line = corners(pairs[k].face) + "  " + corners(pairs[k].candidate) +
                               pad_left(integer_text(n, 8), 8) + exponent_field(depth, 12, 4);
      attention_int(line, 0, static_cast<int32_t>(line.size()), 0);
      k = next;
    }
    attention_blank_line();
    first = end;
  }
}

}  // namespace

void report_initial_penetrations() {
  // Later calls must not touch the vectors, which hold lengths in their first entries by then.
  if (sim_time > 0.0) return;
  contact_definition_penetrations();
  // All summaries come first, as they need the vectors unchanged.
  for (int32_t i = 1; i <= legacy_contact_count; ++i)
    summary(i, ia[ip_cont_ptr_sn + i - 1], ia[ip_cont_ptr_sn + i]);
  for (int32_t i = 1; i <= legacy_contact_count; ++i)
    released_list(i, ia[ip_cont_ptr_sn + i - 1], ia[ip_cont_ptr_sn + i]);
}
