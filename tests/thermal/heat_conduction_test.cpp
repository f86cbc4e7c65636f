// Heat conduction between two cubes: what one update moves, and that the
// damped exchange moves the same as the explicit one while the pair does
// not overshoot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "thermal/heat_conduction.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_fixture.h"
#include "thermal/thermal_state.h"

namespace {

using thermal_test::keep;

// Two cubes of edge 0.1 in parts 1 and 2: rho 1000, c 500, k 50.
std::string pair_deck() {
  return thermal_test::cube_row(2, 0.1, true) +
         "*PART\n\"hot\"\n1, 1\n*PART\n\"cold\"\n2, 1\n"
         "*MAT_ELASTIC\n1, 1000.0, 1.0e9, 0.3, 0, 4\n"
         "*PROP_THERMAL\n4, 0.0, 500.0, 50.0, 0.0, 0.0, 0.0, 1\n*END\n";
}

double element_mean(int32_t e) {
  double t = 0.0;
  for (int32_t p = 1; p <= 8; ++p) t += ip_temperature(e, 2, p, element_temperature_position(e, 2)) / 8.0;
  return t;
}

void set_element(int32_t e, double t) {
  for (int32_t p = 1; p <= 8; ++p) set_ip_temperature(e, 2, p, element_temperature_position(e, 2), t);
}

class HeatConduction : public thermal_test::ThermalSetupTest {};

TEST_F(HeatConduction, APairConservesHeatAndMovesItBetweenThePartEnergies) {
  const auto v = after_setup(pair_deck(), [] {
    keep("elements", heat_flux_element_count);
    keep("faces", heat_flux_face_count);
    set_element(1, 100.0);
    set_element(2, 0.0);
    compute_part_thermal_energy();
    const double e1 = part_field(1, part_slot_thermal_energy),
                 e2 = part_field(2, part_slot_thermal_energy);
    step_clock.step = 1e-3;
    thermal_time_step = 1e20;
    thermal_step_time = 1.0;
    conduct_heat();
    keep("t1", element_mean(1));
    keep("t2", element_mean(2));
    keep("moved1", part_field(1, part_slot_thermal_energy) - e1);
    keep("moved2", part_field(2, part_slot_thermal_energy) - e2);
    compute_part_thermal_energy();
    keep("e1", part_field(1, part_slot_thermal_energy) - e1);
    keep("e2", part_field(2, part_slot_thermal_energy) - e2);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("elements"), 2);
  EXPECT_EQ(v.at("faces"), 1);
  // Capacity of each cube: 1000 * 500 * 1e-3 = 500.
  const double c = 500.0;
  EXPECT_LT(v.at("t1"), 100.0);
  EXPECT_GT(v.at("t2"), 0.0);
  EXPECT_NEAR(c * (v.at("t1") + v.at("t2")), c * 100.0, 1e-9) << "sum of C T kept";
  // The face: area 0.01, k 50; the gradient fitted to the one shared face
  // at +0.05 (jump 50 - 100) is -1000 per m, the drop between the centres
  // over their distance; over 1 s Q = 0.01 * 50 * 1000 = 500. (The outer
  // faces do not enter the fit: taken as level with the element they
  // halved the gradient.)
  EXPECT_NEAR(c * (100.0 - v.at("t1")), 500.0, 1e-6);
  EXPECT_NEAR(v.at("moved1"), -500.0, 1e-6);
  EXPECT_NEAR(v.at("moved2"), 500.0, 1e-6);
  EXPECT_NEAR(v.at("e1"), v.at("moved1"), 1e-6) << "the booked heat is the stored heat";
  EXPECT_NEAR(v.at("e2"), v.at("moved2"), 1e-6);
}

// The damped exchange reduces a pair's heat only where the trial changes
// close the temperature gap at a rate r above 1 per unit time.
TEST_F(HeatConduction, DampedEqualsExplicitWhileTheRateStaysAtMostOne) {
  const auto v = after_setup(pair_deck(), [] {
    set_element(1, 100.0);
    set_element(2, 0.0);
    step_clock.step = 1e-3;
    thermal_time_step = 1e20;
    const auto exchange = [](double dt, bool damped, double k) {
      thermal_step_time = dt;
      for (int32_t r = 1; r <= 2; ++r) {
        ra[ip_hflux_relement + 10 * (r - 1) + 2] = r == 1 ? 100.0 : 0.0;
        ra[ip_hflux_relement + 10 * (r - 1) + 3] = r == 1 ? 100.0 : 0.0;
      }
      ra[ip_hflux_rface] = k;
      ra[ip_hflux_rface + 1] = 50.0;
      damped ? exchange_face_heat_damped() : exchange_face_heat();
      return 100.0 - ra[ip_hflux_relement + 3];
    };
    keep("explicit_1", exchange(1.0, false, 50.0));
    keep("damped_1", exchange(1.0, true, 50.0));
    keep("explicit_1000", exchange(1000.0, false, 50.0));
    keep("damped_1000", exchange(1000.0, true, 50.0));
    keep("explicit_stiff", exchange(1.0, false, 5.0e4));
    keep("damped_stiff", exchange(1.0, true, 5.0e4));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  // Q = 500 per second (see above) on capacities of 500: the trial changes
  // -1 and +1 per second close the gap of 100 at r = 0.02 <= 1 over any
  // time: the damped exchange moves the same heat.
  EXPECT_NEAR(v.at("explicit_1"), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(v.at("damped_1"), v.at("explicit_1"));
  EXPECT_NEAR(v.at("explicit_1000"), 1000.0, 1e-9);
  EXPECT_DOUBLE_EQ(v.at("damped_1000"), v.at("explicit_1000"));
  // A thousand times the conductance: r = 20, the heat is scaled by
  // (1 - exp(-20)) / 20.
  EXPECT_NEAR(v.at("explicit_stiff"), 1000.0, 1e-9);
  EXPECT_NEAR(v.at("damped_stiff"), 1000.0 * (1.0 - std::exp(-20.0)) / 20.0, 1e-9);
}

TEST(HarmonicConductivity, ZeroOnBothSidesGivesZero) {
  EXPECT_EQ(harmonic_conductivity(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(harmonic_conductivity(2.0, 6.0), 3.0);
  EXPECT_EQ(harmonic_conductivity(4.0, 0.0), 0.0);
}

}  // namespace
