// *TRIM through the kestova executable: a block of cubic hexahedra cut by a
// planar trim line during the run, beside a linear cube of another part.
// What moves onto the plane, what is removed and listed, the energy
// balance, the due time, and the same rows on any thread count and after a
// restart.
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mesh_edit/component_runs.h"

namespace {

using component_runs::ComponentRun;
namespace fs = std::filesystem;

std::string trimmed_block_deck() {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "mesh_edit" / "trimmed_block.k");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The deck with the *TRIM entry's card 1 replaced (empty: no *TRIM at all).
std::string trim_deck_with(const std::string& card) {
  std::string deck = trimmed_block_deck();
  const std::string old = "6, 1, 1, 0.01, 0.0, 0.0, 1.0\n";
  const size_t at = deck.find(old);
  if (card.empty()) {
    const size_t start = deck.rfind("*TRIM", at);
    deck.erase(start, deck.find("*TIME") - start);
  } else {
    deck.replace(at, old.size(), card + "\n");
  }
  return deck;
}

struct TrimRun {
  int exit_code = -1;
  std::string output;
  std::vector<std::vector<double>> node_rows, energy_rows;
  std::string eroded;
};

class TrimmedBlockRun : public ComponentRun {
 protected:
  TrimRun run_trim(const std::string& name, const std::string& deck) {
    write(name + ".k", deck);
    const kestova_run::RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    TrimRun t;
    t.exit_code = r.exit_code;
    t.output = r.output;
    t.node_rows = kestova_run::number_rows(read(folder_ / name / "node.out"));
    t.energy_rows = kestova_run::number_rows(read(folder_ / name / "energy.out"));
    t.eroded = read(folder_ / name / "eroded_elements.info");
    return t;
  }
};

// Rows of one node, in time order.
std::vector<std::vector<double>> trim_node_history(const TrimRun& t, int node) {
  std::vector<std::vector<double>> rows;
  for (const auto& row : t.node_rows)
    if (row.size() > 7 && static_cast<int>(row[1]) == node) rows.push_back(row);
  return rows;
}

// (element ID, part ID, code) of the rows of "eroded_elements.info".
std::vector<std::array<int, 3>> trim_eroded_rows(const std::string& text) {
  std::vector<std::array<int, 3>> rows;
  for (const auto& row : kestova_run::number_rows(text))
    if (row.size() == 4) rows.push_back({static_cast<int>(row[0]), static_cast<int>(row[1]), static_cast<int>(row[3])});
  return rows;
}

// The plane x = 1.8 cuts element 2 (x 1..2) of the cubic block: its four
// corners at x = 1 lie 0.8 on the seed side, more than 0.4 of the element's
// diagonal, so it keeps its material and its far corners (nodes 3, 8, 13,
// 18 at x = 2) move onto the plane. Elements 3 and 4 are cut off and listed
// with code 6; the linear cube of part 2, which the fill from the seed
// never reaches, stays and moves exactly as in the run without *TRIM. No
// node moves along x otherwise, so x stays 1.8 after the trim.
TEST_F(TrimmedBlockRun, PlanarCutKeepsTheSeedSideAndOnlyTheTrimmedPart) {
  const TrimRun cut = run_trim("cut", trimmed_block_deck());
  ASSERT_EQ(cut.exit_code, 0) << cut.output;
  const TrimRun uncut = run_trim("uncut", trim_deck_with(""));
  ASSERT_EQ(uncut.exit_code, 0) << uncut.output;

  EXPECT_EQ(trim_eroded_rows(cut.eroded), (std::vector<std::array<int, 3>>{{3, 1, 6}, {4, 1, 6}}));
  EXPECT_NE(cut.eroded.find("# 6 - programmed deactivation"), std::string::npos);
  EXPECT_TRUE(uncut.eroded.empty());

  for (int node : {3, 8, 13, 18}) {
    SCOPED_TRACE(node);
    const auto rows = trim_node_history(cut, node);
    ASSERT_FALSE(rows.empty());
    int after = 0;
    for (const auto& row : rows) {
      if (row[0] <= 0.01) {
        EXPECT_DOUBLE_EQ(row[2], 2.0) << "before the trim time, at " << row[0];
        continue;
      }
      // Exactly on the plane in the trim's step; afterwards the element's
      // own (rounding-level) forces move it by far less than a millimetre.
      EXPECT_NEAR(row[2], 1.8, after == 0 ? 1e-9 : 1e-3) << "on the plane at " << row[0];
      if (after == 0) {
        EXPECT_NEAR(row[5], -0.2, 1e-9);
      }
      ++after;
    }
    EXPECT_GT(after, 3);
  }
  // The linear part: the same rows as without the trim. The seed side's
  // corners: the same rows up to the trim; after it the block is shorter
  // and moves otherwise, but no seed-side corner moves along x.
  for (int node : {1, 2, 7, 12, 17, 101, 103, 108}) {
    SCOPED_TRACE(node);
    const auto a = trim_node_history(cut, node), b = trim_node_history(uncut, node);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t r = 0; r < a.size(); ++r) {
      if (node > 100 || a[r][0] <= 0.01) {
        for (size_t c = 2; c < 8; ++c) EXPECT_EQ(a[r][c], b[r][c]) << "row " << r << " column " << c;
      } else {
        EXPECT_NEAR(a[r][2], a[0][2], 1e-3) << "row " << r;
      }
    }
  }
  // Every corner's displacement is its coordinate minus its initial one (to
  // the five digits node.out writes).
  const std::map<int, std::array<double, 3>> initial = first_positions(read(folder_ / "cut" / "node.out"));
  for (const auto& row : cut.node_rows)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(row[5 + d], row[2 + d] - initial.at(static_cast<int>(row[1]))[d], 2e-4) << row[1];
}

// energy.out: the balance (last column) stays at its start value through
// the trim; the cut-off elements leave with their mass, kinetic and
// elastic energy (booked in the balance, none left in the eroded column),
// and the shortened element keeps 0.8 of its mass: part 1 holds rho V of
// what is left (1000 kg/m^3 times 1 + 0.8 m^3) and the same kinetic energy
// per unit mass in the rows just before and just after the trim.
TEST_F(TrimmedBlockRun, EnergyBalanceIsKeptThroughTheTrim) {
  const TrimRun cut = run_trim("energy", trimmed_block_deck());
  ASSERT_EQ(cut.exit_code, 0) << cut.output;
  ASSERT_GT(cut.energy_rows.size(), 4u);
  const auto& first = cut.energy_rows.front();
  const double scale = first[7];
  ASSERT_GT(scale, 0.0);
  for (const auto& row : cut.energy_rows) {
    ASSERT_EQ(row.size(), 26u);
    EXPECT_NEAR(row[25], first[25], 1e-4 * scale) << "balance at " << row[0];
    EXPECT_EQ(row[10], 0.0) << row[0];
  }
  std::vector<std::vector<double>> block;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "energy" / "part.out")))
    if (row.size() > 6 && static_cast<int>(row[1]) == 1) block.push_back(row);
  size_t trimmed = 0;
  while (trimmed < block.size() && block[trimmed][0] <= 0.01) ++trimmed;
  ASSERT_GT(trimmed, 0u);
  ASSERT_LT(trimmed, block.size());
  for (size_t r = trimmed; r < block.size(); ++r) EXPECT_NEAR(block[r][3], 1800.0, 1e-6 * 1800.0) << block[r][0];
  EXPECT_NEAR(block[trimmed - 1][3], 4000.0, 1e-6 * 4000.0);
  const double before = block[trimmed - 1][6] / block[trimmed - 1][3], after = block[trimmed][6] / block[trimmed][3];
  EXPECT_NEAR(after, before, 0.03 * before);
}

}  // namespace

namespace {

// The times of the rows of "eroded_elements.info".
std::vector<double> trim_eroded_times(const std::string& text) {
  std::vector<double> times;
  for (const auto& row : kestova_run::number_rows(text))
    if (row.size() == 4) times.push_back(row[2]);
  return times;
}

// A trim line acts in the first step whose time is past its trim time, and
// once: a trim time of 0 in the second step (at 0.4 ms, the held step), a
// negative one in the first (at time 0). A line without seed node cuts
// nothing: no element goes and every row is that of the run without *TRIM.
TEST_F(TrimmedBlockRun, TrimLinesActOnceInTheFirstStepPastTheirTime) {
  struct Case {
    const char* card;
    double time;
    const char* why;
  } cases[] = {
      {"6, 1, 1, 0.0, 0.0, 0.0, 1.0", 4e-4, "trim time 0: the second step"},
      {"6, 1, 1, -1.0, 0.0, 0.0, 1.0", 0.0, "negative trim time: the first step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const TrimRun t = run_trim("due", trim_deck_with(c.card));
    ASSERT_EQ(t.exit_code, 0) << t.output;
    EXPECT_EQ(trim_eroded_rows(t.eroded), (std::vector<std::array<int, 3>>{{3, 1, 6}, {4, 1, 6}}));
    for (double time : trim_eroded_times(t.eroded)) EXPECT_NEAR(time, c.time, 1e-9);
  }
  const TrimRun seedless = run_trim("seedless", trim_deck_with("6, 1, 0, 0.01, 0.0, 0.0, 1.0"));
  ASSERT_EQ(seedless.exit_code, 0) << seedless.output;
  const TrimRun uncut = run_trim("plain", trim_deck_with(""));
  EXPECT_TRUE(seedless.eroded.empty()) << seedless.eroded;
  EXPECT_EQ(seedless.node_rows, uncut.node_rows);
}

// Two lines due in the same step act in entry order: x = 1.8 kept from
// node 1 cuts off elements 3 and 4; x = 0.95 kept from node 5 (x = 4) fails
// element 1 (a twentieth of it on the kept side, below the tenth an element
// must keep). In the other order element 1 goes first.
TEST_F(TrimmedBlockRun, TwoDueLinesActInEntryOrder) {
  const std::string cut_right = "6, 1, 1, 0.01, 0.0, 0.0, 1.0\n1.8, -1.0, 0.0\n1.8, 2.0, 0.0\n";
  const std::string cut_left = "6, 1, 5, 0.01, 0.0, 0.0, 1.0\n0.95, -1.0, 0.0\n0.95, 2.0, 0.0\n";
  struct Case {
    std::string first, second;
    std::vector<std::array<int, 3>> rows;
  } cases[] = {
      {cut_right, cut_left, {{3, 1, 6}, {4, 1, 6}, {1, 1, 6}}},
      {cut_left, cut_right, {{1, 1, 6}, {3, 1, 6}, {4, 1, 6}}},
  };
  for (const Case& c : cases) {
    std::string deck = trim_deck_with("");
    deck.insert(deck.find("*TIME"), "*TRIM\n" + c.first + "*TRIM\n" + c.second);
    const TrimRun t = run_trim("order", deck);
    ASSERT_EQ(t.exit_code, 0) << t.output;
    EXPECT_EQ(trim_eroded_rows(t.eroded), c.rows);
  }
}

// The rows of a trimmed run do not depend on the thread count.
TEST_F(TrimmedBlockRun, SameRowsOnOneAndSeveralThreads) {
  write("threads.k", trimmed_block_deck());
  expect_same_histories_on_thread_counts("threads.k", {"node.out", "energy.out"}, 10);
}

}  // namespace

namespace {

// A cubic prism whose four quadrilateral corners lie on the seed side keeps
// its material: its ridge (nodes 5, 6 at x = 1) moves onto the plane
// x = 0.8, nothing is removed, the part's volume goes from 1 + 1/2 to
// 1 + 0.4 and energy.out's balance stays put.
TEST_F(TrimmedBlockRun, CubicPrismKeepsItsQuadrilateralSide) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "mesh_edit" / "trimmed_prism.k");
  const TrimRun t = run_trim("prism", std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(t.exit_code, 0) << t.output;
  EXPECT_TRUE(t.eroded.empty()) << t.eroded;
  for (int node : {5, 6}) {
    const auto rows = trim_node_history(t, node);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()[2], 1.0);
    EXPECT_NEAR(rows.back()[2], 0.8, 1e-9) << node;
    EXPECT_NEAR(rows.back()[3], 0.5, 1e-9) << node;
  }
  double before = 0.0, after = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "prism" / "part.out"))) {
    if (row.size() < 3 || static_cast<int>(row[1]) != 1) continue;
    (row[0] <= 0.01 ? before : after) = row[2];
  }
  EXPECT_NEAR(before, 1.5, 1e-4);
  EXPECT_NEAR(after, 1.4, 1e-3);
  ASSERT_GT(t.energy_rows.size(), 4u);
  for (const auto& row : t.energy_rows) EXPECT_NEAR(row[25], t.energy_rows.front()[25], 1e-4 * row[25]);
}

}  // namespace
