// The surface-tension and multifluid momentum sums through the module: the
// cohesion pull of a pair beyond the spline's support, the classic sums
// they reduce to without their extra term, the neighbours they ignore, and
// the interface repulsion between two fluids.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

class SphMomentumVariants : public SphDevice {};

// The cubic spline at smoothing length 2 h, in double.
double cohesion_kernel(double r, double h) {
  const double q = r / (2 * h), sigma = 1.5 / M_PI / std::pow(2 * h, 3);
  return q <= 1 ? sigma * (2.0 / 3 - q * q + q * q * q / 2) : sigma * std::pow(2 - q, 3) / 6;
}

TEST_F(SphMomentumVariants, SurfaceTensionPullsAPairBeyondTheSupport) {
  struct Case {
    float distance;  // in mean smoothing lengths
    bool pulls;
    const char* why;
  };
  const Case cases[] = {
      {2.5f, true, "inside the cohesion reach only"},
      {3.9f, true, "near the end of the reach"},
      {4.01f, false, "just past 4 h: no pair"},
  };
  const float h = 0.1f, s = 50.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> set = water_set(h, 1.0f, 1.0f);
    set[sph_prop_viscosity] = s;
    Particles p(set);
    p.add(1.0f, 1.0f, 1.0f, h, 0.3f, 0, 0, 2.0f);
    p.add(1.0f + c.distance * h, 1.0f, 1.0f, h, -0.3f, 0, 0, 3.0f);
    SphFluid& m = make(p.create(4 * h, -1, 5));
    std::vector<float> pres = {1e5f, 2e5f};
    to_device(m.arrays().pressure, pres);
    first_grid(m, p);
    launch_sph_momentumST(m.arrays(), m.grid_params(), 1e-5f, 3);
    const auto force = from_device(m.arrays().force, 2);
    const auto rate = from_device(m.arrays().density_rate, 2);
    const auto e_rate = from_device(m.arrays().energy_rate, 2);
    const auto xsph = from_device(m.arrays().xsph_sum, 2);
    const double r = double(p.coord[4]) - p.coord[0];  // as the floats hold it
    const double pull = c.pulls ? s * cohesion_kernel(r, h) * r : 0.0;
    // Each is pulled towards the other with s W2 r times the pair's reduced
    // mass 2 m_i m_j / (m_i + m_j) = 2.4: equal and opposite forces.
    EXPECT_NEAR(force[0].x, 2.4 * pull, 1e-5 * pull);
    EXPECT_NEAR(force[1].x, -2.4 * pull, 1e-5 * pull);
    EXPECT_NEAR(double(force[0].x) + force[1].x, 0.0, 1e-6 * pull) << "momentum kept";
    if (c.pulls) {
      EXPECT_GT(force[0].x, 0.0f);
    }
    // The pair approaches at 0.6: the cohesion's power on the motion,
    // F_0 v_0 + F_1 v_1, is drawn from the two internal energies.
    const double power = double(force[0].x) * 0.3 + double(force[1].x) * -0.3;
    EXPECT_NEAR(2.0 * e_rate[0] + 3.0 * e_rate[1], -power, 1e-5 * std::fabs(power) + 1e-12);
    if (c.pulls) {
      EXPECT_LT(e_rate[0], 0.0f);
      EXPECT_NEAR(e_rate[0] * 2.0 / 3.0, e_rate[1], 1e-5 * std::fabs(e_rate[1])) << "shared by the masses";
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(force[k].y, 0.0f);
      EXPECT_EQ(force[k].w, 0.0f) << "no density rate";
      EXPECT_EQ(rate[k], 0.0f);
      EXPECT_EQ(xsph[k].x, 0.0f);
    }
    module_.reset();
  }
}

// A random cloud, its pressures and sound speeds on the device, then the
// classic sums (viscosity 0) and the variant's on the same grid.
struct CloudSums {
  std::vector<SphVec4> force[2], xsph[2];
  std::vector<float> rate[2], e_rate[2], dissipation[2];
};

TEST_F(SphMomentumVariants, WithoutTheirExtraTermBothGiveTheClassicSums) {
  struct Case {
    int32_t formulation;
    bool held_particles;  // classic and multifluid use held neighbours
    const char* why;
  };
  const Case cases[] = {
      {5, false, "surface tension with s = 0 and active particles only"},
      {2, true, "multifluid with one fluid, held and removed particles among them"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Particles p(water_set(0.1f, 0.5f, 0.8f));
    const int n = 300;
    for (int k = 0; k < n; ++k) {
      const int32_t state = !cs.held_particles ? 0 : (k % 37 == 5 ? 1 : (k % 29 == 3 ? 2 : 0));
      p.add(unit(random), unit(random), unit(random), 0.08f + 0.04f * unit(random), unit(random) - 0.5f,
            unit(random) - 0.5f, unit(random) - 0.5f, 0.5f + unit(random), 990.0f + 20.0f * unit(random), state,
            1, k % 31 == 4 ? 1 : 0);
    }
    std::vector<float> pres(n), c(n);
    for (int k = 0; k < n; ++k) {
      pres[k] = 1.0e5f * (unit(random) - 0.3f);
      c[k] = 1400.0f + 200.0f * unit(random);
    }
    // Cells of twice the largest support, as the surface-tension set-up
    // makes them.
    SphFluid& m = make(p.create(0.48f, -1, cs.formulation));
    const SphKernelArrays& a = m.arrays();
    to_device(a.pressure, pres);
    to_device(a.sound_speed, c);
    first_grid(m, p);
    CloudSums sums;
    for (int pass = 0; pass < 2; ++pass) {
      for (void* array : {static_cast<void*>(a.force), static_cast<void*>(a.xsph_sum)})
        ASSERT_EQ(cudaMemset(array, 0, 16 * n), cudaSuccess);
      for (float* array : {a.density_rate, a.energy_rate}) ASSERT_EQ(cudaMemset(array, 0, 4 * n), cudaSuccess);
      if (pass == 0)
        launch_sph_momentum(a, 1e-5f, 3);
      else if (cs.formulation == 5)
        launch_sph_momentumST(a, m.grid_params(), 1e-5f, 3);
      else
        launch_sph_momentum_multifluid(a, m.grid_params(), 1e-5f, 3);
      sums.force[pass] = from_device(a.force, n);
      sums.xsph[pass] = from_device(a.xsph_sum, n);
      sums.rate[pass] = from_device(a.density_rate, n);
      sums.e_rate[pass] = from_device(a.energy_rate, n);
      sums.dissipation[pass] = from_device(a.reduce_buffer, n);
    }
    int interacting = 0;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      if (sums.rate[0][i] != 0.0f) ++interacting;
      EXPECT_EQ(sums.force[1][i].x, sums.force[0][i].x);
      EXPECT_EQ(sums.force[1][i].y, sums.force[0][i].y);
      EXPECT_EQ(sums.force[1][i].z, sums.force[0][i].z);
      EXPECT_EQ(sums.force[1][i].w, sums.force[0][i].w);
      EXPECT_EQ(sums.rate[1][i], sums.rate[0][i]);
      EXPECT_EQ(sums.e_rate[1][i], sums.e_rate[0][i]);
      EXPECT_EQ(sums.dissipation[1][i], sums.dissipation[0][i]);
      EXPECT_EQ(sums.xsph[1][i].x, sums.xsph[0][i].x);
      EXPECT_EQ(sums.xsph[1][i].z, sums.xsph[0][i].z);
    }
    EXPECT_GT(interacting, n / 2);
    module_.reset();
  }
}

TEST_F(SphMomentumVariants, SurfaceTensionIgnoresNeighboursNotActive) {
  // A held neighbour 1.5 h away: the classic sums use it, the surface-
  // tension sums see nothing at all.
  for (int32_t formulation : {1, 5}) {
    SCOPED_TRACE(formulation);
    std::vector<float> set = water_set(0.1f, 1.0f);
    set[sph_prop_viscosity] = formulation == 5 ? 50.0f : 0.0f;
    Particles p(set);
    p.add(1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 0, 0);
    p.add(1.15f, 1.0f, 1.0f, 0.1f, -1.0f, 0, 0, 1.0f, 1000.0f, 2);
    SphFluid& m = make(p.create(0.4f, -1, formulation));
    first_grid(m, p);
    if (formulation == 5)
      launch_sph_momentumST(m.arrays(), m.grid_params(), 1e-5f, 3);
    else
      launch_sph_momentum(m.arrays(), 1e-5f, 3);
    const auto force = from_device(m.arrays().force, 2);
    const auto rate = from_device(m.arrays().density_rate, 2);
    EXPECT_EQ(rate[0] != 0.0f, formulation == 1);
    EXPECT_EQ(force[0].x != 0.0f, formulation == 1);
    module_.reset();
  }
}

TEST_F(SphMomentumVariants, MultifluidRepelsAcrossTheInterface) {
  // Two particles of fluids 1000 and 800 at the same pressure, at rest
  // (no artificial viscosity): the interface adds
  // R = 0.16 |p| |rho0_i - rho0_j| / (rho_i rho_j (rho0_i + rho0_j)) to the
  // pressure term 2 p / (rho_i rho_j); with p = 0 nothing acts.
  struct Case {
    float p;
    float rho0_j;
    const char* why;
  };
  const Case cases[] = {
      {2.0e4f, 800.0f, "two fluids at 2e4"},
      {-3.0e4f, 800.0f, "two fluids in tension: still repulsive"},
      {0.0f, 800.0f, "two fluids at p = 0"},
      {2.0e4f, 1000.0f, "one fluid: the pressure term only"},
  };
  const float h = 0.1f, r = 0.12f, m_i = 2.0f, m_j = 1.5f, rho_i = 1010.0f, rho_j = 790.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> sets = water_set(h);
    std::vector<float> second = water_set(h);
    second[sph_prop_rho0] = c.rho0_j;
    sets.insert(sets.end(), second.begin(), second.end());
    Particles p(sets);
    p.sets = 2;
    p.add(1.0f, 1.0f, 1.0f, h, 0, 0, 0, m_i, rho_i, 0, 1);
    p.add(1.0f + r, 1.0f, 1.0f, h, 0, 0, 0, m_j, rho_j, 0, 2);
    SphFluid& m = make(p.create(2 * h, -1, 2));
    to_device(m.arrays().pressure, std::vector<float>{c.p, c.p});
    first_grid(m, p);
    launch_sph_momentum_multifluid(m.arrays(), m.grid_params(), 1e-5f, 3);
    const auto force = from_device(m.arrays().force, 2);
    const double rho0_i = 1000.0, d_rho0 = std::fabs(rho0_i - c.rho0_j);
    const double interface = 0.16 * std::fabs(c.p) * d_rho0 / (double(rho_i) * rho_j * (rho0_i + c.rho0_j));
    const double q = r / h, sigma = 1.5 / M_PI / (h * h * h);
    const double dw = -sigma * (2 - q) * (2 - q) / (2 * h);  // dW/dr; the gradient on i points along -x
    // a_i = -m_j [2p / (rho_i rho_j) + R] dW/dr (x_i - x_j)/r, with x_i - x_j = -r.
    const double expected = -m_i * m_j * (2.0 * c.p / (double(rho_i) * rho_j) + interface) * dw * -1.0;
    EXPECT_NEAR(force[0].x, expected, 1e-5 * std::fabs(expected) + 1e-9);
    EXPECT_NEAR(force[1].x, -expected, 1e-5 * std::fabs(expected) + 1e-9) << "equal and opposite";
    if (c.p == 0.0f) {
      EXPECT_EQ(force[0].x, 0.0f);
    }
    module_.reset();
  }
}

TEST_F(SphMomentumVariants, MultifluidSmoothsVelocitiesWithinOneFluidOnly) {
  for (float rho0_j : {1000.0f, 800.0f}) {
    SCOPED_TRACE(rho0_j);
    std::vector<float> sets = water_set(0.1f);
    std::vector<float> second = water_set(0.1f);
    second[sph_prop_rho0] = rho0_j;
    sets.insert(sets.end(), second.begin(), second.end());
    Particles p(sets);
    p.sets = 2;
    p.add(1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 0, 0, 1.0f, 1000.0f, 0, 1);
    p.add(1.1f, 1.0f, 1.0f, 0.1f, -1.0f, 0, 0, 1.0f, 1000.0f, 0, 2);
    SphFluid& m = make(p.create(0.2f, -1, 2));
    first_grid(m, p);
    launch_sph_momentum_multifluid(m.arrays(), m.grid_params(), 1e-5f, 3);
    const auto xsph = from_device(m.arrays().xsph_sum, 2);
    EXPECT_EQ(xsph[0].x != 0.0f, rho0_j == 1000.0f);
    EXPECT_EQ(xsph[1].x != 0.0f, rho0_j == 1000.0f);
    module_.reset();
  }
}

}  // namespace
}  // namespace sph_device_tests
