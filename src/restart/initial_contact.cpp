/*
 * Carries contact over a state deck in both directions. The two writers walk the contact points
 * and the legacy slave nodes, drop those that are not touching or not fully marked, and write the
 * rest with user node IDs. Set-up turns the IDs of the first kind of card back into internal
 * numbers, finds the two contact faces they describe and stores the values in the arrays the first
 * writer reads. Writer and set-up both take face nodes through contact_face_nodes, so they compare
 * the same representatives. The face connectivity and the point pointers must therefore stand
 * before set-up runs.
 */
#include "restart/initial_contact.h"

#include <algorithm>
#include <array>

#include "contact/contact_update_gpu.h"
#include "database/command_codes.h"
#include "database/message_codes.h"
#include "state/contact_state.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "report/input_errors.h"
#include "restart/state_deck_sections.h"
#include "restart/state_deck_text.h"
#include "state/run_control.h"

namespace {

// Stride of the face table at ip_face_1; the legacy writer reads only the first four words of a
// face.
constexpr int32_t face_words = 6;

// Node numbers count from 1. Zero or a number beyond the list counts as unmarked, so callers need
// no range check of their own.
bool marked(const std::vector<int32_t>& marks, int32_t node) {
  return node >= 1 && node <= static_cast<int32_t>(marks.size()) && marks[static_cast<size_t>(node - 1)] != 0;
}

void contact_face_nodes(int32_t face, int32_t nodes[3]) {
  for (int k = 0; k < 3; ++k) nodes[k] = split_representative(ia[ip_csup_conn + 3 * int64_t{face - 1} + k]);
}

}  // namespace

// Field widths of 4, six times 8 and four times 12 add up to 100 columns.
std::string initial_contact_line(const int32_t ints[7], const double reals[4]) {
  std::string line = int_field(ints[0], 4);
  for (int k = 1; k < 7; ++k) line += int_field(ints[k], 8);
  for (int k = 0; k < 4; ++k) line += exp_field(reals[k], 12, 4);
  return line;
}

// Five fields of 8 and four of 10 fill 80 columns.
std::string initial_contact_legacy_line(const int32_t ints[5], const double reals[4]) {
  std::string line;
  for (int k = 0; k < 5; ++k) line += int_field(ints[k], 8);
  for (int k = 0; k < 4; ++k) line += exp_field(reals[k], 10, 3);
  return line;
}

void write_initial_contact(DeckFile& deck, const std::vector<int32_t>& marks) {
  if (contact_count == 0 || n_contact_faces == 0) return;
  bool first = true;
  for (int32_t i = 1; i <= n_contact_faces; ++i) {
    // Point numbers run through all faces, and a face's points end where the next face's begin:
    // pointers 7 and 10 give points 7, 8 and 9, written on the cards as 1, 2 and 3.
    const int32_t first_point = ia[ip_csup_ptr_pene + i - 1];
    for (int32_t j = first_point; j < ia[ip_csup_ptr_pene + i]; ++j) {
      const int32_t f = contact_master_face(j);
      if (f == 0) continue;
      int32_t own[3], touched[3];
      contact_face_nodes(i, own);
      contact_face_nodes(f, touched);
      bool all = true;
      for (int k = 0; k < 3; ++k) all = all && marked(marks, own[k]) && marked(marks, touched[k]);
      if (!all) continue;
      // The keyword waits for the first point that passes every test, so no empty block is
      // written.
      if (first) deck.write_record("*INITIAL_CONTACT");
      first = false;
      const int32_t ints[7] = {j - first_point + 1,   node_i2u(own[0]),     node_i2u(own[1]), node_i2u(own[2]),
                               node_i2u(touched[0]), node_i2u(touched[1]), node_i2u(touched[2])};
      const double reals[4] = {sa[ip_csup_pene + j - 1], sa[ip_csup_fvec + 3 * int64_t{j - 1}],
                               sa[ip_csup_fvec + 3 * int64_t{j - 1} + 1], sa[ip_csup_fvec + 3 * int64_t{j - 1} + 2]};
      deck.write_record(initial_contact_line(ints, reals));
    }
  }
}

void write_initial_contact_legacy(DeckFile& deck, const std::vector<int32_t>& marks) {
  bool first = true;
  for (int32_t c = 1; c <= legacy_contact_count; ++c) {
    const double* record =
        &ra[ip_cont_rdata + int64_t{legacy_record_width} * (c - 1) - 1];  // record[k] is word k
    const double start = record[legacy_rword::activation];
    const double stop = record[legacy_rword::deactivation];
    // Both ends of the time window count as active.
    if (start > sim_time || stop < sim_time) continue;
    for (int32_t k = ia[ip_cont_ptr_sn + c - 1]; k < ia[ip_cont_ptr_sn + c]; ++k) {
      const int32_t node = ia[ip_cont_snode + k - 1];
      // This is a position in the ip_cont_mface list, not yet a face number; zero means the node
      // has no face.
      const int32_t position = ia[ip_cont_idface + k - 1];
      if (!marked(marks, node) || position == 0) continue;
      const int32_t face = ia[ip_cont_mface + position - 1];
      int32_t corners[4];
      bool all = true;
      for (int q = 0; q < 4; ++q) {
        corners[q] = split_representative(ia[ip_face_1 + int64_t{face_words} * (face - 1) + q]);
        // A zero corner is exempt from the mark test and does not keep the card from being
        // written.
        if (corners[q] != 0) all = all && marked(marks, corners[q]);
      }
      const double* parloc = &ra[ip_cont_parloc + 4 * int64_t{k - 1}];
      const double* fdisp = &ra[ip_cont_fdisp + 3 * int64_t{k - 1}];
      // Only a fourth word of zero or below passes, and that word becomes the first real of the
      // card.
      if (!all || parloc[3] > 0.0) continue;
      if (first) deck.write_deck_line("*INITIAL_CONTACT_LEGACY");
      first = false;
      const int32_t ints[5] = {node_i2u(node), node_i2u(corners[0]), node_i2u(corners[1]), node_i2u(corners[2]),
                               node_i2u(corners[3])};
      const double reals[4] = {parloc[3], fdisp[0], fdisp[1], fdisp[2]};
      deck.write_record(initial_contact_legacy_line(ints, reals));
    }
  }
}

void setup_initial_contact() {
  const int32_t entries = entries_of(command_initial_contact);
  if (entries == 0) return;
  // Node IDs of both faces; the first face's node before the second's, for
  // each of the three positions.
  std::vector<std::array<int32_t, 6>> nodes(static_cast<size_t>(entries));
  // Indexed by node number directly, with slot 0 unused; the extra slot at the end matches the
  // pointer list built from these counts.
  std::vector<int32_t> count_a(static_cast<size_t>(n_nodes) + 2, 0), count_b(count_a);
  for (int32_t r = 1; r <= entries; ++r) {
    auto& n = nodes[static_cast<size_t>(r - 1)];
    for (int k = 0; k < 3; ++k) {
      for (int side = 0; side < 2; ++side) {
        // Integer field 1 is the point number, fields 2 to 4 are the first face and 5 to 7 the
        // second; the third node of the second face is 2 + 2 + 3 = 7.
        const int32_t field = 2 + k + 3 * side;
        const int32_t index = node_u2i(entry_int(command_initial_contact, r, field), 0);
        if (index == 0) {
          input_error(command_initial_contact, r, 0, field, message_invalid_node, 1);
          exit_program(1);
        }
        n[static_cast<size_t>(k + 3 * side)] = index;
      }
    }
    ++count_a[static_cast<size_t>(n[0])];
    ++count_b[static_cast<size_t>(n[3])];
  }
  // Blocks per first node: entries of node k at ptr[k] .. ptr[k + 1] - 1.
  auto blocks = [&](std::vector<int32_t>& count, int side) {
    std::vector<int32_t> ptr(static_cast<size_t>(n_nodes) + 2, 0), list(static_cast<size_t>(entries));
    // Running sum: counts 2, 0, 1 for nodes 1 to 3 give ptr[1] to ptr[4] as 0, 2, 2, 3, so node 2
    // has an empty block.
    for (int32_t k = 1; k <= n_nodes; ++k) ptr[static_cast<size_t>(k + 1)] = ptr[static_cast<size_t>(k)] + count[static_cast<size_t>(k)];
    // The fill advances this copy, leaving ptr at the block starts.
    std::vector<int32_t> at(ptr);
    for (int32_t r = 1; r <= entries; ++r)
      list[static_cast<size_t>(at[static_cast<size_t>(nodes[static_cast<size_t>(r - 1)][static_cast<size_t>(3 * side)])]++)] = r;
    return std::pair{ptr, list};
  };
  const auto [ptr_a, list_a] = blocks(count_a, 0);
  const auto [ptr_b, list_b] = blocks(count_b, 1);
  std::vector<int32_t> face_a(static_cast<size_t>(entries), 0), face_b(face_a);
  // Without contact definitions no face is searched, so no entry takes effect, though its node IDs
  // have been checked above.
  const int32_t faces = contact_count > 0 ? n_contact_faces : 0;
  for (int32_t t = 1; t <= faces; ++t) {
    int32_t conn[3];
    contact_face_nodes(t, conn);
    const int32_t s = std::min({conn[0], conn[1], conn[2]});
    // Smallest node and sum do not depend on the order of the second and third nodes: a face 12,
    // 40, 7 gives 7 and 59, as does an entry 12, 7, 40. An entry starting with 40 lies in another
    // block and is not compared. The sum is 64-bit so that large node numbers cannot overflow it.
    const int64_t sum = int64_t{conn[0]} + conn[1] + conn[2];
    auto match = [&](const std::vector<int32_t>& ptr, const std::vector<int32_t>& list, int side,
                     std::vector<int32_t>& found) {
      const auto first = static_cast<size_t>(conn[0]);
      for (int32_t at = ptr[first]; at < ptr[first + 1]; ++at) {
        const int32_t r = list[static_cast<size_t>(at)];
        const auto& n = nodes[static_cast<size_t>(r - 1)];
        const int32_t a = n[static_cast<size_t>(3 * side)], b = n[static_cast<size_t>(3 * side + 1)],
                      c = n[static_cast<size_t>(3 * side + 2)];
        // The search goes on after a match, so the highest-numbered matching face is kept.
        if (std::min({a, b, c}) == s && int64_t{a} + b + c == sum) found[static_cast<size_t>(r - 1)] = t;
      }
    };
    match(ptr_a, list_a, 0, face_a);
    match(ptr_b, list_b, 1, face_b);
  }
  for (int32_t r = 1; r <= entries; ++r) {
    const int32_t a = face_a[static_cast<size_t>(r - 1)], b = face_b[static_cast<size_t>(r - 1)];
    if (a == 0 || b == 0) continue;
    const int32_t point = entry_int(command_initial_contact, r, 1);
    const int32_t points = ia[ip_csup_ptr_pene + a] - ia[ip_csup_ptr_pene + a - 1];
    // A point number outside the face's points would write into another
    // face's point.
    if (point < 1 || point > points) {
      input_error_value(command_initial_contact, r, 0, 1, message_invalid_value, 1, point);
      exit_program(1);
    }
    // Inverse of the numbering in write_initial_contact: first point 7 and card number 3 give
    // point 9. Entries naming the same point overwrite each other, the last one standing.
    const int32_t w = ia[ip_csup_ptr_pene + a - 1] + point - 1;
    ia[ip_csup_master + w - 1] = b;
    sa[ip_csup_pene + w - 1] = static_cast<float>(entry_real(command_initial_contact, r, 1));
    for (int k = 0; k < 3; ++k)
      sa[ip_csup_fvec + 3 * int64_t{w - 1} + k] = static_cast<float>(entry_real(command_initial_contact, r, 2 + k));
  }
}
