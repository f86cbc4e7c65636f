// Crack growth through the kestova executable: a bar of 5 x 2 x 2 steel
// hexahedra of a splitting material (failure type 2) is pulled apart, its
// weak middle layer reaches damage 1 at once and its node groups split on
// the planes normal to the stretch. Once the cracks are open nothing holds
// the two ends together: each flies off with a constant velocity.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

constexpr int column_part = 1, column_velocity_x = 12;

class CrackGrowthRun : public KestovaRun {
 protected:
  // The deck, with the weak layer's critical damage value replaced.
  std::string deck(const std::string& critical = "1e5") {
    std::string text = read(fs::path(KESTOVA_DECKS) / "restart" / "pulled_split_bar.k");
    const std::string from = "    1e5, 1e5, 1e5, 0";
    text.replace(text.find(from), from.size(), "    " + critical + ", " + critical + ", " + critical + ", 0");
    return text;
  }
  RunResult run_deck(const std::string& out, const std::string& text) {
    write(out + ".k", text);
    return run({"i=" + out + ".k", "o=" + out + "/"});
  }
  std::vector<std::vector<double>> rows(const std::string& out, const std::string& file) {
    return number_rows(read(folder_ / out / file));
  }
  // Smallest and largest x velocity of a part from the time `from` on.
  std::pair<double, double> velocity_range(const std::string& out, int part, double from) {
    double low = 1e30, high = -1e30;
    for (const auto& row : rows(out, "part.out")) {
      if (row[0] < from || static_cast<int>(row[column_part]) != part) continue;
      low = std::min(low, row[column_velocity_x]);
      high = std::max(high, row[column_velocity_x]);
    }
    return {low, high};
  }
};

TEST_F(CrackGrowthRun, PulledBarSplitsAtItsWeakLayerAndItsEndsFlyApart) {
  const RunResult r = run_deck("split", deck());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto [low1, high1] = velocity_range("split", 1, 0.5e-6);
  const auto [low3, high3] = velocity_range("split", 3, 0.5e-6);
  // No force crosses the open cracks: each end keeps its momentum.
  EXPECT_LT(high1, -1.0);
  EXPECT_GT(low3, 1.0);
  EXPECT_LT(high1 - low1, 1e-6 * std::fabs(low1));
  EXPECT_LT(high3 - low3, 1e-6 * high3);
  EXPECT_NEAR(high1, -low3, 1e-6 * high3) << "the bar and its pull are symmetric";
  // The same bar whose layer never reaches damage 1 holds together: its
  // ends are pulled back.
  ASSERT_EQ(run_deck("whole", deck("1e17")).exit_code, 0);
  const auto [whole_low, whole_high] = velocity_range("whole", 1, 0.5e-6);
  EXPECT_GT(whole_high - whole_low, 0.5);
}

TEST_F(CrackGrowthRun, EnergyBalanceStaysAtTheEnergyOfThePull) {
  ASSERT_EQ(run_deck("split", deck()).exit_code, 0);
  const auto energy = rows("split", "energy.out");
  ASSERT_GT(energy.size(), 10u);
  const double start = energy.front().back();
  // 1/2 x 5^2 x the bar's mass (5 elements of 7.85 mg each x 4).
  EXPECT_NEAR(start, 0.5 * 25.0 * 20 * 7.85e-6, 1e-6);
  // The step shrinks where the layer comes loose: the balance holds through
  // the split to 1 % (measured 0.15 %).
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 0.01 * start) << "time " << row[0];
}

TEST_F(CrackGrowthRun, DecisionsGiveTheSameHistoriesOnOneAndFourThreads) {
  std::string text = deck();
  const std::string end = "*TIME\n1.6e-6";
  text.replace(text.find(end), end.size(), "*TIME\n0.8e-6");
  write("bar.k", text);
  expect_same_histories_on_thread_counts("bar.k", {"part.out", "energy.out"}, 4, 4);
}

}  // namespace
