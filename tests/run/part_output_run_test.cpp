// "part.out" and "energy.out" rows through the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The data rows of a time-history file (lines not starting with "#").
std::vector<std::string> data_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

// Column k (1-based, after the time) of an "energy.out" row.
std::string energy_column(const std::string& row, int k) { return row.substr(13 + 13 * (k - 1), 13); }

TEST_F(KestovaRun, FreeFlyingCubeKeepsItsKineticEnergyAndEnergyBalance) {
  copy_deck("flying_cube.k");
  const RunResult r = run({"i=flying_cube.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> energy = data_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 5u) << r.output;
  for (const std::string& row : energy) {
    ASSERT_EQ(row.size(), 13u + 25u * 13u) << row;
    EXPECT_EQ(energy_column(row, 7), "  0.20606E+05") << row;
    EXPECT_EQ(energy_column(row, 25), "  0.20606E+05") << row;
  }
  EXPECT_EQ(energy.front().substr(0, 13), " 0.000000E+00");
  EXPECT_NE(energy.back().substr(0, 13), " 0.000000E+00");

  // One part row and one TOTAL row per history output, as many as "energy.out" rows.
  const std::vector<std::string> part = data_rows(read(folder_ / "part.out"));
  ASSERT_EQ(part.size(), 2 * energy.size());
  for (size_t i = 0; i < part.size(); ++i) {
    ASSERT_EQ(part[i].size(), 13u + 10u + 27u * 13u + 10u) << part[i];
    EXPECT_EQ(part[i].substr(13, 10), i % 2 == 0 ? "         1" : "         0") << part[i];
    EXPECT_EQ(part[i].substr(23 + 13, 13), "  0.78500E+04") << "mass\n" << part[i];
    EXPECT_EQ(part[i].substr(23 + 4 * 13, 13), "  0.20606E+05") << "physical kinetic energy\n" << part[i];
    EXPECT_EQ(part[i].substr(23 + 13 * 13, 39), "  0.15700E+05 -0.78500E+04  0.39250E+04") << part[i];
  }
}

// A spinning elastic cube over about 1000 steps: kinetic plus internal
// energy, and the energy balance column, stay within 0.1 % of the start.
TEST_F(KestovaRun, SpinningCubeKeepsItsEnergyOverAThousandSteps) {
  copy_deck("spinning_cube.k");
  const RunResult r = run({"i=spinning_cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> energy = data_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 100u);
  const double start = std::stod(energy_column(energy.front(), 25));
  EXPECT_NEAR(start, 0.19625, 1e-5);
  for (const std::string& row : energy) {
    const double internal = std::stod(energy_column(row, 1));
    const double kinetic = std::stod(energy_column(row, 7));
    EXPECT_NEAR(internal + kinetic, start, 1e-3 * start) << row.substr(0, 13);
    EXPECT_NEAR(std::stod(energy_column(row, 25)), start, 1e-3 * start) << row.substr(0, 13);
  }
  EXPECT_GT(std::stod(energy.back().substr(0, 13)), 1.0e-3) << "the run reached its end";
}

// Two nodes of a free block kicked: the highest modes ring, and the
// velocity of a half step swings against the internal energy of the whole
// step. With the kinetic energy step-centred in the balance it stays within
// 0.1 % of the kick's energy at every row (a half-step kinetic energy swung
// it by up to 94 %). The kinetic column is the kinetic energy at the row's
// time, never below zero and never below the step-centred share, so kinetic
// plus internal energy is never below the kick; the rows are the same on
// one thread and on several.
TEST_F(KestovaRun, KickedBlockKeepsAFlatEnergyBalance) {
  copy_deck("kicked_block.k");
  const std::map<std::string, std::string> files =
      expect_same_histories_on_thread_counts("kicked_block.k", {"energy.out", "part.out"}, 40);
  const std::vector<std::string> energy = data_rows(files.at("energy.out"));
  ASSERT_GE(energy.size(), 40u);
  const double kick = 6.8994e-3;
  EXPECT_EQ(energy_column(energy.front(), 7), "  0.68994E-02") << "the kick's kinetic energy at time 0";
  double highest_internal = 0.0;
  for (const std::string& row : energy) {
    const double internal = std::stod(energy_column(row, 1)) + std::stod(energy_column(row, 2));
    const double kinetic = std::stod(energy_column(row, 7));
    highest_internal = std::max(highest_internal, internal);
    EXPECT_NEAR(std::stod(energy_column(row, 25)), kick, 1e-3 * kick) << row.substr(0, 13);
    EXPECT_GE(kinetic, 0.0) << row.substr(0, 13);
    EXPECT_GE(internal + kinetic, kick * (1.0 - 1e-4)) << row.substr(0, 13);
  }
  EXPECT_GT(highest_internal, 0.9 * kick) << "the energy moves between kinetic and internal";
  // The TOTAL rows of "part.out" carry the same kinetic energy.
  const std::vector<std::string> part = data_rows(files.at("part.out"));
  ASSERT_EQ(part.size(), 2 * energy.size());
  for (size_t i = 0; i < energy.size(); ++i)
    EXPECT_EQ(part[2 * i + 1].substr(23 + 4 * 13, 13), energy_column(energy[i], 7)) << part[2 * i + 1];
}

}  // namespace
