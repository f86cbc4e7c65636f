// The particle budget's counts from weighted masses, the random streams and
// the thermal velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "particles/particle_domain.h"
#include "particles/particle_random.h"

namespace {

int64_t sum_of(const std::vector<int32_t>& counts) { return std::accumulate(counts.begin(), counts.end(), int64_t{0}); }

TEST(ParticleBudget, CountsFollowTheWeightedMassesAndNeverExceedTheTotal) {
  const struct {
    std::vector<double> weights;
    int64_t total;
    std::vector<int32_t> expected;  // empty: only the sum is checked
    const char* why;
  } cases[] = {
      {{10.0, 1.0}, 11, {10, 1}, "equal air and soil volumes and densities: 10 to 1"},
      {{0.0, 3.0, 1.0}, 400, {0, 300, 100}, "a VOID row (weight 0) gets no particle"},
      {{0.0, 0.0}, 1000, {0, 0}, "all weights 0: no particle rather than 0/0"},
      {{1.0, 1.0, 1.0}, 2, {}, "rounding up three halves (0.67 each) is scaled back to the total"},
      {{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, 1 << 25, {}, "2^25: beyond single precision, still ends at most N"},
      {{1.0, 2.0, 3.0, 5.0, 7.0}, 16777217, {}, "2^24 + 1 does not round to its neighbour"},
  };
  for (const auto& c : cases) {
    const std::vector<int32_t> counts = counts_from_weights(c.weights, c.total);
    EXPECT_LE(sum_of(counts), c.total) << c.why;
    if (!c.expected.empty()) {
      EXPECT_EQ(counts, c.expected) << c.why;
    } else {
      EXPECT_GE(sum_of(counts), c.total - static_cast<int64_t>(c.weights.size()) - 1) << c.why;
    }
  }
}

TEST(ParticleBudget, HundredsOfRowsAreCounted) {
  // More sub-domains than the hundred rows of a fixed table.
  const std::vector<double> weights(250, 1.0);
  const std::vector<int32_t> counts = counts_from_weights(weights, 2500);
  ASSERT_EQ(counts.size(), 250u);
  for (int32_t c : counts) EXPECT_EQ(c, 10);
}

TEST(ParticleRandom, DrawsAreUniformAndKeyedBySeedPurposeAndIndex) {
  const int n = 200000;
  double sum = 0.0, sum2 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double u = uniform_draw(1, RandomPurpose::volume_sampling, static_cast<uint64_t>(i / 3), i % 3);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
    sum2 += u * u;
  }
  // Mean 1/2 and variance 1/12 within five standard errors.
  EXPECT_NEAR(sum / n, 0.5, 5.0 * std::sqrt(1.0 / 12.0 / n));
  EXPECT_NEAR(sum2 / n - (sum / n) * (sum / n), 1.0 / 12.0, 5.0 * std::sqrt(1.0 / 180.0 / n));
  // The same key gives the same value; another seed, purpose or index another.
  const float a = uniform_draw(7, RandomPurpose::thermal_velocity, 42, 1);
  EXPECT_EQ(a, uniform_draw(7, RandomPurpose::thermal_velocity, 42, 1));
  EXPECT_NE(a, uniform_draw(8, RandomPurpose::thermal_velocity, 42, 1));
  EXPECT_NE(a, uniform_draw(7, RandomPurpose::volume_sampling, 42, 1));
  EXPECT_NE(a, uniform_draw(7, RandomPurpose::thermal_velocity, 43, 1));
}

TEST(ParticleRandom, ThermalVelocitiesHaveTheGasTemperature) {
  // Air at 293 K in SI units: every component has mean square R T / M
  // (the table's mean square times 1.4494^2 is 0.99992) and mean 0.
  const double R = 8.3145, T = 293.0, M = 0.029, rms1 = std::sqrt(R * T / M);
  const int n = 100000;
  double mean[3] = {}, square = 0.0;
  for (int p = 1; p <= n; ++p) {
    double v[3];
    sample_thermal_velocity(R, T, M, 1, p, v);
    for (int a = 0; a < 3; ++a) {
      mean[a] += v[a] / n;
      square += v[a] * v[a] / n;
    }
  }
  const double rms = std::sqrt(square);
  EXPECT_NEAR(square / (3.0 * rms1 * rms1), 1.0, 4.0 * std::sqrt(2.0 / (3.0 * n)));
  for (double m : mean) EXPECT_LT(std::fabs(m), 4.0 / std::sqrt(n) * rms);
}

}  // namespace
