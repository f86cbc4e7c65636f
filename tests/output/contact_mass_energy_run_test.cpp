// Contact under a minimum time step adds mass to the nodes it pushes; the
// kinetic energy of that mass has its own energy.out column ("Kinetic -
// non-physical due to artificial contact mass") and enters the balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace contact_mass_energy_run_test {

using namespace kestova_run;

class ContactMassEnergy : public PassiveKestovaRun {};

TEST_F(ContactMassEnergy, ColumnHoldsTheContactMassKineticEnergyWhileTheCubesTouch) {
  copy_deck("two_blocks_meet_min_step.k", "contact");
  const auto files = expect_same_histories_on_thread_counts("two_blocks_meet_min_step.k", {"energy.out"}, 50);
  // energy.out: time, then the columns; 7 the physical kinetic energy of
  // the deformable bodies, 9 the contact mass's, the last the balance.
  const std::vector<std::vector<double>> rows = number_rows(files.at("energy.out"));
  const double initial_kinetic = rows.front()[7];
  ASSERT_NEAR(initial_kinetic, 0.5 * 7850.0 * 400.0, 1.0) << "the upper cube at 20 m/s";
  double largest = 0.0;
  for (const std::vector<double>& row : rows) {
    SCOPED_TRACE(row[0]);
    // The cubes meet after 5 ms; before, no contact, no contact mass.
    if (row[0] < 4.9e-3) {
      EXPECT_EQ(row[9], 0.0);
    }
    EXPECT_GE(row[9], 0.0);
    // Artificial mass on a few nodes for a step: a small share.
    EXPECT_LT(row[9], 0.01 * initial_kinetic);
    largest = std::max(largest, row[9]);
  }
  EXPECT_GT(largest, 1e-4 * initial_kinetic) << "the contact added mass while the cubes touched";
}

}  // namespace contact_mass_energy_run_test
