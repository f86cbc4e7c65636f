// Solid SPH through the solver on an emulated device: two elastic blocks
// meeting in free space keep their momentum and their energy, with the
// same histories on one thread and several; a Solid SPH run cannot be
// continued from its restart dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "run/kestova_run.h"
#include "sph_device_run.h"

namespace {

using kestova_run::RunResult;

class SphSolidRun : public sph_device_tests::SphDeviceRun {};

TEST_F(SphSolidRun, MeetingBlocksKeepMomentumAndEnergyOnEveryThreadCount) {
  copy_deck("solid_blocks.k", "sph");
  const auto files = expect_same_histories_on_thread_counts("solid_blocks.k", {"energy.out", "part.out"}, 30);
  EXPECT_NE(read(folder_ / "threads1" / "sph.info").find("  Solid SPH formulation\n"), std::string::npos);
  // part.out: the blocks (1, 2) and the TOTAL row (0): mass, centre-of-
  // gravity velocity.
  double t_end = 0.0, total_momentum = 0.0, block_momentum = 0.0, slowest = 5.0;
  for (const auto& row : kestova_run::number_rows(files.at("part.out"))) {
    t_end = row[0];
    const double momentum = row[3] * std::sqrt(row[12] * row[12] + row[13] * row[13] + row[14] * row[14]);
    if (row[1] == 0) total_momentum = std::max(total_momentum, momentum);
    if (row[1] == 1) {
      block_momentum = std::max(block_momentum, momentum);
      slowest = std::min(slowest, std::fabs(row[12]));
    }
  }
  ASSERT_GT(t_end, 0.0039);
  EXPECT_LT(slowest, 1.0) << "the blocks have met and stopped each other";
  // The left block's artificial stress 0.3 against the right one's 0: one
  // pair stress for both sides of every pair.
  EXPECT_LE(total_momentum, 1e-6 * block_momentum) << "equal and opposite pair forces";
  // Kinetic, internal and dissipated energy: the balance stays at the
  // start's kinetic energy.
  const auto rows = kestova_run::number_rows(files.at("energy.out"));
  ASSERT_GT(rows.size(), 30u);
  const double start = rows.front()[25];
  EXPECT_NEAR(start, rows.front()[7], 1e-3 * start);
  for (const auto& row : rows) EXPECT_NEAR(row[25], start, 0.01 * start) << row[0];
  EXPECT_GT(rows.back()[1] + rows.back()[21], 0.1 * start) << "the meeting stores and dissipates energy";
  EXPECT_EQ(files.at("energy.out").find("nan"), std::string::npos);
}

TEST_F(SphSolidRun, ARestartIsRefused) {
  // The deviatoric stresses, plastic strains and damage live in the module
  // only: a dump cannot carry the run on.
  copy_deck("solid_blocks.k", "sph");
  std::string deck = read(folder_ / "solid_blocks.k");
  const std::string output = "*OUTPUT\n    1.0, 1.0e-4, 1.0\n";
  ASSERT_NE(deck.find(output), std::string::npos);
  deck.replace(deck.find(output), output.size(), "*OUTPUT\n    1.0, 1.0e-4, 1.0e-3\n");
  write("dumping.k", deck);
  const RunResult first = run({"i=dumping.k"});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  std::string dump;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("kestova_database") && entry.path().extension() == ".bin")
      dump = entry.path().filename().string();
  ASSERT_FALSE(dump.empty());
  const RunResult again = run({"d=" + dump});
  EXPECT_EQ(again.exit_code, 1) << again.output;
  EXPECT_NE(again.output.find("a Solid SPH run cannot be restarted"), std::string::npos) << again.output;
}

}  // namespace
