// Tied interfaces (*MERGE) through the kestova executable: a tied bar
// passes a wave as the uncut bar does, a tied pair under rigid motion keeps
// its energy, the search ties exactly the interface nodes, and the rows do
// not depend on the thread count.
#include <cmath>
#include <set>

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
}

TEST_F(PassiveKestovaRun, TiedBlocksGiveTheSameRowsOnEveryThreadCount) {
  copy_deck("tied_blocks.k", "connectors");
  expect_same_histories_on_thread_counts("tied_blocks.k", {"merge.out", "energy.out", "part.out"}, 10);
}

}  // namespace tied_interfaces_run_test
