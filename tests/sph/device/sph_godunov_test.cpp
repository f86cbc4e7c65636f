// The Godunov SPH scheme: the limited reconstruction of a pair's midpoint
// states, the acoustic Riemann solver against its closed form, and the
// pair sums through the module (a uniform flow has no rates, the pair
// forces cancel, the step runs the gradient before the Riemann sums).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sph/device/sph_godunov.h"
#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

TEST(SphGodunovReconstruction, LimitedSlopesAtTheMidpoint) {
  struct Case {
    float a, b, delta;       // gradient increments at i and j, jump
    float left, right;       // expected increments
    const char* why;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, "a linear field: both states at the midpoint value"},
      {-0.25f, -0.25f, -0.5f, -0.25f, -0.25f, "a falling linear field"},
      {0.4f, -0.3f, 1.0f, 0.0f, 0.0f, "opposite slopes: the first-order scheme"},
      {-0.4f, 0.3f, -1.0f, 0.0f, 0.0f, "opposite slopes, falling jump"},
      {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, "no gradients"},
      {3.0f, 2.0f, 1.0f, 0.5f, 0.0f, "an overshooting slope: half the jump on the larger side"},
      {2.0f, 3.0f, 1.0f, 0.0f, 0.5f, "an overshooting slope, the larger side j"},
      {-3.0f, -2.0f, -1.0f, -0.5f, 0.0f, "a falling overshoot: half the jump on the steeper side i"},
      {-2.0f, -3.0f, -1.0f, 0.0f, -0.5f, "a falling overshoot, the steeper side j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SphReconstruction r = sph_reconstruct(c.a, c.b, c.delta);
    EXPECT_FLOAT_EQ(r.left, c.left);
    EXPECT_FLOAT_EQ(r.right, c.right);
    // The same pair seen from j: its increments are b and a with the signs
    // of its own direction, the jump reversed. Both must give particle i
    // and particle j the same states.
    const SphReconstruction m = sph_reconstruct(-c.b, -c.a, -c.delta);
    EXPECT_EQ(m.left, -r.right) << "j's state seen from j";
    EXPECT_EQ(m.right, -r.left) << "i's state seen from j";
  }
}

TEST(SphGodunovRiemann, AcousticSolutionOfAPair) {
  const float c = 1500.0f, rho0 = 1000.0f;
  struct Case {
    float rho_l, u_l, rho_r, u_r;
    double rho, u;  // expected sample
    const char* why;
  };
  // Equal states: the state itself. Symmetric compression at U: u* = 0,
  // the left star density rho_L c / (c - U) (S_L = U - c). Symmetric
  // expansion likewise with rho_L c / (c + U).
  const double U = 3.0;
  const Case cases[] = {
      {1010.0f, 0.0f, 1010.0f, 0.0f, 1010.0, 0.0, "equal states at rest"},
      {1010.0f, 2.0f, 1010.0f, 2.0f, 1010.0, 2.0, "equal states in a flow along the normal"},
      {1000.0f, float(U), 1000.0f, -float(U), 1000.0 * c / (c - U), 0.0, "symmetric compression"},
      {1000.0f, -float(U), 1000.0f, float(U), 1000.0 * c / (c + U), 0.0, "symmetric expansion"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const float w = 0.5f * (k.u_l + k.u_r);
    const SphRiemannSample s = sph_riemann_sample({k.rho_l, k.u_l, c, rho0}, {k.rho_r, k.u_r, c, rho0}, w);
    EXPECT_NEAR(s.rho, k.rho, 1e-6 * k.rho);
    EXPECT_NEAR(s.u, k.u, 1e-4);
  }
  // The interface pressure of the compression is p + rho c U to first order.
  const SphRiemannSample s = sph_riemann_sample({1000.0f, 1.0f, c, rho0}, {1000.0f, -1.0f, c, rho0}, 0.0f);
  EXPECT_NEAR(c * c * (s.rho - rho0), 1000.0 * c * 1.0, 1e-2 * 1000.0 * c);
}

class SphGodunovSums : public SphDevice {};

TEST_F(SphGodunovSums, UniformFlowHasNoRatesAndNoInteriorForce) {
  // A 7 x 7 x 7 lattice moving as one at density 1005: the interior
  // particle sees equal states all round.
  const float dx = 0.1f, h = 0.13f;
  Particles p(water_set(h));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j)
      for (int k = 0; k < 7; ++k) p.add(dx * i, dx * j, dx * k, h, 1.5f, -0.5f, 0.25f, 1.0f, 1005.0f);
  SphFluid& m = make(p.create(2 * h, -1, 3));
  std::vector<float> c(p.density.size(), 1500.0f);
  to_device(m.arrays().sound_speed, c);
  first_grid(m, p);
  launch_sph_gradient(m.arrays(), m.grid_params(), 3);
  launch_sph_momentum_godunov(m.arrays(), m.grid_params(), 1e-5f, 3);
  const auto force = from_device(m.arrays().force, p.density.size());
  const auto rate = from_device(m.arrays().density_rate, p.density.size());
  const auto e_rate = from_device(m.arrays().energy_rate, p.density.size());
  const auto xsph = from_device(m.arrays().xsph_sum, p.density.size());
  const auto dissipation = from_device(m.arrays().reduce_buffer, p.density.size());
  const size_t centre = (3 * 7 + 3) * 7 + 3;
  // The scale of one pair's force: 2 m^2 p |grad W| / rho^2 with p = c^2 5.
  const double scale = 2.0 * 1500.0 * 1500.0 * 5.0 / (1005.0 * 1005.0) * 2.08890867 / std::pow(h, 4) * dx;
  EXPECT_NEAR(force[centre].x, 0.0, 1e-4 * scale);
  EXPECT_NEAR(force[centre].y, 0.0, 1e-4 * scale);
  EXPECT_NEAR(force[centre].z, 0.0, 1e-4 * scale);
  for (size_t k = 0; k < p.density.size(); ++k) {
    // Rounding of v* - v: far below the rho |v| / h = 1.2e4 and the
    // (p / rho) |v| / h = 1.4e5 of a flow that compresses.
    EXPECT_NEAR(rate[k], 0.0, 0.01) << k;
    EXPECT_NEAR(e_rate[k], 0.0, 0.05) << k;
    EXPECT_EQ(xsph[k].x, 0.0f);
    EXPECT_EQ(dissipation[k], 0.0f);
  }
  EXPECT_GT(std::fabs(force[0].x), 10.0 * 1e-4 * scale) << "a corner is pushed out";
}

TEST_F(SphGodunovSums, PairForcesCancelInARandomCloud) {
  // Random positions and masses: each particle of a pair solves the pair's
  // Riemann problem from its own side, and the two must find the same
  // interface pressure, so that the pair forces are equal and opposite. In
  // a disordered flow the limiter often gives half a jump to one side.
  struct Case {
    bool disordered;  // random velocities and densities, else one state
    const char* why;
  };
  const Case cases[] = {
      {false, "one pressurised state moving as one"},
      {true, "random velocities and densities: overshooting slopes"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Particles p(water_set(0.1f));
    const int n = 300;
    for (int k = 0; k < n; ++k) {
      const float x = unit(random), y = unit(random), z = unit(random), h = 0.08f + 0.04f * unit(random);
      const float m = 0.5f + unit(random);
      if (cs.disordered)
        p.add(x, y, z, h, unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f, m,
              995.0f + 10.0f * unit(random), k % 41 == 7 ? 1 : 0);
      else
        p.add(x, y, z, h, 0.3f, 0.2f, -0.1f, m, 1004.0f, k % 41 == 7 ? 1 : 0);
    }
    SphFluid& m = make(p.create(0.2f, -1, 3));
    std::vector<float> c(n, 1500.0f);
    to_device(m.arrays().sound_speed, c);
    first_grid(m, p);
    launch_sph_gradient(m.arrays(), m.grid_params(), 3);
    launch_sph_momentum_godunov(m.arrays(), m.grid_params(), 1e-5f, 3);
    const auto force = from_device(m.arrays().force, n);
    double sum[3] = {}, magnitude = 0.0;
    int interacting = 0;
    for (int k = 0; k < n; ++k) {
      if (p.fail[k] != 0) {
        EXPECT_EQ(force[k].x, 0.0f) << "a removed particle gets nothing";
        continue;
      }
      sum[0] += force[k].x;
      sum[1] += force[k].y;
      sum[2] += force[k].z;
      magnitude += std::fabs(force[k].x) + std::fabs(force[k].y) + std::fabs(force[k].z);
      if (force[k].x != 0.0f) ++interacting;
    }
    EXPECT_GT(interacting, n / 2);
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-5 * magnitude) << "equal and opposite pair forces";
    module_.reset();
  }
}

TEST_F(SphGodunovSums, TheStepRunsTheGradientBeforeTheRiemannSums) {
  Particles p(water_set(0.1f));
  for (int k = 0; k < 3; ++k) p.add(0.1f * k, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f, -1, 3));
  std::vector<SphLaunchRecord> launches;
  sph_launch_journal = &launches;
  Step step(p, 1e-6f, 1e-20f);
  m.run_step(step.param);
  sph_launch_journal = nullptr;
  std::vector<std::string> labels;
  for (const auto& l : launches) labels.push_back(l.label);
  const std::vector<std::string> chain = {"kernel_sph_split_pos",   "kernel_sph_integration",
                                          "kernel_sph_calculate_hash", "kernel_sph_reorder_data_and_find_cell_start",
                                          "kernel_sph_gradient",     "kernel_sph_momentum_godunov",
                                          "kernel_sph_integration",  "kernel_sph_emitter"};
  EXPECT_EQ(labels, chain);
  ASSERT_EQ(launches.size(), chain.size());
  EXPECT_EQ(launches[4].block, 128u);
  EXPECT_EQ(launches[5].block, 128u);
  EXPECT_NE(read_file(folder_ / "sph.info").find("  Godunov SPH formulation\n"), std::string::npos);
}

}  // namespace
}  // namespace sph_device_tests
