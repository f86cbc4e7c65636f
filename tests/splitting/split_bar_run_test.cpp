// Split copies through the kestova executable. A bar of 4 x 2 x 2 steel
// hexahedra whose end x = 0 is kicked at 1 m/s along the bar: with a
// splitting material (failure type 5) every shared node becomes a group of
// copies (2 or 4) that the copy tie keeps moving as one node, so the bar
// must answer exactly as the same bar of a non-splitting material (failure
// type 0). The stress stays elastic and the damage far below 1, so no node
// may split. With damage that reaches 1 the nodes split and the run goes on.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;

// The bar's deck: failure type, kick speed (m/s), critical value of the
// damage property and end time.
std::string bar_deck(int failure_type, double speed, double critical, double end_time = 2.0e-6) {
  std::ostringstream s;
  s << "*NODE\n";
  auto id = [](int i, int j, int k) { return 1 + i * 9 + j * 3 + k; };
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 2; ++j)
      for (int k = 0; k <= 2; ++k) s << id(i, j, k) << ", " << 0.001 * i << ", " << 0.001 * j << ", " << 0.001 * k << "\n";
  s << "*ELEMENT_SOLID\n";
  int e = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        s << ++e << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k) << ", "
          << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
          << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  s << "*PART\n1, 5\n*MAT_JC\n\"steel\"\n    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0\n"
       "    3e8, 0, 1, 0, 0, 300, 1800, 1\n*PROP_DAMAGE_CL_ANISOTROPIC\n\"splitting along faces\"\n"
    << "    5, " << failure_type << ", 0, 0, 0\n    " << critical << ", " << critical << ", " << critical
    << ", 0\n";
  for (int j = 0; j <= 2; ++j)
    for (int k = 0; k <= 2; ++k)
      s << "*INITIAL_VELOCITY\n0, " << id(0, j, k) << ", " << speed
        << ", 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
  s << "*TIME\n" << end_time << "\n*OUTPUT\n1.0e-5, 1.0e-7, 1.0\n*END\n";
  return s.str();
}

class SplitBar : public KestovaRun {
 protected:
  // Runs the deck into its own output folder; the data rows of a file.
  std::vector<std::vector<double>> rows(const std::string& out, const std::string& file) {
    return number_rows(read(folder_ / out / file));
  }
  RunResult run_deck(const std::string& out, const std::string& text) {
    write(out + ".k", text);
    return run({"i=" + out + ".k", "o=" + out + "/"});
  }
};

TEST_F(SplitBar, SplitAndUnsplitBarsGiveTheSameHistories) {
  const RunResult split = run_deck("split", bar_deck(5, 1.0, 1.2e17));
  const RunResult whole = run_deck("whole", bar_deck(0, 1.0, 1.2e17));
  ASSERT_EQ(split.exit_code, 0) << split.output;
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  for (const char* file : {"part.out", "energy.out"}) {
    SCOPED_TRACE(file);
    const auto a = rows("split", file), b = rows("whole", file);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    double largest = 0.0;
    for (const auto& row : b)
      for (size_t c = 1; c < row.size(); ++c) largest = std::max(largest, std::fabs(row[c]));
    for (size_t r = 0; r < a.size(); ++r) {
      ASSERT_EQ(a[r].size(), b[r].size());
      for (size_t c = 0; c < a[r].size(); ++c)
        EXPECT_NEAR(a[r][c], b[r][c], 1e-9 * largest) << "row " << r << " column " << c;
    }
  }
  // Nothing works on the bar from outside: the balance (last column) stays
  // (within the 0.1 % that the unsplit bar's coarse mesh drifts too)
  // at the kick's kinetic energy, 1/2 x 1^2 x the mass of the kicked end
  // (half of each of the 4 end elements' 7.85 mg).
  const auto energy = rows("split", "energy.out");
  const double kick = 0.5 * 1.0 * 1.0 * 4 * 7.85e-6 / 2;
  for (const auto& row : energy) EXPECT_NEAR(row.back(), kick, 2e-3 * kick) << "time " << row[0];
}

TEST_F(SplitBar, CopyTieGivesTheSameHistoriesOnOneAndFourThreads) {
  write("bar.k", bar_deck(5, 1.0, 1.2e17, 0.8e-6));
  expect_same_histories_on_thread_counts("bar.k", {"part.out", "energy.out"}, 5, 4);
}

TEST_F(SplitBar, DamageReachingOneSplitsNodesInsteadOfStoppingTheRun) {
  const RunResult r = run_deck("cracking", bar_deck(5, 60.0, 1.0));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("is not available in this build"), std::string::npos) << r.output;
  EXPECT_GT(rows("cracking", "energy.out").size(), 10u);
}

}  // namespace
