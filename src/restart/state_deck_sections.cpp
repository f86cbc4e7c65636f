/*
 * Writes the tie and interface records of a keyword deck and two stand-alone side decks, for bolts
 * and for rebars, from 1-based tables in the integer and real work arrays. Nodes keep their
 * internal numbers while they are tested and become user IDs through node_i2u only as a line is
 * put together. The tie and interface writers put out their keyword with the first record, so a
 * model without such records gets no empty section. The rebar writer closes its deck itself, while
 * the bolt writer leaves that to its caller.
 */
#include "restart/state_deck_sections.h"

#include <string>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "model/run_controls.h"
#include "state/nodal_state.h"
#include "state/mesh_counts.h"
#include "restart/state_deck_text.h"

namespace {

// Integers per record in the face, bolt and rebar tables. The rebar node table and the rebar truss
// table share the 100-word stride.
constexpr int32_t face_words = 6;
constexpr int32_t bolt_words = 10;
constexpr int32_t rebar_words = 100;

// Face and corner both count from 1: corner 2 of face 3 lies 6 * 2 + 2 - 1 = 13 words after
// ip_face_1. The 64-bit factor keeps the product from overflowing with many faces.
int32_t face_corner(int32_t face, int32_t k) { return ia[ip_face_1 + int64_t{face_words} * (face - 1) + k - 1]; }

// A number in a field of the width, without its blanks.
std::string plain_digits(int32_t value, int width) {
  std::string text = int_field(value, width);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

int32_t split_representative(int32_t node) {
  // Node 0 stands for an empty corner and would index before the table, so it comes back
  // unchanged.
  if (n_split_groups > 0 && node != 0) {
    const int32_t r = ia[ip_split_n2m + node - 1];
    if (r != 0) return r;
  }
  return node;
}

void write_merge_node_to_face(DeckFile& deck, const std::vector<int32_t>& marks) {
  bool first = true;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (marks[static_cast<size_t>(n - 1)] == 0 || ia[ip_merge_n2f + n - 1] < 0) continue;
    const int32_t f = ia[ip_node_merge_face + n - 1];
    if (f == 0) continue;
    int32_t c[4];
    for (int k = 0; k < 4; ++k) c[k] = face_corner(f, k + 1);
    // A three-cornered face has 0 as its fourth corner. Repeating the third, so that 5, 8, 9, 0
    // becomes 5, 8, 9, 9, lets the face pass the node test below.
    if (c[3] == 0) c[3] = c[2];
    bool all_marked = true;
    for (int32_t& node : c) {
      // The swap comes before the test because the marks are set on the representative of a split
      // node, not on its other members.
      node = split_representative(node);
      all_marked = all_marked && node >= 1 && marks[static_cast<size_t>(node - 1)] != 0;
    }
    if (!all_marked) continue;
    if (first) deck.write_record("*MERGE_NODE_TO_FACE");
    first = false;
    std::string line = int_field(node_i2u(n), 10);
    for (int32_t node : c) line += int_field(node_i2u(node), 10);
    deck.write_record(line);
  }
}

void write_refine_interface(DeckFile& deck) {
  bool first = true;
  for (int32_t j = 1; j <= n_faces; ++j) {
    if (ia[ip_face_refine + j - 1] != 1) continue;
    if (first) deck.write_record("*REFINE_INTERFACE");
    first = false;
    std::string line;
    for (int k = 1; k <= 4; ++k) line += int_field(node_i2u(face_corner(j, k)), 10);
    deck.write_record(line);
  }
}

void write_bolt_deck(DeckFile& deck) {
  const int32_t pairs = prestressed_bolt_pair_count;
  // Returns before the *END line, so without bolts the deck stays empty.
  if (pairs == 0) return;
  for (int32_t i = 1; i <= pairs; ++i) {
    auto word = [&](int32_t n) { return ia[ip_bolt_idata + int64_t{bolt_words} * (i - 1) + n - 1]; };
    // Each pair takes two consecutive geometry IDs: pair 3 gets 10005, seeded by the nut node, and
    // 10006, seeded by the bolt node.
    const int32_t g = bolt_geometry_base + 2 * (i - 1);
    const int32_t bolt_node = split_representative(word(4)), nut_node = split_representative(word(5));
    deck.write_deck_line("*MERGE");
    deck.write_deck_line("\"bolt (" + plain_digits(word(2), 8) + "," + plain_digits(word(3), 8) + ")\"");
    deck.write_deck_line("G, " + int_field(g, 5) + ", G, " + int_field(g + 1, 5));
    deck.write_deck_line("*GEOMETRY_SEED_NODE");
    deck.write_deck_line(int_field(g, 5));
    deck.write_deck_line(int_field(node_i2u(nut_node), 8) + ", 0, 95.0");
    deck.write_deck_line("*GEOMETRY_SEED_NODE");
    deck.write_deck_line(int_field(g + 1, 10));
    deck.write_deck_line(int_field(node_i2u(bolt_node), 8) + ", 0, 95.0");
  }
  deck.write_deck_line("*END");
}

void write_rebar_deck(DeckFile& deck) {
  auto truss = [](int32_t t, int32_t n) { return ia[ip_rebar_itruss + int64_t{rebar_words} * (t - 1) + n - 1]; };
  auto model_node = [](int32_t r) { return ia[ip_rebar_inode + int64_t{rebar_words} * (r - 1) + 1]; };
  // Marks the end nodes of the trusses that will be written, so a node shared by several trusses
  // gets one *NODE line and a node used only by skipped trusses gets none.
  std::vector<char> used(static_cast<size_t>(rebar_node_count), 0);
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    if (truss(t, 9) != 0) continue;
    for (int32_t end = 1; end <= 2; ++end) {
      const int32_t r = truss(t, end);
      if (r >= 1 && r <= rebar_node_count) used[static_cast<size_t>(r - 1)] = 1;
    }
  }
  deck.write_deck_line("*NODE");
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    if (!used[static_cast<size_t>(r - 1)]) continue;
    const int32_t m = model_node(r);
    std::string line = int_field(node_i2u(m), 10);
    for (int c = 0; c < 3; ++c) line += "," + exp_field(ra[ip_node_coord + 3 * int64_t{m - 1} + c], 16, 9);
    deck.write_deck_line(line);
  }
  deck.write_deck_line("*ELEMENT_REBAR");
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    // The same test on word 9 as in the marking loop; the two must agree, or a truss could name a
    // node that has no *NODE line.
    if (truss(t, 9) != 0) continue;
    deck.write_deck_line(int_field(t, 10) + "," + int_field(truss(t, 10), 10) + "," +
                         int_field(node_i2u(model_node(truss(t, 1))), 10) + "," +
                         int_field(node_i2u(model_node(truss(t, 2))), 10));
  }
  deck.write_deck_line("*END");
  deck.close();
}
