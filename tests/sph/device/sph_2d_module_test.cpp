// The two-dimensional SPH module: on the same particles it steps as the
// fluid module's two-dimensional instances but for the density diffusion of
// its momentum sums; a module of another formulation moves nothing; the
// entries count it in the memory report, destroy it at the end (its timing
// table written) and re-create it from a restart's arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

class Sph2DModule : public SphDevice {
 protected:
  void TearDown() override {
    sph_destroy();
    SphDevice::TearDown();
  }
};

// A 10 x 6 layer at z = 0 (spacing 0.1, h = 0.16, mass 10), moving and
// with densities that vary along x; the y symmetry plane gives the first
// rows ghosts below y = 0.
Particles planar_layer(bool varied_density) {
  Particles p(water_set(0.16f, 0.5f, 0.2f));
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 6; ++j) {
      const float rho = varied_density ? 1000.0f + 2.0f * i : 1000.0f;
      p.add(0.05f + 0.1f * i, 0.05f + 0.1f * j, 0, 0.16f, 0.3f * j, -0.2f * i, 0, 10.0f, rho);
    }
  const int real = p.count();
  for (int k = 0; k < real; ++k)
    if (p.coord[4 * k + 1] < 0.2f)
      p.add(p.coord[4 * k], -p.coord[4 * k + 1], 0, 0.16f, p.velo[4 * k], -p.velo[4 * k + 1], 0, 10.0f,
            p.density[k], 0, 1, k + 1);
  return p;
}

TEST_F(Sph2DModule, StepsAsTheFluidModuleInTwoDimensionsButForTheDiffusion) {
  // One density: no diffusion, the same step to the bit.
  // (One module on the device at a time, as in a run.)
  Particles fluid = planar_layer(false), flat = planar_layer(false);
  Step a(fluid, 1e-5f, 1e-20f), b(flat, 1e-5f, 1e-20f);
  make(fluid.create(0.32f, -1, 1, 2, 2)).run_step(a.param);
  module_.reset();
  {
    Sph2D two_d(flat.create(0.32f, -1, 1, 2, 2), folder());
    two_d.run_step(b.param);
  }
  EXPECT_EQ(fluid.coord, flat.coord);
  EXPECT_EQ(fluid.velo, flat.velo);
  EXPECT_EQ(fluid.density, flat.density);
  EXPECT_EQ(fluid.pres, flat.pres);
  EXPECT_EQ(a.dt_sph, b.dt_sph);
  EXPECT_EQ(a.energy, b.energy);
  EXPECT_NE(a.energy, 0.0f) << "something was dissipated";
}

TEST_F(Sph2DModule, MomentumAddsTheDensityDiffusion) {
  // The density rate of the 2D sums is the classic one plus
  // 0.2 h c (rho_i - rho_j)(x_ij . g) / eps over the pairs.
  Particles p = planar_layer(true);
  const size_t n = p.density.size();
  Sph2D m(p.create(0.32f, -1, 1, 2, 2), folder());
  std::vector<float> c(n, 1500.0f);
  to_device(m.arrays().sound_speed, c);
  first_grid(m, p);
  launch_sph2D_momentum(m.arrays(), m.grid_params(), 1e-5f);
  const auto rate = from_device(m.arrays().density_rate, n);
  const auto force = from_device(m.arrays().force, n);
  ASSERT_EQ(cudaMemset(m.arrays().density_rate, 0, 4 * n), cudaSuccess);
  launch_sph_momentum(m.arrays(), 1e-5f, 2);
  const auto classic = from_device(m.arrays().density_rate, n);
  const auto classic_force = from_device(m.arrays().force, n);
  int diffusing = 0;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    double diffusion = 0.0, scale = 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double dx = double(p.coord[4 * i]) - p.coord[4 * j], dy = double(p.coord[4 * i + 1]) - p.coord[4 * j + 1];
      const double r = std::sqrt(dx * dx + dy * dy), h = 0.16;
      if (j == i || !(r < 2 * h) || !(r > 1e-15)) continue;
      const double q = r / h, sigma = 0.68208998 / (h * h);
      const double f = q <= 1 ? sigma * (1.5 * q - 2) / (h * h) : -sigma * (2 - q) * (2 - q) / (2 * h) / r;
      const double vol = 10.0 / p.density[j], eps = r * r + 0.01 * h * h;
      const double term = 0.2 * h * 1500.0 * (double(p.density[i]) - p.density[j]) * vol * f * (dx * dx + dy * dy) / eps;
      diffusion += term;
      scale += std::fabs(term) + std::fabs(classic[i]);
    }
    EXPECT_NEAR(rate[i] - classic[i], diffusion, 1e-5 * scale + 1e-6);
    EXPECT_EQ(force[i].x, classic_force[i].x) << "the same pressure and viscous forces";
    EXPECT_EQ(force[i].z, 0.0f);
    EXPECT_EQ(force[i].w, 10.0f * rate[i]);
    if (std::fabs(diffusion) > 1.0) ++diffusing;
  }
  EXPECT_GT(diffusing, 20);
}

TEST_F(Sph2DModule, AnotherFormulationMovesNothing) {
  Particles p = planar_layer(false);
  const std::vector<float> coord = p.coord, velo = p.velo;
  Sph2D m(p.create(0.32f, -1, 3, 2, 2), folder());
  Step step(p, 1e-3f, 1e-3f);
  step.force[0] = 1e6f;
  p.fail[1] = 1;  // the host's state still goes down and comes back
  m.run_step(step.param);
  EXPECT_EQ(p.coord, coord);
  EXPECT_EQ(p.velo, velo);
  EXPECT_EQ(p.fail[1], 1);
  EXPECT_EQ(step.energy, 0.0f);
  EXPECT_EQ(step.dt_sph, 1e15f);
}

TEST_F(Sph2DModule, EntriesCountDestroyAndRecreateIt) {
  Particles p = planar_layer(false);
  int32_t cells = -1, sets = 1, n = p.count(), dimension = 2, formulation = 1, plane = 2;
  float support = 0.32f;
  for (int32_t restart : {0, 1}) {
    SCOPED_TRACE(restart);
    for (size_t k = 0; k < p.eint.size(); ++k) p.eint[k] = 7.0f;
    sph_2d_create(folder().c_str(), p.coord.data(), p.velo.data(), p.density.data(), p.pres.data(), p.prop.data(),
                  p.ghost.data(), p.fail.data(), p.geo.data(), p.eint.data(), &sets, &restart, &cells, &n, &support,
                  &dimension, &formulation, &plane);
    ASSERT_NE(sph_2d_instance, nullptr);
    EXPECT_EQ(sph_fluid_instance, nullptr);
    const auto energy = from_device(sph_2d_instance->arrays().energy, p.eint.size());
    EXPECT_EQ(energy[0], restart == 1 ? 7.0f : 0.0f) << "a restart continues from the host's energies";
    int32_t count = 0;
    sph_memory_mb(&count);
    EXPECT_EQ(count, 1) << "the 2D module is in the memory report";
    Step step(p, 1e-5f, 1e-20f);
    sph_2d_step(step.param.coord, step.param.velo, step.param.force, step.param.pres, step.param.eint,
                step.param.density, step.param.free_surface, step.param.fail, step.param.geo, step.param.prop,
                step.param.energy_increment, step.param.stress, step.param.history, &step.param.dt,
                &step.param.dt_prev, step.param.dt_sph, &step.param.time, &step.param.out_accum[0],
                &step.param.out_accum[1], &step.param.out_accum[2], &step.param.out_interval[0],
                &step.param.out_interval[1], &step.param.out_interval[2]);
    EXPECT_GT(step.dt_sph, 0.0f);
    EXPECT_LT(step.dt_sph, 1e-3f) << "the step ran";
    sph_destroy();
    EXPECT_EQ(sph_2d_instance, nullptr);
    const std::string info = read_file(folder_ / "sph.info");
    EXPECT_NE(info.find("  KESTOVA SPH 2D module activated\n"), std::string::npos);
    EXPECT_NE(info.find("[ SPH TIMING INFO ]"), std::string::npos) << "the timing table is written";
  }
}

}  // namespace
}  // namespace sph_device_tests
