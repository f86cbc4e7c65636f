// ALE-SPH through the module: the density follows its continuity equation
// step by step, the step bound ignores removed particles and unusable
// estimates, the chain sorts again before its second rates, and the rate
// kernel writes accelerations with a density diffusion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

class SphAleChain : public SphDevice {};

// A soft fluid: c0 = sqrt(1e5 / 1000) = 10.
std::vector<float> soft_set(float h, float alpha = 0.0f, float beta = 0.0f) {
  std::vector<float> set = water_set(h, alpha, beta);
  set[sph_prop_bulk_modulus] = 1.0e5f;
  return set;
}

TEST_F(SphAleChain, CompressedLatticeFollowsItsDensityRate) {
  // A 9 x 9 x 9 lattice compressed uniformly at 1/s (v = -x about its
  // centre): every step the density takes exactly its corrector's rate,
  // rho = rho_start + (dt + dt_prev)/2 rho_rate, and the centre particle
  // compresses at 3 rho (the continuity equation of the field).
  const float dx = 0.1f, h = 0.13f, m = 1000.0f * dx * dx * dx;
  Particles p(soft_set(h));
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j)
      for (int k = 0; k < 9; ++k)
        p.add(dx * i, dx * j, dx * k, h, -(dx * i - 0.4f), -(dx * j - 0.4f), -(dx * k - 0.4f), m, 1000.0f);
  SphFluid& mod = make(p.create(2 * h, -1, 10));
  const size_t centre = (4 * 9 + 4) * 9 + 4;
  const float dt = 1e-4f;
  float dt_prev = dt;
  double expected = 1000.0;
  for (int s = 0; s < 10; ++s) {
    SCOPED_TRACE(s);
    const std::vector<float> start = p.density;
    Step step(p, dt, dt_prev, s * dt);
    mod.run_step(step.param);
    const auto rate = from_device(mod.arrays().density_rate, p.density.size());
    for (size_t k : {centre, size_t{0}, p.density.size() / 3}) {
      const double taken = double(p.density[k]) - start[k];
      const double by_rate = 0.5 * (dt + dt_prev) * rate[k];
      EXPECT_NEAR(taken, by_rate, 1e-5 * start[k]) << k;
    }
    EXPECT_NEAR(rate[centre], 3.0 * p.density[centre], 0.02 * 3.0 * p.density[centre]);
    expected += 0.5 * (dt + dt_prev) * rate[centre];
    dt_prev = dt;
  }
  EXPECT_NEAR(p.density[centre], expected, 1e-5 * 1000.0);
  EXPECT_GT(p.density[centre], 1002.5f) << "compressed by about 3 rho t";
  for (size_t k = 0; k < p.density.size(); ++k) EXPECT_EQ(p.velo[4 * k + 3], m) << "mass kept";
}

TEST_F(SphAleChain, RemovedParticlesAndUnusableEstimatesSetNoBound) {
  struct Case {
    float approach;  // speed of each of two particles towards the other
    bool removed_third;
    float dt_sph;
    const char* why;
  };
  const float h = 0.1f, c0 = 10.0f;
  const Case cases[] = {
      {0.0f, true, 0.3f * h / c0, "at rest beside a removed particle: the active ones bound the step"},
      {400.0f, false, 1e15f, "so fast a compression that the denominator turns negative: no bound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles p(soft_set(h));
    p.add(1.0f, 1.0f, 1.0f, h, c.approach, 0, 0, 1.0f);
    p.add(1.1f, 1.0f, 1.0f, h, -c.approach, 0, 0, 1.0f);
    p.add(3.0f, 1.0f, 1.0f, h, 0, 0, 0, 1.0f, 1000.0f, c.removed_third ? 1 : 0);
    SphFluid& m = make(p.create(2 * h, -1, 10));
    Step step(p, 1e-7f, 1e-7f);
    m.run_step(step.param);
    if (c.removed_third) {
      EXPECT_FLOAT_EQ(step.dt_sph, c.dt_sph);
    } else {
      const auto estimates = from_device(m.arrays().reduce_buffer, 3);
      EXPECT_EQ(estimates[0], 1e15f);
      EXPECT_EQ(estimates[1], 1e15f);
      EXPECT_FLOAT_EQ(step.dt_sph, 0.3f * h / c0) << "the third, at rest, bounds it";
    }
    EXPECT_GT(step.dt_sph, 1e-10f);
    module_.reset();
  }
}

TEST_F(SphAleChain, StepSortsAgainBeforeItsSecondRates) {
  Particles p(soft_set(0.1f));
  for (int k = 0; k < 3; ++k) p.add(0.1f * k, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f, -1, 10, 2));
  std::vector<SphLaunchRecord> launches;
  sph_launch_journal = &launches;
  Step step(p, 1e-6f, 1e-6f);
  m.run_step(step.param);
  sph_launch_journal = nullptr;
  std::vector<std::string> labels;
  for (const auto& l : launches) labels.push_back(l.label);
  const std::vector<std::string> sort = {"kernel_sph_calculate_hash", "kernel_sph_reorder_data_and_find_cell_start"};
  std::vector<std::string> chain = {"kernel_sph_split_pos"};
  for (int half = 0; half < 2; ++half) {
    chain.insert(chain.end(), sort.begin(), sort.end());
    chain.insert(chain.end(), {"kernel_sph_riemann", "kernel_sph_integration", "kernel_sph_ghost_symmetry"});
  }
  EXPECT_EQ(labels, chain) << "no emitter";
  const auto estimates = from_device(m.arrays().reduce_buffer, 3);
  EXPECT_EQ(step.dt_sph, *std::min_element(estimates.begin(), estimates.end())) << "the second half's bound";
  EXPECT_NE(read_file(folder_ / "sph.info").find("  ALE-SPH formulation\n"), std::string::npos);
}

TEST_F(SphAleChain, RatesAreAccelerationsWithDensityDiffusion) {
  // Two particles at rest, densities 1010 and 1000, pressure 0: no
  // acceleration, and only the diffusion moves the densities towards each
  // other: rho_rate_i = 0.02 h c (rho_i - rho_j)(x_ij . g) / eps.
  const float h = 0.1f, r = 0.12f, m = 2.0f;
  Particles p(soft_set(h));
  p.add(1.0f, 1.0f, 1.0f, h, 0, 0, 0, m, 1010.0f);
  p.add(1.0f + r, 1.0f, 1.0f, h, 0, 0, 0, m, 1000.0f);
  SphFluid& mod = make(p.create(2 * h, -1, 10));
  const std::vector<float> c = {10.0f, 10.0f};
  to_device(mod.arrays().sound_speed, c);
  first_grid(mod, p);
  launch_sph_riemann(mod.arrays(), mod.grid_params(), 1e-5f, 3);
  const auto force = from_device(mod.arrays().force, 2);
  const double q = double(r) / h, sigma = 1.5 / M_PI / (h * h * h);
  const double dw = -sigma * (2 - q) * (2 - q) / (2 * h);  // dW/dr
  const double eps = double(r) * r + 0.01 * h * h;
  // x_ij . g = V_j dW/dr r for either particle.
  const double rate_0 = 0.02 * h * 10.0 * 10.0 * (m / 1000.0) * dw * r / eps;
  const double rate_1 = 0.02 * h * 10.0 * -10.0 * (m / 1010.0) * dw * r / eps;
  EXPECT_NEAR(force[0].w, rate_0, 1e-5 * std::fabs(rate_0));
  EXPECT_NEAR(force[1].w, rate_1, 1e-5 * std::fabs(rate_1));
  EXPECT_LT(force[0].w, 0.0f);
  EXPECT_EQ(force[0].x, 0.0f);
  EXPECT_EQ(force[1].x, 0.0f);
}

}  // namespace
}  // namespace sph_device_tests
