// Gas impacts through the program: air streaming onto a free plate pushes
// it; the energy the gas gives the plate is booked, so energy.out's
// balance holds; the histories are the same on any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// energy.out columns (0-based, the time first): 1 elastic, 7 kinetic of
// the deformable bodies, 16 particle contact damping, 17 particle internal,
// 18 particle kinetic, last the balance. particle_domain.out: 16 the air's
// x momentum.
class GasImpactRun : public PassiveKestovaRun {
 protected:
  std::vector<std::vector<double>> rows(const std::string& file, const std::string& folder = ".") {
    return kestova_run::number_rows(read(folder_ / folder / file));
  }
};

TEST_F(GasImpactRun, AirPushingAPlateKeepsTheEnergyBalance) {
  copy_deck("air_on_plate.k", "particles");
  const RunResult r = run({"i=air_on_plate.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 15u);
  const double total = energy[0].back();
  double plate = 0.0, exchange = 0.0;
  for (const auto& row : energy) {
    // The rows show five digits: 3e-5 of the total is 0.025 J, some 2 %
    // of the energy the plate takes.
    EXPECT_NEAR(row.back(), total, 3e-5 * total) << "time " << row[0];
    plate = std::max(plate, row[1] + row[7]);
    exchange = std::min(exchange, row[16]);
  }
  EXPECT_GT(plate, 1.0) << "the plate is pushed";
  // What the discrete exchange makes of the work (booked as contact work)
  // stays a small part of it.
  EXPECT_LT(std::fabs(exchange), 0.15 * plate);
  // The air hands its momentum to the plate.
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 10u);
  EXPECT_LT(domain.back()[16], 0.5 * domain.front()[16]);
}

TEST_F(GasImpactRun, TheHistoriesAreTheSameOnAnyThreadCount) {
  copy_deck("air_on_plate.k", "particles");
  expect_same_histories_on_thread_counts("air_on_plate.k", {"energy.out", "particle_domain.out", "part.out"}, 10, 4);
}

// Gas impacts and soil contact on the same plate: both book on the faces
// in particle order, so every history is the same on any thread count. The
// soil contact books its own work and the gas's exchange error is measured
// on the gas's own share of the released forces. The balance holds to 4e-4
// of the total here: the rest is not the contact's (without a contact part
// the air and sand meeting in the domain drift 1.5e-4 of the total); see
// ContactEnergyRun for the exchange alone.
TEST_F(GasImpactRun, GasAndSoilOnOnePlateGiveTheSameHistoriesOnAnyThreadCount) {
  copy_deck("air_and_soil_on_plate.k", "particles");
  const auto first = expect_same_histories_on_thread_counts(
      "air_and_soil_on_plate.k", {"energy.out", "particle_domain.out", "particle_contact.out", "part.out"}, 10, 4);
  const auto energy = kestova_run::number_rows(first.at("energy.out"));
  ASSERT_GE(energy.size(), 15u);
  const double total = energy[0].back();
  // The plate takes about 9 J, air and soil together.
  EXPECT_GT(energy.back()[7], 5.0);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 1e-3 * total) << "time " << row[0];
}

}  // namespace
