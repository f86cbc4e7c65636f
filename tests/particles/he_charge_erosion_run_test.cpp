// An explosive charge eroded into particles (he_charge_erosion.k): the
// charge hands its unburned chemical energy Q to its high-explosive
// particles, energy.out's chemical column gives it up, and the balance
// does not move across the conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::replaced_once;
using kestova_run::RunResult;
using kestova_run::with_seed;

// The charge: 10 mm cube of E0 = 8.5e9 J/m3 unreacted, so Q = E0 V, and
// its part's 2,000 reserved slots of mass M / (0.9 x 2,000).
constexpr double he_charge_energy = 8.5e9 * 1e-6;
constexpr double he_slot_share = 1.0 / 1800.0;

// The rows print 5 digits: two columns of some 8e3 J sum to within 0.1 J
// of their values, so sums of columns are compared within 2e-5 Q.
constexpr double he_printed_sum = 2e-5 * he_charge_energy;

// Columns of energy.out (after the time) and of particle_domain.out.
constexpr size_t he_chemical_column = 4, he_eroded_column = 10, he_particle_internal_column = 17,
                 he_particle_kinetic_column = 18, he_balance_column = 25;
constexpr size_t he_domain_flow_column = 3, he_domain_thermal_column = 4;

using ChargeRows = std::vector<std::vector<double>>;

// The first row at or after the time, or rows.size().
size_t charge_row_at(const ChargeRows& rows, double time) {
  size_t k = 0;
  while (k < rows.size() && rows[k][0] < time) ++k;
  return k;
}

class HeChargeErosion : public KestovaRun {
 protected:
  ChargeRows energy_, domain_;
  void run_deck(const std::string& deck) {
    write("charge.k", deck);
    const RunResult r = run({"i=charge.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    energy_ = number_rows(read(folder_ / "energy.out"));
    if (std::filesystem::exists(folder_ / "particle_domain.out"))
      domain_ = number_rows(read(folder_ / "particle_domain.out"));
    ASSERT_GE(energy_.size(), 10u);
  }
  std::string deck() {
    if (!std::filesystem::exists(folder_ / "he_charge_erosion.k")) copy_deck("he_charge_erosion.k", "particles");
    return read(folder_ / "he_charge_erosion.k");
  }
};

// The balance stays within 1e-3 of its start in every row (the particles'
// single-precision storage rounds about 1e-7 a collision; a share of Q
// booked twice or lost is 3 % or more).
std::string charge_balance_held(const ChargeRows& energy) {
  const double start = energy.front()[he_balance_column];
  for (const auto& row : energy)
    if (!(std::fabs(row[he_balance_column] - start) <= 1e-3 * std::fabs(start)))
      return "balance " + std::to_string(row[he_balance_column]) + " against " + std::to_string(start) +
             " at time " + std::to_string(row[0]);
  return "";
}

TEST_F(HeChargeErosion, TheParticlesTakeTheChargesUnburnedEnergyAndTheBalanceHolds) {
  for (const int seed : {1, 5}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    run_deck(with_seed(deck(), seed));
    // Every element erodes in the first steps (at the first time past 0):
    // until then the chemical column holds the unburned charge E0 V
    // (written in single precision); from then on it is empty and the
    // charge's energy lives in the particles' columns and, for the share
    // they do not take, in the eroded column.
    size_t converted = 0;
    while (converted < energy_.size() && energy_[converted][he_chemical_column] != 0.0) ++converted;
    ASSERT_GE(converted, 1u);
    ASSERT_LE(converted, 2u) << "the charge erodes early";
    const auto& before = energy_[converted - 1];
    const auto& after = energy_[converted];
    EXPECT_NEAR(before[he_chemical_column], he_charge_energy, 1e-6 * he_charge_energy);
    EXPECT_EQ(before[he_particle_internal_column] + before[he_particle_kinetic_column], 0.0);
    for (size_t k = converted; k < energy_.size(); ++k)
      EXPECT_EQ(energy_[k][he_chemical_column], 0.0) << energy_[k][0];
    const double particles = after[he_particle_internal_column] + after[he_particle_kinetic_column];
    EXPECT_NEAR(particles + after[he_eroded_column], before[he_chemical_column], he_printed_sum);
    EXPECT_EQ(charge_balance_held(energy_), "");

    // The particles: N of them, each with 0.9 Q m / M_e of internal energy
    // and a kick of 0.1 Q m / M_e (the charge is at rest), so together
    // they hold Q N m / M = Q N / 1,800: N is a whole number, and the
    // packing fills the elements with some 97 % of their mass. (The split
    // between the two does not show in the files: the thermal column
    // holds the kicks' random motion too, and the particles' first
    // collisions turn internal energy into motion; the erosion's unit
    // test reads it from the slots.)
    ASSERT_FALSE(domain_.empty());
    const size_t first = charge_row_at(domain_, after[0]);
    ASSERT_LT(first, domain_.size());
    const double he = domain_[first][he_domain_flow_column] + domain_[first][he_domain_thermal_column];
    EXPECT_NEAR(he, particles, he_printed_sum) << "particle_domain.out and energy.out agree";
    const double count = he / (he_charge_energy * he_slot_share);
    // 0.1 J of printing is 0.02 in N.
    EXPECT_NEAR(count, std::round(count), 0.03) << "the particles' energies are not Q m / M_e each";
    EXPECT_GT(count * he_slot_share, 0.9);
    EXPECT_LE(count * he_slot_share, 1.0);
    // Nothing reaches the faces: no flux, no contact.
    for (const auto& row : domain_) {
      EXPECT_EQ(row[14], 0.0) << row[0];
      EXPECT_EQ(row[15], 0.0) << row[0];
    }
  }
}

TEST_F(HeChargeErosion, WithoutReservedSlotsTheChargeStaysInTheChemicalColumn) {
  run_deck(replaced_once(deck(), "1.0, 0, 0, 2000", "1.0, 0, 0, 0"));
  for (const auto& row : energy_) {
    EXPECT_NEAR(row[he_chemical_column], he_charge_energy, 1e-6 * he_charge_energy) << row[0];
    EXPECT_EQ(row[he_particle_internal_column], 0.0) << row[0];
    EXPECT_EQ(row[he_particle_kinetic_column], 0.0) << row[0];
  }
  for (const auto& row : domain_) EXPECT_EQ(row[he_domain_flow_column] + row[he_domain_thermal_column], 0.0) << row[0];
  EXPECT_EQ(charge_balance_held(energy_), "");
}

}  // namespace
