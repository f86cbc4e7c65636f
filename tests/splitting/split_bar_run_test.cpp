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
// The first `quadratic_layers` of the 4 layers along the bar are 27-node
// hexahedra whose extra nodes the mesh build makes (left 0 in the deck).
std::string bar_deck(int failure_type, double speed, double critical, double end_time = 2.0e-6,
                     int quadratic_layers = 0) {
  std::ostringstream s;
  s << "*NODE\n";
  auto id = [](int i, int j, int k) { return 1 + i * 9 + j * 3 + k; };
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 2; ++j)
      for (int k = 0; k <= 2; ++k) s << id(i, j, k) << ", " << 0.001 * i << ", " << 0.001 * j << ", " << 0.001 * k << "\n";
  int e = 0;
  for (int i = 0; i < 4; ++i) {
    const bool quadratic = i < quadratic_layers;
    if (i == 0 || i == quadratic_layers) s << (quadratic ? "*ELEMENT_QHEX\n" : "*ELEMENT_SOLID\n");
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        s << ++e << ", 1" << (quadratic ? "\n" : ", ") << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
          << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
          << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1);
        s << (quadratic ? ", 0, 0\n0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0\n" : "\n");
      }
  }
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
  // The split bar (failure type 5) against the same bar unsplit.
  void expect_same_histories(int quadratic_layers);
  RunResult run_deck(const std::string& out, const std::string& text) {
    write(out + ".k", text);
    return run({"i=" + out + ".k", "o=" + out + "/"});
  }
};

TEST_F(SplitBar, SplitAndUnsplitBarsGiveTheSameHistories) {
  // 8-node, 27-node, and half of each (27-node faces against 8-node faces
  // across the split, whose extra nodes must follow the corners as they do
  // in the unsplit mixed mesh).
  for (const int quadratic_layers : {0, 4, 2}) {
    SCOPED_TRACE(quadratic_layers);
    expect_same_histories(quadratic_layers);
  }
}

void SplitBar::expect_same_histories(int quadratic_layers) {
  const std::string tag = std::to_string(quadratic_layers);
  const std::string split_out = "split" + tag, whole_out = "whole" + tag;
  const RunResult split = run_deck(split_out, bar_deck(5, 1.0, 1.2e17, 2.0e-6, quadratic_layers));
  const RunResult whole = run_deck(whole_out, bar_deck(0, 1.0, 1.2e17, 2.0e-6, quadratic_layers));
  ASSERT_EQ(split.exit_code, 0) << split.output;
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  for (const char* file : {"part.out", "energy.out"}) {
    SCOPED_TRACE(file);
    const auto a = rows(split_out, file), b = rows(whole_out, file);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    double largest = 0.0;
    for (const auto& row : b)
      for (size_t c = 1; c < row.size(); ++c) largest = std::max(largest, std::fabs(row[c]));
    for (size_t r = 0; r < a.size(); ++r) {
      ASSERT_EQ(a[r].size(), b[r].size());
      // Elements of equal time step in the bars with 27-node elements may
      // name another one as the smallest (part.out's last column, an
      // element ID): the last bit of a size decides the tie.
      const bool named = quadratic_layers > 0 && std::string(file) == "part.out";
      for (size_t c = 0; c + (named ? 1 : 0) < a[r].size(); ++c)
        EXPECT_NEAR(a[r][c], b[r][c], 1e-9 * largest) << "row " << r << " column " << c;
    }
  }
  // Nothing works on the bar from outside: the balance (last column) stays
  // (within the 0.1 % that the unsplit bar's coarse mesh drifts too)
  // at the kick's kinetic energy, 1/2 x 1^2 x the mass of the kicked end
  // (half of each of the 4 end elements' 7.85 mg).
  const auto energy = rows(split_out, "energy.out");
  // (The quadratic bar's end nodes carry other shares of the mass: its
  // balance stays at its first value.)
  const double kick = quadratic_layers > 0 ? energy.front().back() : 0.5 * 1.0 * 1.0 * 4 * 7.85e-6 / 2;
  EXPECT_GT(kick, 0.0);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), kick, 2e-3 * kick) << "time " << row[0];
}

// The restart decks' split bar made of *MAT_CONCRETE: its paired faces
// carry cohesive data, so the external loads apply the cohesive step every
// step (it used to stop the run); no face opens, so the split bar answers
// as the unsplit one, with a "dissipated fracture" column that stays 0.
TEST_F(SplitBar, ConcreteBarWithCohesiveFacesRunsAsTheUnsplitBar) {
  copy_deck("split_bar.k", "restart");
  const std::string steel =
      "*MAT_JC\n\"steel\"\n    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0\n    3e8, 0, 1, 0, 0, 300, 1800, 1\n";
  const std::string concrete =
      "*MAT_CONCRETE\n\"concrete\"\n    5, 2300.0, 12.0e9, 0, 0, 0, 0, 0\n"
      "    14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6\n    1.0e3, 1.0e4, 0.001, 0.01, 1.0e4, 0, 0, 0.5\n";
  std::string split = read(folder_ / "split_bar.k");
  const size_t at = split.find(steel);
  ASSERT_NE(at, std::string::npos);
  split.replace(at, steel.size(), concrete);
  std::string whole = split;
  const std::string splitting = "    5, 5, 0, 0, 0\n";
  ASSERT_NE(whole.find(splitting), std::string::npos);
  whole.replace(whole.find(splitting), splitting.size(), "    5, 0, 0, 0, 0\n");
  const RunResult a = run_deck("concrete_split", split);
  const RunResult b = run_deck("concrete_whole", whole);
  ASSERT_EQ(a.exit_code, 0) << a.output;
  ASSERT_EQ(b.exit_code, 0) << b.output;
  EXPECT_EQ(a.output.find("not available"), std::string::npos) << a.output;
  for (const char* file : {"part.out", "energy.out"}) {
    SCOPED_TRACE(file);
    const auto x = rows("concrete_split", file), y = rows("concrete_whole", file);
    ASSERT_EQ(x.size(), y.size());
    ASSERT_GT(x.size(), 5u);
    double largest = 0.0;
    for (const auto& row : y)
      for (size_t c = 1; c < row.size(); ++c) largest = std::max(largest, std::fabs(row[c]));
    for (size_t r = 0; r < x.size(); ++r)
      for (size_t c = 0; c < x[r].size() && c < y[r].size(); ++c)
        EXPECT_NEAR(x[r][c], y[r][c], 1e-9 * largest) << "row " << r << " column " << c;
  }
  // The fracture column is there (after the time and four internal
  // energies) and holds nothing. (The balance is the unsplit bar's, compared
  // above: this coarse concrete bar drifts by itself.)
  const std::string text = read(folder_ / "concrete_split" / "energy.out");
  std::vector<std::string> labels;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("#!", 0) == 0 || line.rfind("#.", 0) == 0) labels.push_back(line);
  ASSERT_GT(labels.size(), 5u);
  EXPECT_NE(labels[5].find("dissipated fracture"), std::string::npos) << labels[5];
  const auto energy = rows("concrete_split", "energy.out");
  for (const auto& row : energy) EXPECT_EQ(row[5], 0.0) << "time " << row[0];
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
