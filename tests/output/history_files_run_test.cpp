// The time-history files of a run through the program: every file the run
// opens holds its rows at the history output times (dt.out included), and a
// row that cannot be written stops the run instead of leaving a silent gap.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace history_files_run_test {

using namespace kestova_run;

constexpr double end_time = 5.0e-3;
constexpr double history_interval = 5.0e-4;

// The distinct times (first column) of a file's rows, in order.
std::vector<double> row_times(const std::vector<std::vector<double>>& rows) {
  std::vector<double> times;
  for (const std::vector<double>& row : rows)
    if (!row.empty() && (times.empty() || row[0] != times.back())) times.push_back(row[0]);
  return times;
}

bool same_time(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(std::fabs(b), 1e-6); }

// The block of history_files.k writes every time-history file this build
// has; energy.out (one row per history output time) gives the times, and
// every other file holds rows at exactly these times. "dt.out" has a row at
// each of them too (and more when the step changes), its first at time 0,
// with the number of steps in column 11 rising from row to row.
TEST_F(KestovaRun, EveryHistoryFileHoldsRowsAtTheHistoryTimes) {
  copy_deck("history_files.k", "output");
  const RunResult r = run({"i=history_files.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const fs::path out = folder_ / "out";

  const std::vector<double> times = row_times(number_rows(read(out / "energy.out")));
  ASSERT_GE(times.size(), static_cast<size_t>(end_time / history_interval)) << "a row per history interval";
  EXPECT_EQ(times.front(), 0.0);
  for (size_t k = 1; k < times.size(); ++k) {
    EXPECT_GT(times[k], times[k - 1]);
    EXPECT_LE(times[k] - times[k - 1], history_interval + 2e-4) << "within a step of the interval";
  }
  EXPECT_GT(times.back(), end_time - 2e-4);

  const char* const per_time_files[] = {
      "part.out",          "node.out",    "element.out", "sensor.out",           "section.out",
      "coordinate_system.out", "load_force.out", "load_pressure.out", "add_mass.out", "prescribed.out",
      "work_12.out"};
  for (const char* name : per_time_files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(out / name));
    const std::vector<double> file_times = row_times(number_rows(read(out / name)));
    ASSERT_EQ(file_times.size(), times.size());
    for (size_t k = 0; k < times.size(); ++k) EXPECT_TRUE(same_time(file_times[k], times[k])) << k;
  }

  const std::vector<std::vector<double>> dt = number_rows(read(out / "dt.out"));
  ASSERT_FALSE(dt.empty()) << "dt.out holds rows, not only its header";
  EXPECT_EQ(dt.front()[0], 0.0);
  for (size_t k = 0; k < dt.size(); ++k) {
    ASSERT_EQ(dt[k].size(), 12u) << "row " << k;
    EXPECT_GT(dt[k][1], 0.0) << "the time step";
    if (k > 0) {
      EXPECT_GT(dt[k][10], dt[k - 1][10]) << "the number of steps rises, row " << k;
    }
  }
  std::set<double> dt_times;
  for (const std::vector<double>& row : dt) dt_times.insert(row[0]);
  for (const double t : times)
    EXPECT_TRUE(std::any_of(dt_times.begin(), dt_times.end(), [t](double s) { return same_time(s, t); }))
        << "no dt.out row at the history time " << t;
}

// Files may grow to 32 kB only: the element rows (eight points every step)
// pass that limit early in the run. The failed write stops the run with a
// message naming the file, and no later row is written as if nothing had
// happened.
TEST_F(KestovaRun, AFailedHistoryWriteStopsTheRun) {
  copy_deck("history_files.k", "output");
  std::string deck = read(folder_ / "history_files.k");
  const std::string intervals = "1.0e-3, 5.0e-4, 1.0";
  ASSERT_NE(deck.find(intervals), std::string::npos);
  deck.replace(deck.find(intervals), intervals.size(), "1.0, 1.0e-5, 1.0");
  write("full.k", deck);
  child_setup_ = [] {
    const rlimit limit{32768, 32768};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  };
  const RunResult r = run({"i=full.k", "o=out"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error: Can not write the output file out/element.out"), std::string::npos) << r.output;
  EXPECT_NE(read(folder_ / "out" / "kestova.err").find("Can not write the output file out/element.out"),
            std::string::npos);
  EXPECT_EQ(r.output.find("Termination at time"), std::string::npos) << "the run does not go on to its end";
}

}  // namespace history_files_run_test
