// The energy of the particle-structure contact through the program: the
// gas impacts' exchange with a plate is booked in a domain that has soil
// as well, and what the penalty springs of SPH-type particles hold and do
// on a plate is booked as contact work, so energy.out's balance holds
// through the impacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace particle_contact_energy_run {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// energy.out (0-based, the time first): 7 kinetic energy of the deformable
// bodies, 16 particle contact work (with the structure's damping), last
// the balance. particle_domain.out: 27 the SPH-type particles' z momentum.
// part.out: 17 the part's z momentum.
class ContactEnergyRun : public PassiveKestovaRun {
 protected:
  std::vector<std::vector<double>> rows(const std::string& file) {
    return kestova_run::number_rows(read(folder_ / file));
  }
};

TEST_F(ContactEnergyRun, GasAndSoilOnTwoSidesOfAPlateAreEachBookedOnce) {
  // The air of air_and_soil_on_plate.k streams onto the plate's front; the
  // sand block is thrown at its back at 10 m/s. The gas's exchange error
  // (the plate takes more than the gas gives) is measured on the gas's own
  // share of the forces released to the plate, the sand's contact books
  // its own work: each once. Unbooked, the exchange error alone puts the
  // balance off by 2.4e-4 of the total; counted on all the released forces
  // it would take the sand's work twice.
  copy_deck("air_and_soil_on_plate.k", "particles");
  std::string deck = read(folder_ / "air_and_soil_on_plate.k");
  deck = kestova_run::replaced_once(deck, "  0.045, 0.04, 0.04, 0.055, 0.06, 0.06", "  0.0625, 0.04, 0.04, 0.0725, 0.06, 0.06");
  deck = kestova_run::replaced_once(deck, "-7, 2, 100.0, 0.0, 0.0", "-7, 2, -10.0, 0.0, 0.0");
  write("behind.k", deck);
  const RunResult r = run({"i=behind.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 15u);
  const double total = energy.front().back();
  double exchange = 0.0, soil = 0.0, plate = 0.0;
  // Within 2e-4 of the total: while the sand hits the plate a row's
  // balance swings by up to 5.9e-5 (4.7e-5 and 3.6e-5 on seeds 2 and 3);
  // the faults above miss by 2.4e-4 and by percents.
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), total, 2e-4 * total) << "time " << row[0];
    exchange = std::min(exchange, row[16]);
    soil = std::max(soil, row[16]);
    plate = std::max(plate, row[7]);
  }
  EXPECT_LT(exchange, -0.03) << "the gas's exchange error is booked (energy the exchange makes)";
  // (0.3 J: the friction between dry sand's grains takes a share.)
  EXPECT_GT(soil, 0.2) << "the sand's contact work is booked";
  EXPECT_GT(plate, 1.0) << "the plate is pushed";
}

TEST_F(ContactEnergyRun, PenaltySpringsOfWaterOnAPlateKeepTheBalance) {
  // The SPH-type particles stand on a lattice: a second seed places them
  // alike, so one run covers the deck.
  copy_deck("sph_penalty_on_plate.k", "particles");
  const RunResult r = run({"i=sph_penalty_on_plate.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 50u);
  const double before = domain.front()[27], after = domain.back()[27];
  EXPECT_LT(before, -0.1) << "the water comes down";
  EXPECT_GT(after, 0.5 * before) << "the springs stop much of it";
  // The plate takes what the water lost (equal and opposite impulses).
  double plate = 0.0;
  for (const auto& row : rows("part.out"))
    if (row.size() >= 18 && row[1] == 1.0) plate = row[17];
  EXPECT_NEAR(plate, before - after, 0.01 * std::fabs(before));
  // Every row balances, in the impacts too: the springs' work on both
  // sides is booked as contact work, which reaches some 0.4 % of the
  // total while they act (a row shows up to a step of the plate's share
  // ahead of the particles' side, some 0.03 % here).
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 50u);
  const double total = energy.front().back();
  double held = 0.0;
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), total, 1e-3 * total) << "time " << row[0];
    held = std::max(held, std::fabs(row[16]));
  }
  EXPECT_GT(held, 2e-3 * total) << "the springs' work is booked";
  EXPECT_GT(energy.back()[7], 1e-2 * total) << "the plate moves";
}

}  // namespace particle_contact_energy_run
