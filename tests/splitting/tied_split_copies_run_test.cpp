// Split copies held by a *MERGE tie: the forces and masses of a copy's
// untied nodes go through the tie with its tied node, and the untied nodes
// move with it in the same step. A splitting block whose copies never
// separate then keeps the momentum and the energy of the tied block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace tied_split_copies_run_test {

using namespace kestova_run;

class TiedSplitCopies : public PassiveKestovaRun {};

TEST_F(TiedSplitCopies, MomentumAndEnergyBalanceHold) {
  fs::copy_file(fs::path(KESTOVA_DECKS) / "splitting" / "tied_split_blocks.k", folder_ / "blocks.k");
  const auto files = expect_same_histories_on_thread_counts("blocks.k", {"part.out", "energy.out"}, 10);

  // part.out: time, part, volume, mass, ..., momentum x, y, z at 15-17;
  // part 0 is the model.
  std::vector<std::vector<double>> model;
  for (const auto& row : number_rows(files.at("part.out")))
    if (row[1] == 0.0) model.push_back(row);
  ASSERT_GT(model.size(), 10u);
  const double px = model[1][15];
  EXPECT_GT(px, 0.5 * 1.57e-4) << "the block still carries most of its momentum";
  for (size_t k = 1; k < model.size(); ++k) {
    SCOPED_TRACE(model[k][0]);
    EXPECT_NEAR(model[k][15], px, 1e-6 * px);
    EXPECT_LT(std::fabs(model[k][16]) + std::fabs(model[k][17]), 1e-9 * px);
  }

  // energy.out: the balance (last column) from the first row after the
  // tie took up the velocities, against the largest energy of the run
  // (the initial kinetic energy, 7.85e-4 J).
  const std::vector<std::vector<double>> energy = number_rows(files.at("energy.out"));
  ASSERT_GT(energy.size(), 10u);
  const double balance = energy[1].back();
  for (size_t k = 1; k < energy.size(); ++k) {
    SCOPED_TRACE(energy[k][0]);
    EXPECT_NEAR(energy[k].back(), balance, 0.01 * 7.85e-4);
  }
}

}  // namespace tied_split_copies_run_test
