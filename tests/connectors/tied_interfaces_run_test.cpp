// Tied interfaces (*MERGE) through the kestova executable: a tied bar
// passes a wave as the uncut bar does, a tied pair under rigid motion keeps
// its energy, the search ties exactly the interface nodes, and the rows do
// not depend on the thread count.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

namespace tied_interfaces_run_test {

using kestova_run::binary_records;
using kestova_run::BinaryRecord;
using kestova_run::number_rows;
using kestova_run::PassiveKestovaRun;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

// Rows of element 80 (columns from the third on) of element.out.
std::vector<std::vector<double>> element_rows(const std::string& text, int element) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() > 3 && static_cast<int>(r[1]) == element) rows.emplace_back(r.begin() + 2, r.end());
  return rows;
}

TEST_F(SingleThreadRun, TiedBarPassesTheWaveAsTheUncutBar) {
  copy_deck("tied_bar.k", "connectors");
  fs::create_directories(folder_ / "uncut");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "run" / "bar_wave.k", folder_ / "uncut" / "bar_wave.k");
  auto r = run({"i=tied_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_in("uncut", {"i=bar_wave.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto tied = element_rows(read(folder_ / "element.out"), 80);
  const auto uncut = element_rows(read(folder_ / "uncut" / "element.out"), 80);
  ASSERT_EQ(tied.size(), uncut.size());
  ASSERT_GT(tied.size(), 100u);
  double peak = 0.0;
  for (size_t i = 0; i < tied.size(); ++i) {
    ASSERT_EQ(tied[i].size(), uncut[i].size());
    EXPECT_NEAR(tied[i][1], uncut[i][1], 1e-6 * 40.6e6) << i;  // the axial stress
    peak = std::min(peak, tied[i][1]);
  }
  EXPECT_LT(peak, -30e6);  // the front has reached element 80
  // The tie carries the wave's force once the front has passed the cut:
  // rho c v A = 7850 * 5172.2 * 1 * 1e-6 N.
  const auto rows = number_rows(read(folder_ / "merge.out"));
  ASSERT_GT(rows.size(), 100u);
  const auto& last = rows.back();
  ASSERT_EQ(last.size(), 8u);
  EXPECT_EQ(last[1], 1.0);
  EXPECT_NEAR(last[5], 7850.0 * 5172.2 * 1e-6, 0.1 * 40.6);
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("  Number of merged nodes      4\n"), std::string::npos);
}

TEST_F(SingleThreadRun, TiedBlocksUnderRigidMotionKeepTheirEnergy) {
  copy_deck("tied_blocks.k", "connectors");
  const auto r = run({"i=tied_blocks.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The energy balance of energy.out stays at the initial kinetic energy.
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy.front().back(), 1e-6 * energy.front().back());
  // The tie carries next to nothing (the weight of a 0.1 g block under a
  // 100 rad/s spin is a few mN at most).
  for (const auto& row : number_rows(read(folder_ / "merge.out"))) EXPECT_LT(row[5], 2e-3) << row[0];
  // The search tied the nine nodes of the upper block's lower face (IDs
  // 101 to 109), once each, to faces of the lower block.
  std::set<int32_t> tied;
  int32_t records = 0;
  for (const BinaryRecord& b : binary_records(read(folder_ / "kestova.bnfo"))) {
    if (b.key == 4001) {
      ++records;
      EXPECT_EQ(b.id, 1);
      EXPECT_EQ(b.values.size(), 9u);
      tied.insert(b.values.begin(), b.values.end());
    }
    if (b.key == 4002) {
      EXPECT_EQ(b.values.size(), 9u);
      for (int32_t face : b.values) EXPECT_GT(face, 0);
    }
  }
  EXPECT_EQ(records, 1);
  EXPECT_EQ(tied, (std::set<int32_t>{101, 102, 103, 104, 105, 106, 107, 108, 109}));
  // Golden: the run-report section and the title block of "merge.out".
  const std::string section =
      "[ MERGE DEFINITIONS ]\n\n"
      "  COMMAND ID                  1\n"
      "  TITLE                       upper on lower\n"
      "  Slave type                  Part\n"
      "  Slave ID                    2\n"
      "  Master type                 Part\n"
      "  Master ID                   1\n"
      "  Tolerance                   0.0\n"
      "  Number of merged nodes      9\n\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos);
  const std::string rule = "#" + std::string(82, '-') + "|--------|\n";
  const std::string head = rule + "#" + std::string(38, ' ') + "title" + std::string(39, ' ') + "|   id   |\n" + rule +
                           "#%upper on lower (1)" + std::string(62, ' ') + "         1\n#\n";
  EXPECT_EQ(read(folder_ / "merge.out").substr(0, head.size()), head);
}

// The tied blocks with their *MERGE data card replaced by cards and each
// further (from, to) change made once, run into the folder "out" (made
// afresh).
class TiedBlocksRun : public SingleThreadRun {
 protected:
  kestova_run::RunResult run_with(const std::string& cards,
                                  const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    std::ifstream in(fs::path(KESTOVA_DECKS) / "connectors" / "tied_blocks.k");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::string card = "    6,    2,    6,    1,  0.0,    0,    0,    0\n";
    deck.replace(deck.find(card), card.size(), cards);
    for (const auto& [from, to] : changes) deck.replace(deck.find(from), from.size(), to);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    write("deck.k", deck);
    return run({"i=deck.k", "o=out/"});
  }
  // Rigid motion of the run in "out": the energy balance and the momentum
  // (TOTAL rows of part.out) stay as they start, from the first row (the
  // kinetic energy of the tie masses of spring entries is in from time 0).
  void expect_rigid_motion_kept() {
    const auto energy = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GT(energy.size(), 10u);
    for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-6 * energy[0].back()) << row[0];
    std::vector<std::vector<double>> totals;
    for (const auto& row : number_rows(read(folder_ / "out" / "part.out")))
      if (row.size() > 17 && row[1] == 0.0) totals.push_back(row);
    ASSERT_GT(totals.size(), 5u);
    for (const auto& row : totals)
      for (int d = 15; d <= 17; ++d) EXPECT_NEAR(row[d], totals[0][d], 1e-6 * std::fabs(totals[0][15])) << row[0];
  }
};

TEST_F(TiedBlocksRun, SecondCommandsPenaltyTiesAndTwoWayTies) {
  const std::string first = "    6,    2,    6,    1,  0.0,    0,    0,    0\n";
  const struct {
    std::string cards;            // replacing the deck's *MERGE data card
    std::vector<int> merged;      // "Number of merged nodes" per command
    std::vector<int> tied_nodes;  // slave nodes per command in record 4001
    const char* why;
  } cases[] = {
      {first + "*MERGE\n\"again\"\n" + first, {9, 9}, {9, 9},
       "nodes tied by constraint get spring entries from a second command"},
      {"    6,    2,    6,    1,  0.0,    0,    0,    1\n", {9}, {9}, "a penalty-enforced command ties through springs"},
      {first + "*MERGE\n\"lower on upper\"\n    6,    1,    6,    2,  0.0,    0,    0,    0\n", {0, 16}, {0, 16},
       "tied both ways: the finer side (the lower block's nodes) keeps its ties"},
      {"    1,   50,    6,    1,  0.0,    0,    0,    0\n*SET_NODE\n50\n101, 102, 103, 104, 105, 106, 107, 108\n109\n",
       {9}, {9}, "a node-set slave side ties its nodes (it has no slave faces)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = run_with(c.cards);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string report = read(folder_ / "out" / "kestova.info");
    size_t at = 0;
    for (int merged : c.merged) {
      at = report.find("  Number of merged nodes      ", at);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(std::stoi(report.substr(at + 30, 10)), merged);
      ++at;
    }
    std::vector<int> tied(c.tied_nodes.size(), 0);
    for (const BinaryRecord& b : binary_records(read(folder_ / "out" / "kestova.bnfo")))
      if (b.key == 4001 && b.id >= 1 && b.id <= static_cast<int>(tied.size()))
        tied[static_cast<size_t>(b.id - 1)] = static_cast<int>(b.values.size());
    EXPECT_EQ(tied, c.tied_nodes);
    expect_rigid_motion_kept();
    // merge.out ends its title block with a TOTAL line only with two commands.
    const std::string merge_out = read(folder_ / "out" / "merge.out");
    EXPECT_EQ(merge_out.find("#%TOTAL") != std::string::npos, c.merged.size() >= 2);
  }
}

// The upper block split into two rigid parts (2 and 3, one body: they share
// nodes), both in the slave part set 20 of a constraint-enforced command.
// The command turns penalty-enforced with one attention message naming the
// first rigid part; its nine ties become spring entries that carry the
// rigid body along with the lower block: the body keeps its velocity and
// spin, and the energy balance and the momentum stay as they start.
TEST_F(TiedBlocksRun, RigidSlavePartTurnsTheCommandPenaltyEnforced) {
  const auto r = run_with(
      "    7,   20,    6,    1,  0.0,    0,    0,    0\n"
      "*MAT_RIGID\n\"Rigid steel\"\n    2, 7850.0, 2.1e11, 0.3\n"
      "*PART\n\"Upper right\"\n    3,    2\n"
      "*SET_PART\n\"upper\"\n   20\n2\n3\n",
      {{"    13,    2, 104", "    13,    3, 104"},
       {"    14,    2, 105", "    14,    3, 105"},
       {"\"Upper block\"\n    2,    1\n", "\"Upper left\"\n    2,    2\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(" Rigid slave part in constraint based *MERGE"), std::string::npos) << r.output;
  const std::string attention = read(folder_ / "out" / "kestova.att");
  const std::string message =
      "Rigid slave part in *MERGE, shifting to penatly based method\n"
      "  merge command title: upper on lower\n"
      "  merge command id:    1         \n"
      "  part id:             2         \n\n";
  const size_t at = attention.find(message);
  ASSERT_NE(at, std::string::npos) << attention;
  EXPECT_EQ(attention.find("Rigid slave part", at + 1), std::string::npos) << "one message per command";
  EXPECT_NE(read(folder_ / "out" / "kestova.info").find("  Number of merged nodes      9\n"), std::string::npos);
  expect_rigid_motion_kept();
  // rigid.out: the body's centre lies on the spin axis, so its velocity
  // (columns 5 to 7) stays the translation and its spin (14 to 16) 100 rad/s
  // about z.
  const auto body = number_rows(read(folder_ / "out" / "rigid.out"));
  ASSERT_GT(body.size(), 10u);
  for (const auto& row : body) {
    EXPECT_NEAR(row[5], 1.0, 1e-4) << row[0];
    EXPECT_NEAR(row[6], 0.5, 1e-4) << row[0];
    EXPECT_NEAR(row[7], -0.25, 1e-4) << row[0];
    EXPECT_NEAR(row[16], 100.0, 1e-3) << row[0];
  }
}

TEST_F(TiedBlocksRun, MergeInputErrorsNameTheirField) {
  const struct {
    const char* card;
    const char* record;  // after "#E#MERGE#deck.k#" (the data card is line 86)
  } cases[] = {
      {"    3,    2,    6,    1,  0.0,    0,    0,    0", "86,1#Invalid entity type#"},
      {"    6,    2,    3,    1,  0.0,    0,    0,    0", "86,3#Invalid entity type#"},
      {"    6,   99,    6,    1,  0.0,    0,    0,    0", "86,2#Invalid part ID (99)#"},
      {"    6,    2,    7,   99,  0.0,    0,    0,    0", "86,4#Invalid part set ID#"},
      {"    1,   99,    6,    1,  0.0,    0,    0,    0", "86,2#Invalid node set ID#"},
      {"    9,   99,    6,    1,  0.0,    0,    0,    0", "86,2#Invalid geometry ID#"},
      {"    6,    2,    6,    1,  0.0,    0,   99,    0", "86,7#Invalid geometry ID#"},
      {"    6,    2,    6,    1,  0.0,    5,    0,    0", "86,6#Invalid failure ID#"},
      {"    6,    2,    6,    1, -1.0,    0,    0,    0", "86,5#Negative tolerance in merge command with ID (1)#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto r = run_with(std::string(c.card) + "\n");
    EXPECT_NE(r.exit_code, 0);
    const std::string errors = read(folder_ / "out" / "kestova.err");
    EXPECT_NE(errors.find(std::string("#E#MERGE#deck.k#") + c.record), std::string::npos) << errors;
  }
}

TEST_F(SingleThreadRun, NodeToFaceEntriesAloneFormTheAutomaticMerge) {
  // No *MERGE: one node-to-face entry ties node 105 (the middle of the upper
  // block's lower face, at (1.5, 1.5, 1) mm) to the lower block's face with
  // the corners 22, 23, 27, 26.
  std::ifstream in(fs::path(KESTOVA_DECKS) / "connectors" / "tied_blocks.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  const size_t from = deck.find("*MERGE\n"), to = deck.find("*INITIAL_VELOCITY");
  deck.replace(from, to - from, "*MERGE_NODE_TO_FACE\n  105,   22,   23,   27,   26\n");
  write("deck.k", deck);
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info")
                .find("[ MERGE DEFINITIONS ]\n\n  COMMAND ID                  1\n  TITLE                       automatic merge\n\n"),
            std::string::npos);
  std::vector<int32_t> tied;
  for (const BinaryRecord& b : binary_records(read(folder_ / "kestova.bnfo")))
    if (b.key == 4001 && b.id == 1) tied = b.values;
  EXPECT_EQ(tied, std::vector<int32_t>{105});
  const auto energy = number_rows(read(folder_ / "energy.out"));
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy.front().back(), 1e-6 * energy.front().back());
}

TEST_F(PassiveKestovaRun, TiedBlocksGiveTheSameRowsOnEveryThreadCount) {
  copy_deck("tied_blocks.k", "connectors");
  expect_same_histories_on_thread_counts("tied_blocks.k", {"merge.out", "energy.out", "part.out"}, 10);
}

}  // namespace tied_interfaces_run_test
