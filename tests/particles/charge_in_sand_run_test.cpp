// A charge buried in sand (charge_in_sand.k): its products drive the
// grains into each other at some thousand metres a second, and the energy
// balance holds. The grains took the gas's kicks with the velocity of the
// step before the forces of the step, and went on from a kick as if it had
// come at the time of contact: the grains' springs did work that no energy
// paid for, and the balance fell by 2.3 % in 20 us.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/kestova_run.h"

namespace charge_in_sand_run_test {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

class ChargeInSandRun : public PassiveKestovaRun {
 protected:
  void SetUp() override {
    PassiveKestovaRun::SetUp();
    copy_deck("charge_in_sand.k", "particles");
    copy_deck("cube.inc", "particles");
  }
};

TEST_F(ChargeInSandRun, TheProductsDriveTheSandAndTheBalanceHolds) {
  // 20 us, a row every 2 us (cube.inc runs 10 us).
  write("cube.inc", kestova_run::replaced_once(kestova_run::replaced_once(read(folder_ / "cube.inc"), "   1.0e-5\n",
                                                                        "   2.0e-5\n"),
                                               "   1.0e-5, 1.0e-6, 1.0", "   2.0e-5, 2.0e-6, 1.0"));
  const RunResult r = run({"i=charge_in_sand.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 10u);
  const double total = energy.front().back();
  // 0.09 % at most on this coarse sand (0.06 % on 30,000 particles).
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 1.5e-3 * total) << "time " << row[0];
  const auto domain = kestova_run::number_rows(read(folder_ / "particle_domain.out"));
  ASSERT_FALSE(domain.empty());
  // particle_domain.out: 7 the sand's kinetic energy, 8 its springs'.
  EXPECT_GT(domain.back()[6] + domain.back()[7], 0.05 * total) << "the products drive the sand";
}

TEST_F(ChargeInSandRun, TheExchangeIsTheSameOnAnyThreadCount) {
  // The first 6 us: the products reach the sand.
  write("cube.inc", kestova_run::replaced_once(kestova_run::replaced_once(read(folder_ / "cube.inc"), "   1.0e-5\n",
                                                                        "   6.0e-6\n"),
                                               "   1.0e-5, 1.0e-6, 1.0", "   6.0e-6, 5.0e-7, 1.0"));
  expect_same_histories_on_thread_counts("charge_in_sand.k", {"particle_domain.out", "energy.out"}, 8, 4);
}

}  // namespace charge_in_sand_run_test
