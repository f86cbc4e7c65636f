// Tie failure through the kestova executable, on the tied bar of
// connectors/tied_bar.k (the wave reaches the cut after about 9.7 us and
// loads the tie with 40.6 N, its four nodes with a quarter of 1 mm^2 each):
// the force criterion with and without delay, the cohesive criterion in
// compression and in tension, the softening law's closed form (a fully
// separated tie has dissipated GI times its area), and the input checks.
#include <cmath>

#include "run/kestova_run.h"

namespace tie_failure_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The tied bar with failure definition 7 on its *MERGE, the definition's
// cards, a fixed step of 0.1 us and the end driven at `speed`.
std::string failing_bar(const std::string& definition, double speed) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "connectors" / "tied_bar.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  replace_once(deck, "    6,    2,    6,    1,  0.0,    0,    0,    0", "    6,    2,    6,    1,  0.0,    7,    0,    0");
  replace_once(deck, "*MAT_ELASTIC", definition + "*MAT_ELASTIC");
  replace_once(deck, "   2.2e-5, 0.7", "   2.2e-5, 0.7, 0.0, 1.0e-7");
  const std::string v = std::to_string(speed);
  replace_once(deck, "    0.0, 1.0\n    1.0, 1.0", "    0.0, " + v + "\n    1.0, " + v);
  return deck;
}

// Times of the "Releasing merged node" lines of the run report.
std::vector<double> release_times(const std::string& report) {
  std::vector<double> times;
  for (size_t at = report.find("Releasing merged node "); at != std::string::npos;
       at = report.find("Releasing merged node ", at + 1))
    times.push_back(std::stod(report.substr(report.find(" at time ", at) + 9, 11)));
  return times;
}

TEST_F(SingleThreadRun, ForceCriterionReleasesTheCommandAfterItsDelay) {
  // Tensile failure force 20 N, no shear limit (0); delay 0 or ten steps.
  const struct {
    const char* delay;
    int steps;  // steps at the criterion before the release
  } cases[] = {{"0.0", 1}, {"1.0e-6", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    write("deck.k", failing_bar(std::string("*MERGE_FAILURE_FORCE\n    7, 20.0, 0.0, ") + c.delay + "\n", 1.0));
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Row k of merge.out (time t_k) shows the tie forces of the step before
    // (time t_(k-1)); the first at or above 20 N marks the first step at the
    // criterion.
    const auto rows = number_rows(read(folder_ / "out" / "merge.out"));
    size_t first = 0;
    while (first < rows.size() && rows[first][5] < 20.0) ++first;
    ASSERT_LT(first + c.steps, rows.size());
    const double criterion_time = rows[first - 1][0];
    const auto times = release_times(read(folder_ / "out" / "kestova.info"));
    ASSERT_EQ(times.size(), 4u);  // the whole command lets go at once
    for (double t : times) EXPECT_NEAR(t, criterion_time + (c.steps - 1) * 1.0e-7, 0.3e-7);
    // Released: the tie carries nothing from then on.
    EXPECT_EQ(rows.back()[5], 0.0);
  }
}

TEST_F(SingleThreadRun, FunctionCriterionReleasesWhenTheFunctionReachesOne) {
  // Function 9 = t / 10 us: the command lets go at 10 us, whatever its forces.
  write("deck.k", failing_bar("*FUNCTION\n\"release\"\n9\nt*1.0e5\n"
                              "*MERGE_FAILURE_FUNCTION\n    7, 9.0, 0.0, 0.0, 0.0, 0.0, 0\n",
                              1.0));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto times = release_times(read(folder_ / "kestova.info"));
  ASSERT_EQ(times.size(), 4u);
  for (double t : times) EXPECT_NEAR(t, 1.0e-5, 0.6e-7);
  EXPECT_EQ(number_rows(read(folder_ / "merge.out")).back()[5], 0.0);
}

TEST_F(SingleThreadRun, CohesiveTiesFailInTensionAndSoftenToTheirFractureEnergy) {
  const struct {
    double speed;      // +1 drives a compressive wave, -1 a tensile one
    const char* gi;    // fracture energies (GI = GII)
    bool released;
    double area;       // released area at the end
    double energy;     // delamination energy at the end
    const char* why;
  } cases[] = {
      {1.0, "10.0", false, 0.0, 0.0, "compression never fails the tie through its normal term"},
      {-1.0, "0.0", true, 0.0, 0.0, "without fracture energies: separated at once, no area, no energy"},
      {-1.0, "10.0", true, 1e-6, 10.0 * 1e-6, "softened to full separation: area 1 mm^2, energy GI A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    // sig_fail 20 MPa (half the wave's stress), tau_fail 20 MPa, GI, GII,
    // no reference length.
    const std::string definition =
        std::string("*MERGE_FAILURE_COHESIVE\n    7, 20.0e6, 20.0e6, ") + c.gi + ", " + c.gi + ", 0.0, 0\n";
    write("deck.k", failing_bar(definition, c.speed));
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(release_times(read(folder_ / "out" / "kestova.info")).size(), c.released ? 4u : 0u);
    const auto rows = number_rows(read(folder_ / "out" / "merge.out"));
    ASSERT_GT(rows.size(), 100u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 8u) << row[0];  // "NaN" reads short
    EXPECT_NEAR(rows.back()[6], c.area, 1e-12);
    EXPECT_NEAR(rows.back()[7], c.energy, 1e-3 * 1e-5);
    // The softened energy is booked: the balance of energy.out keeps within
    // half of it (the wave's work is 0.9 mJ).
    for (const auto& row : number_rows(read(folder_ / "out" / "energy.out")))
      EXPECT_LT(std::fabs(row.back()), 0.5e-5) << row[0];
  }
}

TEST_F(SingleThreadRun, ZeroEnergyModeSeparatesWithoutNaN) {
  // GI 10, GII 0: the shear mode has no energy. The old law divided by
  // 2 GII / tau_fail = 0 and gave NaN damage and force.
  write("deck.k", failing_bar("*MERGE_FAILURE_COHESIVE\n    7, 20.0e6, 20.0e6, 10.0, 0.0, 0.0, 0\n", -1.0));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "merge.out"));
  ASSERT_GT(rows.size(), 100u);
  // A row holding "NaN" reads short.
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u) << row[0];
    for (double v : row) ASSERT_TRUE(std::isfinite(v)) << row[0];
  }
  EXPECT_NEAR(rows.back()[6], 1e-6, 1e-12);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  for (const auto& row : energy) {
    ASSERT_EQ(row.size(), energy.front().size()) << row[0];
    for (double v : row) ASSERT_TRUE(std::isfinite(v)) << row[0];
  }
}

TEST_F(SingleThreadRun, TieWithoutAreaIsNeverReleasedByItsTraction) {
  copy_deck("oblique_tie.k", "connectors");
  const auto r = run({"i=oblique_tie.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("  Number of merged nodes      2\n"), std::string::npos);
  EXPECT_TRUE(release_times(report).empty());
  const auto rows = number_rows(read(folder_ / "merge.out"));
  ASSERT_GT(rows.size(), 10u);
  bool pulled = false;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u) << row[0];  // "NaN" reads short
    pulled = pulled || row[5] > 0.0;
    EXPECT_EQ(row[6], 0.0);
  }
  EXPECT_TRUE(pulled);  // the ties do carry force
}

TEST_F(SingleThreadRun, CohesiveStrengthsOfZeroAreInputErrors) {
  const struct {
    const char* card;
    const char* record;
  } cases[] = {
      {"    7, 0.0, 20.0e6, 10.0, 10.0, 0.0, 0\n", "Invalid value"},
      {"    7, 20.0e6, 0.0, 10.0, 10.0, 0.0, 0\n", "Invalid value"},
  };
  int field = 2;
  for (const auto& c : cases) {
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    write("deck.k", failing_bar(std::string("*MERGE_FAILURE_COHESIVE\n") + c.card, -1.0));
    const auto r = run({"i=deck.k", "o=out/"});
    EXPECT_NE(r.exit_code, 0);
    const std::string errors = read(folder_ / "out" / "kestova.err");
    EXPECT_NE(errors.find("#MERGE_FAILURE_COHESIVE#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find("," + std::to_string(field) + "#" + c.record), std::string::npos) << errors;
    ++field;
  }
}

}  // namespace tie_failure_run_test
