// Springback relaxation through the whole program: a stretched bar is held
// past the end time until it has come to rest.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace springback_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

std::vector<std::string> data_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

double energy_column(const std::string& row, int k) { return std::stod(row.substr(13 + 13 * (k - 1), 13)); }

TEST_F(KestovaRun, SpringbackRelaxationBringsAVibratingBarToRest) {
  copy_deck("springback_bar.k");
  const RunResult r = run({"i=springback_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> energy = data_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 10u);
  const double start = energy_column(energy.front(), 7);
  EXPECT_NEAR(start, 8.635, 1e-3) << "kinetic energy of the stretching bar";
  // The relaxation went on well past the end time of 5 us ...
  const double last_time = std::stod(energy.back().substr(0, 13));
  EXPECT_GT(last_time, 1e-4);
  EXPECT_NE(r.output.find(" Termination at time "), std::string::npos) << r.output;
  // ... and ended with the bar at rest: kinetic and elastic energy both a
  // small fraction of what the bar carried at the end time.
  double at_end_time = 0.0;
  for (const std::string& row : energy)
    if (std::stod(row.substr(0, 13)) <= 5e-6) at_end_time = energy_column(row, 1) + energy_column(row, 7);
  EXPECT_GT(at_end_time, 5.0);
  EXPECT_LT(energy_column(energy.back(), 7), 1e-4 * at_end_time);
  EXPECT_LT(energy_column(energy.back(), 1), 1e-3 * at_end_time);
}

TEST_F(KestovaRun, SecondSpringbackCommandIsRefused) {
  copy_deck("springback_bar.k");
  std::string deck = read(folder_ / "springback_bar.k");
  const std::string command = "*SPRINGBACK\n";
  deck.insert(deck.find(command), command + "   1.0e-3, 0.0\n");
  write("two.k", deck);
  const RunResult r = run({"i=two.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Multiple commands not allowed"), std::string::npos) << r.output;
}

}  // namespace springback_run_test
