// Springback relaxation on a two-node model: start, sampling, the damping
// estimate from the internal energy, kinetic damping and the settling test.
#include "nodes/springback_relaxation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "output/part_output.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

class SpringbackRelaxation : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 2;
    put_r("ip_node_velo", {1, 2, 3, -4, 5, -6});
    put_r("ip_node_acc", {0, 0, 0, 0, 0, 0});
    put_r("ip_node_disp", {0.1, 0, 0, 0, 0.2, 0});
    put_r("ip_sback_coord", {0, 0, 0, 0, 0, 0});
    // tolerance, sample interval, C, time since sample, last kinetic, started
    std::vector<double> data(20, 0.0);
    data[0] = 1e-3;
    data[1] = 1.0;
    put_r("ip_sback_data", data);
    springback_state = SpringbackState{};
    springback_active = 1;
    step_clock.time = 0.0;
    end_time = 1.0;
    step_clock.previous_step = 0.25;
    internal_energy_total = 0.0;
    kinetic_energy_totals[0] = kinetic_energy_totals[1] = 0.0;
  }
  void TearDown() override {
    springback_active = 0;
    step_clock.time = end_time = 0.0;
    step_clock.previous_step = 1e-20;
    internal_energy_total = 0.0;
    kinetic_energy_totals[0] = kinetic_energy_totals[1] = 0.0;
    ModelTest::TearDown();
  }
  static double* data() { return ra + ip_sback_data; }
  static double velo(int i) { return ra[ip_node_velo + i]; }
};

TEST_F(SpringbackRelaxation, StrongestFrequencyAndDampingFactor) {
  // Cosines over the 50-sample window whose frequency is one of the trial
  // frequencies well inside the band (at the band's low end, where the
  // window holds less than a cycle, the estimate is biased by design).
  struct Case {
    int32_t true_j;  // 0: equal energies
    double offset, scale;
  } cases[] = {{22, 10.0, 1.0}, {34, -3.0, 0.01}, {46, 0.0, 100.0}, {0, 42.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.true_j);
    double e[50], spectrum[50];
    const double w = c.true_j * 0.3141592653589793 / 49.0;
    for (int i = 0; i < 50; ++i) e[i] = c.offset + c.scale * std::cos(i * w);
    const int32_t j = springback_strongest_frequency(e, 50, spectrum);
    EXPECT_EQ(j, c.true_j);
    for (int k = 1; k <= 50 && c.true_j > 0; ++k) {
      if (k != j) {
        EXPECT_LT(spectrum[k - 1], spectrum[j - 1]);
      }
    }
    EXPECT_DOUBLE_EQ(springback_damping_factor(j), std::exp(-M_PI * c.true_j / 10000.0));
  }
  EXPECT_EQ(springback_damping_factor(0), 1.0);
}

TEST_F(SpringbackRelaxation, NothingHappensBeforeTheEndTime) {
  step_clock.time = 0.999;
  springback_relaxation_step();
  EXPECT_EQ(velo(0), 1.0);
  EXPECT_EQ(data()[5], 0.0);
  EXPECT_EQ(springback_state.sample_count, 0);
  EXPECT_FALSE(springback_relaxation_running());
  springback_active = 0;
  step_clock.time = 2.0;
  springback_relaxation_step();
  EXPECT_EQ(velo(0), 1.0);
}

TEST_F(SpringbackRelaxation, FirstCallPastTheEndZeroesVelocitiesWithoutASample) {
  step_clock.time = 1.0;
  springback_relaxation_step();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(velo(i), 0.0);
  EXPECT_EQ(data()[5], 1.0);
  EXPECT_EQ(data()[3], 0.25) << "time since the last sample";
  EXPECT_EQ(ra[ip_sback_coord], 0.1) << "reference displacements";
  EXPECT_EQ(ra[ip_sback_coord + 4], 0.2);
  EXPECT_EQ(springback_state.sample_count, 0);
  // Four steps of 0.25 make the first sample.
  for (int k = 0; k < 3; ++k) springback_relaxation_step();
  EXPECT_EQ(springback_state.sample_count, 1);
  EXPECT_EQ(data()[3], 0.0);
}

TEST_F(SpringbackRelaxation, IntervalZeroSamplesEveryStepAndSettlesOnlyFromTheEleventh) {
  data()[1] = 0.0;
  step_clock.time = 1.0;
  springback_relaxation_step();
  EXPECT_EQ(springback_state.sample_count, 1);
  // The node moves away and stays: from then on the samples are equal.
  ra[ip_node_disp] = 0.6;
  for (int k = 2; k <= 10; ++k) {
    springback_relaxation_step();
    EXPECT_EQ(springback_state.sample_count, k);
    EXPECT_EQ(springback_active, 1) << "no settling test at sample " << k;
  }
  EXPECT_EQ(springback_state.movement_max, 0.5);
  springback_relaxation_step();
  EXPECT_EQ(springback_active, 0) << "eleventh sample: the last six agree";
}

TEST_F(SpringbackRelaxation, MovementStillChangingDoesNotSettle) {
  data()[1] = 0.0;
  step_clock.time = 1.0;
  for (int k = 1; k <= 30; ++k) {
    ra[ip_node_disp] = 0.1 + 0.01 * k;
    springback_relaxation_step();
  }
  EXPECT_EQ(springback_active, 1);
}

TEST_F(SpringbackRelaxation, KineticDampingScalesThroughTheAccelerations) {
  data()[1] = 0.0;
  step_clock.time = 1.0;
  // The first sample compares against the command's value 5 (0 here).
  kinetic_energy_totals[0] = 4.0;
  springback_relaxation_step();
  EXPECT_EQ(data()[4], 4.0);
  EXPECT_EQ(ra[ip_node_acc], 0.0);
  // A window of 50 energies oscillating at j = 34 sets C; the kinetic
  // energy falls at the 50th sample, so the velocities are damped.
  const double w = 34 * 0.3141592653589793 / 49.0;
  for (int n = 2; n <= 50; ++n) {
    internal_energy_total = 5.0 + std::cos((n - 1) * w);
    if (n == 2) {
      // Restore the first energy of the window to the same oscillation.
      springback_state.energy_history[0] = 6.0;
    }
    kinetic_energy_totals[0] = n < 50 ? 4.0 : 3.0;
    kinetic_energy_totals[1] = n < 50 ? 4.0 : 2.0;
    for (int i = 0; i < 6; ++i) ra[ip_node_velo + i] = i + 1.0;
    springback_relaxation_step();
  }
  const double c = std::exp(-M_PI * 34 / 10000.0);
  EXPECT_DOUBLE_EQ(data()[2], c);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(ra[ip_node_acc + i], (i + 1.0) * (c - 1.0) / 0.25);
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[0], 3.0 * c * c);
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[1], 2.0 * c * c);
  EXPECT_DOUBLE_EQ(data()[4], 3.0 * c * c);
  EXPECT_EQ(springback_state.energy_count, 0);
}

}  // namespace
