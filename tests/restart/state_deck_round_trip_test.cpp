// The keyword lines of the state deck read back through the deck reader:
// each writer's lines, parsed, give back the values written.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "database/element_families.h"
#include "database/model_counts.h"
#include "state/mesh_counts.h"
#include "input/deck_fixture.h"
#include "state/setup_counts.h"
#include "output/output_sensors.h"
#include "state/sensor_counts.h"
#include "restart/initial_contact.h"
#include "restart/state_deck.h"
#include "restart/state_deck_sections.h"
#include "restart/state_deck_text.h"
#include "state/run_control.h"

namespace {

// Checks the state-deck writers against the deck reader. Each case fills the global counts and
// database arrays its writer reads, then writes keyword lines to a scratch file. The lines of the
// cases are gathered into one deck, parsed once, and the stored entries are compared with the
// expected fields by command code. The cases share the global model and run in table order, so a
// later one may build on records an earlier one left. A second test parses hand-made
// *INCLUDE_BINARY cards.
struct RoundTrip {
  const char* name;
  std::function<void(DeckFile&)> write;
  // Command code under which the reader stores the entry; it indexes command_count and selects the
  // lists that ints() and reals() return.
  int32_t code;
  std::vector<int32_t> ints;   // the leading integer fields stored
  std::vector<double> reals;   // the leading real fields stored
};

class StateDeckRoundTrip : public DeckTest {
 protected:
  void TearDown() override {
    // These counts are globals that outlive the test, so a later test in the same program would
    // otherwise start with this model's nodes, faces and sensors.
    n_nodes = n_parts = n_faces = n_sensors = 0;
    for (int32_t& c : element_count) c = 0;
    contact_count = n_contact_faces = n_contact_points = legacy_contact_count = 0;
    step_clock.time = 0.0;
    DeckTest::TearDown();
  }
  // Model records the writers read: nodes 1..70 with user ID 10 x index.
  static void model() {
    // 70 nodes cover the largest element used here, the 64-node hexc.
    n_nodes = 70;
    std::vector<int32_t> ids;
    std::vector<double> x;
    for (int32_t k = 1; k <= n_nodes; ++k) {
      ids.push_back(10 * k);
      // The z value has nine significant digits, as many as the deck's number format carries, so
      // it survives the trip through text; x differs per node and shows which node was written.
      x.insert(x.end(), {1.5e-3 * k, -2.25e-2, 123456.789});
    }
    db_reserve_ia("ip_node_i2u", 1, ids.data(), n_nodes);
    db_reserve_ra("ip_node_coord", 1, x.data(), 3 * n_nodes);
    n_parts = 1;
    // The part's index is 1 and its user ID 4, so a writer that put out the index would fail the
    // comparison.
    const int32_t part = 4;
    db_reserve_ia("ip_part_i2u", 1, &part, 1);
  }
  // One element of the family, the only element of the model.
  static void family(const std::string& name, int32_t f) {
    // Without this the family of the case before would be written again: the pril case would add a
    // second tetl element, and code 3 would count three entries instead of two.
    for (int32_t& c : element_count) c = 0;
    element_count[f] = 1;
    std::vector<int32_t> list;
    // The connectivity holds node indices 1, 2, 3 and so on; the cards must show the user IDs 10,
    // 20, 30.
    for (int32_t k = 1; k <= nodes_per_element[f]; ++k) list.push_back(k);
    const int32_t id = 500 + f, pid = 1, fail = 0;
    db_reserve_ia("ip_" + name + "_node", 1, list.data(), static_cast<int32_t>(list.size()));
    db_reserve_ia("ip_" + name + "_i2u", 1, &id, 1);
    db_reserve_ia("ip_" + name + "_pid", 1, &pid, 1);
    db_reserve_ia("ip_" + name + "_fail", 1, &fail, 1);
  }
  static std::vector<int32_t> ten_times(int32_t first, int32_t count) {
    std::vector<int32_t> v;
    for (int32_t k = first; k < first + count; ++k) v.push_back(10 * k);
    return v;
  }
  std::vector<std::string> written(const std::function<void(DeckFile&)>& writer) {
    const std::string path = "written.k";
    {
      // The inner scope destroys the DeckFile before the file is read back. Each case reuses the
      // same path, which works because its lines are returned in memory.
      DeckFile deck;
      deck.open(path, 11);
      writer(deck);
    }
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(StateDeckRoundTrip, WrittenKeywordsReadBack) {
  model();
  const std::vector<int32_t> all_nodes(70, 1);
  const std::vector<int32_t> one_node = [] {
    std::vector<int32_t> m(70, 0);
    // Position 11 counted from 0 is node 12: user ID 120 and x = 12 * 1.5e-3 = 1.8e-2, the values
    // the node case expects.
    m[11] = 1;
    return m;
  }();
  auto with_ids = [](int32_t id, int32_t part, std::vector<int32_t> nodes) {
    nodes.insert(nodes.begin(), {id, part});
    return nodes;
  };
  const RoundTrip cases[] = {
      {"node", [&](DeckFile& d) { write_node_section(d, one_node); }, 1, {120}, {1.8e-2, -2.25e-2, 123456.789}},
      {"tetl",
       [](DeckFile& d) {
         family("tetl", 1);
         write_element_sections(d, {1});
       },
       3, with_ids(501, 4, {10, 20, 30, 40, 40, 40, 40, 40}), {}},
      {"pril",
       [](DeckFile& d) {
         family("pril", 7);
         write_element_sections(d, {1});
       },
       3, with_ids(507, 4, {10, 20, 30, 40, 50, 50, 60, 60}), {}},
      {"hexq",
       [](DeckFile& d) {
         family("hexq", 4);
         write_element_sections(d, {1});
       },
       5, with_ids(504, 4, ten_times(1, 27)), {}},
      {"hexc",
       [](DeckFile& d) {
         family("hexc", 6);
         write_element_sections(d, {1});
       },
       7, with_ids(506, 4, ten_times(1, 64)), {}},
      {"priq",
       [](DeckFile& d) {
         family("priq", 8);
         write_element_sections(d, {1});
       },
       53, with_ids(508, 4, ten_times(1, 18)), {}},
      {"pric",
       [](DeckFile& d) {
         family("pric", 9);
         write_element_sections(d, {1});
       },
       50, with_ids(509, 4, ten_times(1, 40)), {}},
      {"initial contact",
       [](DeckFile& d) {
         const int32_t ints[7] = {2, 10, 20, 30, 40, 50, 60};
         const double reals[4] = {-1.25e-4, 3.5, 0.0, -7.25};
         d.write_record("*INITIAL_CONTACT");
         d.write_record(initial_contact_line(ints, reals));
       },
       116, {2, 10, 20, 30, 40, 50, 60}, {-1.25e-4, 3.5, 0.0, -7.25}},
      {"legacy initial contact",
       [](DeckFile& d) {
         const int32_t ints[5] = {10, 20, 30, 40, 0};
         const double reals[4] = {-1.5e-3, 2.5, 0.0, -1.25};
         d.write_deck_line("*INITIAL_CONTACT_LEGACY");
         d.write_record(initial_contact_legacy_line(ints, reals));
       },
       71, {10, 20, 30, 40, 0}, {-1.5e-3, 2.5, 0.0, -1.25}},
      {"node-to-face ties",
       [](DeckFile& d) {
         n_faces = 1;
         // The face has no fourth node (0), so the card repeats its third: node 10 is tied to 20,
         // 30, 40, 40.
         const int32_t face[6] = {2, 3, 4, 0, 0, 0}, merge_face[3] = {1, 0, 0}, n2f[3] = {0, 0, 0};
         db_reserve_ia("ip_face_1", 1, face, 6);
         db_reserve_ia("ip_node_merge_face", 1, merge_face, 3);
         db_reserve_ia("ip_merge_n2f", 1, n2f, 3);
         write_merge_node_to_face(d, std::vector<int32_t>(70, 1));
       },
       126, {10, 20, 30, 40, 40}, {}},
      {"refinement interface",
       [](DeckFile& d) {
         // Face 2, after the face of the ties.
         n_faces = 2;
         // Only the second flag is set, so face 1 stays out and the card lists nodes 2 to 5 as 20,
         // 30, 40, 50. Face 1's row comes from the ties case, which must therefore run first.
         const int32_t face[6] = {2, 3, 4, 5, 0, 0}, flags[2] = {0, 1};
         db_reserve_ia("ip_face_1", 1, face, 6);
         db_reserve_ia("ip_face_refine", 1, flags, 2);
         write_refine_interface(d);
       },
       125, {20, 30, 40, 50}, {}},
      {"sensor",
       [](DeckFile& d) {
         family("hexl", 2);
         n_sensors = 1;
         std::vector<int32_t> in(sensor_idata_width, 0);
         std::vector<double> re(sensor_rdata_width, 0.0);
         in[0] = 21;
         in[2] = 1;
         in[3] = 2;
         in[19] = sensor_kind_element;
         // These three reals come back as the first three real fields of the stored sensor.
         re[35] = 1.25e-3;
         re[36] = -2.5e-2;
         re[37] = 0.0;
         db_reserve_ia("ip_sensor_idata", 1, in.data(), sensor_idata_width);
         db_reserve_ra("ip_sensor_rdata", 1, re.data(), sensor_rdata_width);
         const std::string title(sensor_title_width, ' ');
         db_reserve_ca("ip_sensor_title", 1, title.data(), sensor_title_width);
         write_sensor_section(d);
       },
       100, {21, 4}, {1.25e-3, -2.5e-2, 0.0}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer runs here, not when the table is built, so the globals it sets are those of its
    // own case.
    const std::vector<std::string> lines = written(c.write);
    for (const std::string& line : lines) card(line);
  }
  card("*END");
  deck_parse_cards();
  // Each code's stored entry, in the order of the cases (the element cases
  // of *ELEMENT_SOLID share code 3).
  std::map<int32_t, size_t> seen;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the entries already checked for this code: tetl takes entry 0 of code 3 and pril
    // entry 1.
    const size_t entry = seen[c.code]++;
    // Stopping on a wrong count also keeps the division below from dividing by zero.
    ASSERT_EQ(command_count[c.code], static_cast<int32_t>(c.code == 3 ? 2 : 1));
    const std::vector<int32_t> stored = ints(c.code);
    const size_t width = stored.size() / static_cast<size_t>(command_count[c.code]);
    ASSERT_GE(width, c.ints.size());
    // Entry n starts at n * width; only the leading fields given by the case are compared, and the
    // width check above keeps the slice inside the list.
    EXPECT_EQ(std::vector<int32_t>(stored.begin() + static_cast<ptrdiff_t>(entry * width),
                                   stored.begin() + static_cast<ptrdiff_t>(entry * width + c.ints.size())),
              c.ints);
    if (c.reals.empty()) continue;
    // Reals are read from the start of the list without an entry offset, which holds because the
    // cases with reals each have a code of their own.
    const std::vector<double> stored_reals = reals(c.code);
    ASSERT_GE(stored_reals.size(), c.reals.size());
    for (size_t k = 0; k < c.reals.size(); ++k) EXPECT_DOUBLE_EQ(stored_reals[k], c.reals[k]) << k;
  }
}

// *INCLUDE_BINARY keeps the transform ID and unit system of its card.
TEST_F(StateDeckRoundTrip, IncludeBinaryCardKeepsItsFields) {
  // As the deck's first pass stores the cards: the name in columns 1-80.
  const std::string a = std::string("kestova_state3.bin") + std::string(62, ' ') + "         0         2";
  // 5 characters and 75 blanks fill columns 1-80, so the 4 ends in column 90, the first ten-column
  // field.
  const std::string b = std::string("b.bin") + std::string(75, ' ') + "         4";
  deck("*INCLUDE_BINARY\n" + a + "\n*INCLUDE_BINARY\n" + b + "\n*INCLUDE_BINARY\nc.bin\n");
  deck_parse_cards();
  ASSERT_EQ(command_count[108], 3);
  // Two integers per card, with 0 for a field left out: 0, 2 from the first, 4, 0 from the second
  // and 0, 0 from the bare name.
  EXPECT_EQ(ints(108), (std::vector<int32_t>{0, 2, 4, 0, 0, 0}));
  EXPECT_EQ(chars(108).substr(0, 18), "kestova_state3.bin");
}

}  // namespace
