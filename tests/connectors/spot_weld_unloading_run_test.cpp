// A partly damaged spot weld unloading and reloading through the kestova
// executable: two free sheets fly apart, soften the weld to about a quarter
// of its failure energy, are pulled back and swing out again. The weld must
// follow the secant through zero of its damage and energy.out's balance must
// hold; the rows are the same on several threads and after a restart.
#include <cmath>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace spot_weld_unloading_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;
using namespace connector_decks;

// k 1e8 N/m, Fn = Ft = 1000 N, Wn = Wt = 0.1 J: softening from 10 um to
// 200 um. Sheets ten times as dense as steel (7.85 g each) and a weld of
// 0.1 mg, so that the weld loads over hundreds of steps; at 2.5 m/s each the
// sheets open the weld to about 60 um (D about 0.27) and swing back.
constexpr double k = 1.0e8, f0 = 1000.0, w = 0.1;
constexpr double d0 = f0 / k, df = 2.0 * w / f0;

std::string swinging_sheets() {
  std::string deck = deck_text("spot_weld_sheets.k");
  deck = replaced(deck, "  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 20.0, 1.0e-4, 1.0e-4\n",
                  "  0.002, 0.0015, 1.0e-7, 1.0e8, 1000.0, 1000.0, 0.1, 0.1\n");
  deck = replaced(deck, "    1, 7850.0, 2.1e11, 0.3", "    1, 78500.0, 2.1e11, 0.3");
  deck = replaced(deck, "0.0, 0.0, -1.0,", "0.0, 0.0, -2.5,");
  deck = replaced(deck, "0.0, 0.0, 1.0,", "0.0, 0.0, 2.5,");
  deck = replaced(deck, "   2.0e-5\n", "   8.0e-5\n");
  return replaced(deck, "   1.0e-5, 5.0e-7, 1.0\n", "   4.0e-5, 5.0e-7, 4.0e-5\n");
}

// Rows of the list: time, ID, elastic, dissipated, tensile, shear, damage,
// failed welds, step.
std::vector<std::vector<double>> weld_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 9 && r[1] == 5.0) rows.push_back(r);
  return rows;
}

// The secant stiffness of damage D: the force on the softening line at the
// opening where D was reached, over that opening (k at D = 0).
double secant(double d) { return f0 * (1.0 - d) / (d0 + d * (df - d0)); }

// Every row's force F, damage D and elastic energy E = F s / 2 (s the
// stretch) agree with F = secant(D) s, on the softening line and off it; the
// force never passes the softening line; the weld unloads to below a tenth
// of its softened force and carries it again with no further damage; the
// dissipated energy is W D.
TEST_F(SingleThreadRun, DamagedSpotWeldUnloadsAndReloadsAlongItsSecant) {
  write("deck.k", swinging_sheets());
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = weld_rows(read(folder_ / "spot_weld.out"));
  ASSERT_GT(rows.size(), 150u);
  const double damage = rows.back()[6];
  EXPECT_GT(damage, 0.2);
  EXPECT_LT(damage, 0.35);
  bool unloaded = false, reloaded = false;
  for (const auto& row : rows) {
    const double force = row[4], elastic = row[2], d = row[6];
    EXPECT_EQ(row[7], 0.0) << row[0];
    EXPECT_LE(force, f0 * (1.0 - d) * (1.0 + 1e-4)) << row[0];
    EXPECT_NEAR(row[3], w * d, 1e-4 * w) << row[0];
    if (force > 50.0) {
      EXPECT_NEAR(elastic, force * force / (2.0 * secant(d)), 2e-4 * elastic) << row[0];
    }
    if (d == damage && force < 0.1 * f0 * (1.0 - d)) unloaded = true;
    if (unloaded && force > 0.7 * f0 * (1.0 - d)) reloaded = true;
  }
  EXPECT_TRUE(unloaded);
  EXPECT_TRUE(reloaded);
  // The balance of every row within 1 % of the row's largest energy.
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 150u);
  const double start = energy[0].back();
  EXPECT_NEAR(start, 2.0 * 0.5 * 7.85e-3 * 2.5 * 2.5, 1e-6);
  for (const auto& row : energy) {
    double largest = 0.0;
    for (size_t c = 1; c + 1 < row.size(); ++c) largest = std::max(largest, std::abs(row[c]));
    EXPECT_NEAR(row.back(), start, 0.01 * largest) << row[0];
  }
}

// The same rows on one and on several threads; a restart from the dump at
// half time, after the weld has softened, writes the rows of the
// uninterrupted run.
TEST_F(SingleThreadRun, DamagedSpotWeldRowsOnThreadCountsAndAfterRestart) {
  write("deck.k", swinging_sheets());
  ::unsetenv("OMP_NUM_THREADS");
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"spot_weld.out", "energy.out"}, 150);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  fs::create_directories(folder_ / "again");
  bring_result_states("threads1", "again");
  const auto r = run_in("again", {"d=../threads1/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"spot_weld.out", "energy.out"})
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), number_rows(files.at(file))) << file;
}

}  // namespace spot_weld_unloading_run_test
