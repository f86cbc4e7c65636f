// The SPH fluid kernels through the module: one particle through a step,
// the classic sums against a brute-force sum over all pairs, the ghost
// mirror, the emitter, the launches and the faults that end the run.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gpu/cuda_checks.h"
#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

// Runs the module on small hand-built particle sets and compares what comes back with values
// worked out on the host. Particles holds the host arrays, make builds the module from them, and a
// Step carries the step sizes in and the energy and the next step estimate out. Tests of a whole
// step call run_step and read Particles afterwards. Tests of the momentum sums call update_bounds,
// prepare_grid and sort_particles in that order, launch the one kernel and read the device arrays.
// Failures that end the run are provoked in a child process, so that the test itself survives
// them.
class SphFluidKernels : public SphDevice {};

// With h = 0.1 and c = 1500, alpha 0.5 gives a step of 0.03 / 2400 = 1.25e-5 and alpha 0 gives
// 0.03 / 1500 = 2e-5. A lone particle has no neighbours, so a kept one must return its velocity,
// mass, density and energy bit for bit, with only the position advanced.
TEST_F(SphFluidKernels, OneParticleThroughItsFirstStep) {
  struct Case {
    float vx, vy, vz, limit, alpha;
    int32_t state_after;
    float dt_sph;
    const char* why;
  };
  const float h = 0.1f, c0 = 1500.0f;
  // The limit is inclusive: (3, 4, 0) has speed 5 and goes to state 3, while (3, 3.99, 0) has
  // about 4.992 and stays. Once the only particle is removed nothing bounds the step, and the
  // estimate comes back as 1e15.
  const Case cases[] = {
      {0, 0, 0, 1e15f, 0.5f, 0, 0.3f * h / (1.6f * c0), "at rest: 0.3 h / ((1 + 1.2 alpha) c)"},
      {1, 2, 3, 1e15f, 0.0f, 0, 0.3f * h / c0, "moving, no force: velocity kept"},
      {3, 4, 0, 5.0f, 0.0f, 3, 1e15f, "speed equal to the limit: removed by the module"},
      {3, 3.99f, 0, 5.0f, 0.0f, 0, 0.3f * h / c0, "just below the limit: kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> set = water_set(h, c.alpha);
    set[sph_prop_set_limit] = c.limit;
    Particles p(set);
    p.add(0.5f, 0.5f, 0.5f, h, c.vx, c.vy, c.vz, 2.0f, 1000.0f);
    SphFluid& m = make(p.create(2 * h));
    // The two numbers are the current step and the previous one; 1e-20 stands in for a previous
    // step before the first.
    Step step(p, 1e-4f, 1e-20f);
    m.run_step(step.param);
    EXPECT_EQ(p.fail[0], c.state_after);
    EXPECT_FLOAT_EQ(step.dt_sph, c.dt_sph);
    EXPECT_EQ(step.energy, 0.0f);
    if (c.state_after == 0) {
      EXPECT_EQ(p.velo[0], c.vx);
      EXPECT_EQ(p.velo[1], c.vy);
      EXPECT_EQ(p.velo[2], c.vz);
      EXPECT_EQ(p.velo[3], 2.0f);
      EXPECT_EQ(p.density[0], 1000.0f);
      EXPECT_EQ(p.eint[0], 0.0f);
      // At vx = 1 the step of 1e-4 takes x from 0.5 to 0.5001. This is a computed value, so it is
      // compared within rounding, while the untouched values above must be equal exactly.
      EXPECT_FLOAT_EQ(p.coord[0], 0.5f + 1e-4f * c.vx);
    } else {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(p.velo[k], 0.0f) << "no speed and no mass";
      EXPECT_EQ(p.density[0], 0.0f);
    }
    module_.reset();
  }
}

// The smoothing length is not a number, so the particle's own estimate is not one either. It must
// lose the search for the smallest step and leave the 1e15 that means no limit, or the bad value
// would spread into the next step size.
TEST_F(SphFluidKernels, NotANumberEstimateSetsNoLimit) {
  Particles p;
  p.add(0.5f, 0.5f, 0.5f, std::nanf(""));
  SphFluid& m = make(p.create(0.2f));
  Step step(p, 1e-4f, 1e-20f);
  m.run_step(step.param);
  EXPECT_EQ(step.dt_sph, 1e15f);
}

// The particles sit 4 or more apart with a support of 0.2, so none of them interact and each state
// is seen by itself.
TEST_F(SphFluidKernels, HeldParticlesArePredictedButNotCorrected) {
  Particles p;
  p.add(0.0f, 0.0f, 0.0f, 0.1f, 1, 0, 0, 2.0f, 1010.0f, 2);  // held (set without emitter axis)
  p.add(5.0f, 0.0f, 0.0f, 0.1f, 1, 0, 0, 2.0f, 1010.0f, 1);  // removed
  p.add(9.0f, 0.0f, 0.0f, 0.1f, 0, 0, 0, 2.0f, 1000.0f, 0);
  SphFluid& m = make(p.create(0.2f));
  Step step(p, 1e-4f, 1e-20f);
  m.run_step(step.param);
  // The state law gives c * c * (density - 1000): a density of 1010 yields 2.25e7. A non-zero
  // pressure therefore shows that the held particle went through the predictor, although its
  // position and velocity stay as they were set.
  EXPECT_FLOAT_EQ(p.pres[0], 1500.0f * 1500.0f * 10.0f) << "the predictor's state law ran";
  EXPECT_EQ(p.density[0], 1010.0f);
  EXPECT_EQ(p.velo[0], 1.0f);
  EXPECT_EQ(p.coord[0], 0.0f) << "the corrector left it";
  EXPECT_EQ(p.fail[0], 2);
  EXPECT_EQ(p.pres[1], 0.0f);
  EXPECT_EQ(p.density[1], 0.0f);
  // Index 7 is the fourth velocity component of the second particle, its mass, which is cleared on
  // removal.
  EXPECT_EQ(p.velo[7], 0.0f);
  EXPECT_FLOAT_EQ(step.dt_sph, 0.3f * 0.1f / 1500.0f) << "only the active particle limits the step";
}

// The classic momentum sums of particle i over every other particle, in
// double; abs holds the sum of the magnitudes of the terms (the scale of
// the single-precision rounding).
struct Sums {
  // The fourth force component is mass times the density rate. The abs members grow even where
  // positive and negative terms cancel, which is why the tolerances are built on them and not on
  // the sums.
  double force[4] = {}, rho_rate = 0, e_rate = 0, dissipation = 0, xsph[3] = {};
  double abs_force = 0, abs_rate = 0, abs_e = 0, abs_xsph = 0;
};
// Visits every particle j directly, without grid or sorting, so it can't share an error of the
// neighbour search. Positions, masses and densities are read from the host arrays, pressure and
// sound speed from the vectors given; all are indexed in host order. Densities must not be zero,
// since they are divided by.
Sums brute_force(const Particles& p, size_t i, const std::vector<float>& pres, const std::vector<float>& c,
                 double alpha, double beta, double viscosity, double dt) {
  Sums s;
  const float* xi = &p.coord[4 * i];
  const float* vi = &p.velo[4 * i];
  const double rho_i = p.density[i];
  double a[3] = {}, a_abs = 0;
  for (size_t j = 0; j < p.density.size(); ++j) {
    // States 1 and 3 are both removed. Held particles (state 2) are not skipped: they still push
    // on active neighbours even though they get no sums of their own.
    if (j == i || p.fail[j] == 1 || p.fail[j] == 3) continue;
    const float* xj = &p.coord[4 * j];
    const float* vj = &p.velo[4 * j];
    const double dx[3] = {double(xi[0]) - xj[0], double(xi[1]) - xj[1], double(xi[2]) - xj[2]};
    const double dv[3] = {double(vi[0]) - vj[0], double(vi[1]) - vj[1], double(vi[2]) - vj[2]};
    const double r = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
    // The mean of both smoothing lengths makes the pair symmetric: i sees j exactly when j sees i.
    const double h = 0.5 * (double(xi[3]) + xj[3]);
    // Written as negated comparisons so that a distance that is not a number is skipped too. The
    // lower bound keeps the division by r further down away from zero for coincident particles.
    if (!(r < 2 * h) || !(r > 1e-15)) continue;
    // Cubic spline in three dimensions, whose normalisation is used for the flat cloud as well.
    // Both branches meet at q = 1, where each gives w = sigma / 6.
    const double q = r / h, sigma = 1.5 / M_PI / (h * h * h);
    const double w = q <= 1 ? sigma * (2.0 / 3 - q * q + q * q * q / 2) : sigma * std::pow(2 - q, 3) / 6;
    // This is the slope of the kernel already divided by r, so that multiplying by dx gives the
    // gradient. In the inner branch the r cancels out; at q = 1 both branches give -sigma / (2 h *
    // h). The factor is negative, so a positive pressure pushes the pair apart.
    const double f = q <= 1 ? sigma * (1.5 * q - 2) / (h * h) : -sigma * (2 - q) * (2 - q) / (2 * h) / r;
    const double rho_j = p.density[j], vol = vj[3] / rho_j;
    const double g[3] = {vol * f * dx[0], vol * f * dx[1], vol * f * dx[2]};
    // The extra 0.01 h * h keeps the divisions by eps bounded when two particles come very close.
    const double eps = r * r + 0.01 * h * h;
    const double xv = dx[0] * dv[0] + dx[1] * dv[1] + dx[2] * dv[2];
    // Only approaching pairs (xv below zero) get artificial viscosity. With h = r = 0.1 and a
    // closing speed of 1, xv = -0.1, eps = 0.0101 and mu is about -0.99; a separating pair gets 0.
    const double mu = h * std::min(0.0, xv) / eps;
    const double cbar = 0.5 * (c[i] + c[j]);
    const double pi = (beta * mu * mu - alpha * cbar * mu) * 2 / (rho_i + rho_j);
    const double vg = dv[0] * g[0] + dv[1] * g[1] + dv[2] * g[2];
    // The product of dx and g is never positive for positive mass and density, so kappa is not
    // either. The term kappa * dv thus brakes the relative motion, and -0.5 * kappa * dv * dv
    // below adds heat.
    const double kappa = 2 * viscosity * (dx[0] * g[0] + dx[1] * g[1] + dx[2] * g[2]) / (rho_i * eps);
    for (int k = 0; k < 3; ++k) {
      const double term = -(pres[i] + pres[j]) * g[k] / rho_i - rho_j * pi * g[k] + kappa * dv[k];
      a[k] += term;
      a_abs += std::fabs(term);
      s.xsph[k] += -2 * vj[3] * w * dv[k] / (rho_i + rho_j);
      s.abs_xsph += std::fabs(2 * vj[3] * w * dv[k] / (rho_i + rho_j));
    }
    s.rho_rate += rho_i * vg;
    s.abs_rate += std::fabs(rho_i * vg);
    const double de = pres[i] / rho_i * vg + 0.5 * rho_j * pi * vg - 0.5 * kappa * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    s.e_rate += de;
    // The three parts are taken by magnitude one at a time, because pressure work and viscous
    // heating can cancel within a single pair.
    s.abs_e += std::fabs(pres[i] / rho_i * vg) + std::fabs(0.5 * rho_j * pi * vg) +
               std::fabs(0.5 * kappa * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]));
    // Only the artificial viscosity is booked here; the heat of the kappa term goes into e_rate
    // alone.
    s.dissipation += 0.5 * rho_j * pi * vg;
  }
  const double m = vi[3];
  for (int k = 0; k < 3; ++k) s.force[k] = m * a[k];
  s.force[3] = m * s.rho_rate;
  s.abs_force = m * a_abs;
  // Turns a rate per unit mass into the energy this particle dissipates during one step of length
  // dt.
  s.dissipation *= m * dt;
  return s;
}

TEST_F(SphFluidKernels, ClassicSumsEqualABruteForceSumOverAllPairs) {
  struct Case {
    float depth;    // extent of the cloud in z (0: flat)
    int32_t cells;  // fixed table, or -1 automatic
    const char* why;
  };
  const Case cases[] = {
      {1.0f, -1, "a cube of random particles"},
      {0.0f, 4, "a flat cloud on a table of 4 cells: one cell across z, two across x and y"},
  };
  const double alpha = 0.5, beta = 0.8, viscosity = 1e-3, dt = 1e-5;
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    // A fixed seed gives each case the same stream of random numbers and makes a failure
    // repeatable.
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> set = water_set(0.1f, float(alpha), float(beta));
    set[sph_prop_viscosity] = float(viscosity);
    Particles p(set);
    const int n = 400;
    for (int k = 0; k < n; ++k) {
      // Mixes all roles into one cloud: particle 5 is the first removed one, 3 the first held one
      // and 4 the first ghost.
      const int32_t state = k % 37 == 5 ? 1 : (k % 29 == 3 ? 2 : 0);
      // Smoothing lengths lie between 0.08 and 0.12, so the largest pair support is 2 * 0.12 =
      // 0.24, the value given to create below. Raising the range here without raising that value
      // could make the grid miss neighbours.
      p.add(unit(random), unit(random), cs.depth * unit(random), 0.08f + 0.04f * unit(random),
            unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f, 0.5f + unit(random),
            990.0f + 20.0f * unit(random), state, 1, k % 31 == 4 ? 1 : 0);
    }
    std::vector<float> pres(n), c(n);
    for (int k = 0; k < n; ++k) {
      // Pressures run from -3e4 to 7e4, so tension is covered as well. They are written straight
      // to the device, and run_step is avoided because its predictor would replace them through
      // the state law.
      pres[k] = 1.0e5f * (unit(random) - 0.3f);
      c[k] = 1400.0f + 200.0f * unit(random);
    }
    SphFluid& m = make(p.create(0.24f, cs.cells));
    const SphKernelArrays& a = m.arrays();
    to_device(a.pressure, pres);
    to_device(a.sound_speed, c);
    Step step(p, float(dt), 1e-20f);
    // The momentum launch finds neighbours through the sorted cell table, so bounds, grid and sort
    // have to come first. The results are still read in host order.
    m.update_bounds();
    m.prepare_grid(step.param);
    m.sort_particles();
    launch_sph_momentum(a, float(dt), 3);
    const auto force = from_device(a.force, n);
    const auto rate = from_device(a.density_rate, n);
    const auto e_rate = from_device(a.energy_rate, n);
    const auto dissipation = from_device(a.reduce_buffer, n);
    const auto xsph = from_device(a.xsph_sum, n);
    int interacting = 0;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      if (p.fail[i] != 0) {
        EXPECT_EQ(rate[i], 0.0f) << "outputs of particles not active stay as cleared";
        EXPECT_EQ(dissipation[i], 0.0f);
        continue;
      }
      const Sums s = brute_force(p, i, pres, c, alpha, beta, viscosity, dt);
      if (s.abs_force > 0) ++interacting;
      // Single-precision rounding grows with the size of the terms, not with their sum, hence 1e-5
      // of the summed magnitudes. The small constant covers particles without neighbours, where
      // both sides are zero.
      const double tf = 1e-5 * s.abs_force + 1e-12, tr = 1e-5 * s.abs_rate + 1e-12;
      EXPECT_NEAR(force[i].x, s.force[0], tf);
      EXPECT_NEAR(force[i].y, s.force[1], tf);
      EXPECT_NEAR(force[i].z, s.force[2], tf);
      EXPECT_NEAR(force[i].w, s.force[3], 1e-5 * s.abs_rate * p.velo[4 * i + 3] + 1e-12);
      EXPECT_NEAR(rate[i], s.rho_rate, tr);
      EXPECT_NEAR(e_rate[i], s.e_rate, 1e-5 * s.abs_e + 1e-12);
      EXPECT_NEAR(xsph[i].x, s.xsph[0], 1e-5 * s.abs_xsph + 1e-12);
      EXPECT_NEAR(dissipation[i], p.ghost[i] != 0 ? 0.0 : s.dissipation,
                  1e-5 * s.abs_e * p.velo[4 * i + 3] * dt + 1e-15)
          << "ghosts book no dissipation";
    }
    // Guards against an empty success: more than 200 of the 400 particles must have felt a force.
    EXPECT_GT(interacting, n / 2);
    module_.reset();
  }
}

TEST_F(SphFluidKernels, PairsAtTheSupportOrCoincidentDoNotInteract) {
  struct Case {
    float distance;
    bool interacts;
    const char* why;
  };
  // With h = 0.25 the support is 0.5, and 1.0, 0.25 and 0.5 are all exact in binary, so the first
  // case really sits on the boundary. The particles move towards each other at 1 and -1, which
  // makes the density rate non-zero as soon as the pair counts.
  const Case cases[] = {
      {0.5f, false, "r = 2 h exactly"},
      {0.0f, false, "coincident"},
      {0.4999f, true, "just inside the support"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles p;
    p.add(1.0f, 1.0f, 1.0f, 0.25f, 1.0f, 0, 0);
    p.add(1.0f + c.distance, 1.0f, 1.0f, 0.25f, -1.0f, 0, 0);
    SphFluid& m = make(p.create(0.5f));
    Step step(p, 1e-5f, 1e-20f);
    m.update_bounds();
    m.prepare_grid(step.param);
    m.sort_particles();
    launch_sph_momentum(m.arrays(), 1e-5f, 3);
    const auto rate = from_device(m.arrays().density_rate, 2);
    EXPECT_EQ(rate[0] != 0.0f, c.interacts) << rate[0];
    module_.reset();
  }
}

TEST_F(SphFluidKernels, GhostMirrorsItsParent) {
  Particles p;
  p.add(1, 2, 3, 0.1f, 4, 5, 6, 2.0f);
  p.add(7, -7, 7, 0.1f, 0, 0, 0, 2.0f, 1000, 0, 1, 1);   // the ghost of particle 1
  p.add(9, 9, 9, 0.1f, 1, 1, 1, 2.0f, 1000, 1, 1, 1);    // a removed ghost
  // The last argument picks the symmetry plane; 2 flips the sign of y. Parent numbers start at 1,
  // so 1 means index 0.
  SphFluid& m = make(p.create(0.2f, -1, 1, 2));
  // A step of zero keeps the parent where it is, so the ghost can be compared with the plain
  // mirror image: y = 2 becomes -2 and vy = 5 becomes -5, whatever the ghost held before.
  Step step(p, 0.0f, 1e-20f);
  m.run_step(step.param);
  const std::vector<float> mirrored = {1, -2, 3, 0.1f};
  const std::vector<float> velocity = {4, -5, 6, 2.0f};
  EXPECT_EQ(std::vector<float>(p.coord.begin() + 4, p.coord.begin() + 8), mirrored);
  EXPECT_EQ(std::vector<float>(p.velo.begin() + 4, p.velo.begin() + 8), velocity);
  EXPECT_EQ(p.coord[8], 9.0f) << "a removed ghost is left alone";
}

TEST_F(SphFluidKernels, EmitterCarriesAndReleases) {
  struct Case {
    float axis, start, end;
    float x_after, vx_after;
    int32_t state_after;
    const char* why;
  };
  // The carried position is start + axis * speed * step, so 0.4 + 2 * 0.5 = 1.4 and 0.4 - 1.0 =
  // -0.6. The end plane is judged along the direction of travel: for -x, -0.6 lies beyond -0.5.
  // The velocity is assigned from the set, since the particle starts with none.
  const Case cases[] = {
      {1, 0.4f, 1.0f, 1.4f, 2.0f, 0, "+x at speed 2, step 0.5: reaches 1.4, released"},
      {1, 0.4f, 2.0f, 1.4f, 2.0f, 2, "+x short of its end: still held"},
      {-1, 0.4f, -0.5f, -0.6f, -2.0f, 0, "-x past its end: released"},
      {0, 0.4f, 1.0f, 0.4f, 0.0f, 2, "axis code 0: never moved, held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> set = water_set();
    set[sph_prop_emitter_direction] = c.axis;
    set[sph_prop_emitter_velocity] = 2.0f;
    set[sph_prop_emitter_plane] = c.end;
    Particles p(set);
    p.add(c.start, 0, 0, 0.1f, 0, 0, 0, 1, 1000, 2);
    p.add(5, 5, 5, 0.1f);
    SphFluid& m = make(p.create(0.2f));
    Step step(p, 0.5f, 1e-20f);
    m.run_step(step.param);
    EXPECT_FLOAT_EQ(p.coord[0], c.x_after);
    EXPECT_EQ(p.velo[0], c.vx_after);
    EXPECT_EQ(p.fail[0], c.state_after);
    module_.reset();
  }
}

TEST_F(SphFluidKernels, LaunchesByCountAndDimension) {
  // A block holds 256 threads, so 257 is the smallest count that needs a second block.
  for (int32_t n : {1, 257}) {
    SCOPED_TRACE(n);
    Particles p;
    for (int k = 0; k < n; ++k) p.add(0.01f * k, 0, 0, 0.1f);
    SphFluid& m = make(p.create(0.2f, -1, 1, 2));
    std::vector<SphLaunchRecord> launches;
    sph_launch_journal = &launches;
    Step step(p, 1e-6f, 1e-20f);
    m.run_step(step.param);
    // Cleared before the vector goes out of scope; the pointer would otherwise outlive the records
    // it points to.
    sph_launch_journal = nullptr;
    // The ghost kernel follows both integration launches, so that the mirror images match their
    // moved parents before they are used again.
    const std::vector<std::string> chain = {"kernel_sph_split_pos",   "kernel_sph_integration",
                                            "kernel_sph_ghost_symmetry", "kernel_sph_calculate_hash",
                                            "kernel_sph_reorder_data_and_find_cell_start", "kernel_sph_momentum",
                                            "kernel_sph_integration", "kernel_sph_ghost_symmetry",
                                            "kernel_sph_emitter"};
    ASSERT_EQ(launches.size(), chain.size());
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_EQ(launches[k].label, chain[k]);
      EXPECT_EQ(launches[k].grid, n == 1 ? 1u : 2u);
      EXPECT_EQ(launches[k].block, 256u);
    }
    module_.reset();
  }
  // The instance each dimension starts: the neighbour sums have 1, 2 and 3
  // (any other value 3); the integration 2 and 3 only.
  struct Case {
    int32_t dimension;
    uint32_t sums;
    bool integrates;
    uint32_t integration;
  };
  const Case cases[] = {{1, 1, false, 0}, {2, 2, true, 2}, {3, 3, true, 3}, {4, 3, false, 0}};
  Particles p;
  p.add(0, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f));
  Step step(p, 1e-6f, 1e-20f);
  m.update_bounds();
  m.prepare_grid(step.param);
  m.sort_particles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimension);
    std::vector<SphLaunchRecord> launches;
    sph_launch_journal = &launches;
    launch_sph_density(m.arrays(), c.dimension);
    launch_sph_momentum(m.arrays(), 1e-6f, c.dimension);
    launch_sph_integration_step1(m.arrays(), {1e-6f, 1e-20f, 0}, c.dimension, 0);
    sph_launch_journal = nullptr;
    // The integration leaves a record even for dimensions 1 and 4, where nothing is started; that
    // record has started false and instance 0.
    ASSERT_EQ(launches.size(), 3u) << "no ghost kernel without a symmetry plane";
    EXPECT_EQ(launches[0].instance, c.sums);
    EXPECT_EQ(launches[1].instance, c.sums);
    EXPECT_EQ(launches[2].started, c.integrates);
    EXPECT_EQ(launches[2].instance, c.integration);
  }
}

TEST_F(SphFluidKernels, FaultsEndTheRunNamingTheKernel) {
  struct Case {
    int32_t formulation;
    bool nan_density;
    const char* inject;
    const char* label;
    const char* why;
  };
  const Case cases[] = {
      {1, true, nullptr, "kernel_sph_integration", "Classic corrector meets a density that is not a number"},
      {101, true, nullptr, "kernel_sph_integration", "Symplectic integration meets a density that is not a number"},
      {1, false, "kernel_sph_momentum", "kernel_sph_momentum", "a failed momentum launch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles p;
    p.add(0.5f, 0.5f, 0.5f, 0.1f);
    p.add(0.6f, 0.5f, 0.5f, 0.1f, 0, 0, 0, 1, c.nan_density ? std::nanf("") : 1000.0f);
    const SphCreateParam param = p.create(0.2f, -1, c.formulation);
    const std::string log = (folder_ / "gpu.info").string();
    // The log path, the module and the injected error are all set up inside the child, so the
    // parent's state is untouched by the failure.
    const ChildRun r = run_in_child([&] {
      gpu_log_path = log;
      SphFluid m(param, folder());
      if (c.inject != nullptr) device_emulation::inject_error(c.inject, 1, cudaErrorLaunchFailure);
      Step step(p, 1e-5f, 1e-20f);
      m.run_step(step.param);
      std::printf("the step returned\n");
    });
    EXPECT_EQ(r.exit_code, 1) << r.screen;
    EXPECT_NE(r.screen.find(c.label), std::string::npos) << r.screen;
    // The text is printed straight after run_step, so its absence shows that the run ended inside
    // the step.
    EXPECT_EQ(r.screen.find("the step returned"), std::string::npos);
    const std::string text = read_file(log);
    EXPECT_NE(text.find("[ CUDA KERNEL ERROR ]"), std::string::npos) << text;
    EXPECT_NE(text.find(c.label), std::string::npos) << text;
  }
}

TEST_F(SphFluidKernels, TinyDamBreakPerChain) {
  for (int32_t formulation : {1, 101}) {
    SCOPED_TRACE(formulation);
    Particles p(water_set(0.13f, 0.1f, 0.0f));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k) p.add(0.1f * i, 0.1f * j, 0.1f * k, 0.13f, 0, 0, 0, 1.0f);
    SphFluid& m = make(p.create(0.26f, -1, formulation));
    float dt = 1e-5f, dt_prev = 1e-20f, time = 0.0f;
    for (int s = 0; s < 40; ++s) {
      // A new Step is made each time round, so gravity has to be written into its forces again
      // before every run.
      Step step(p, dt, dt_prev, time);
      for (size_t k = 0; k < p.density.size(); ++k) step.force[4 * k + 2] = -9.81f * p.velo[4 * k + 3];
      m.run_step(step.param);
      // After a whole step this buffer holds the step estimate of each particle; right after the
      // momentum launch it holds the dissipation instead.
      const auto estimates = from_device(m.arrays().reduce_buffer, p.density.size());
      const float smallest = *std::min_element(estimates.begin(), estimates.end());
      // The symplectic chain reports four times the smallest estimate, the classic one the
      // smallest itself.
      EXPECT_EQ(step.dt_sph, formulation == 101 ? 4.0f * smallest : smallest);
      time += dt;
      dt_prev = dt;
      // The step may shrink but never exceeds 1e-5, so 40 steps cover at most 4e-4. Free fall
      // alone would reach about -0.0039 by then, enough to show a clear sign.
      dt = std::min(1e-5f, step.dt_sph);
    }
    for (size_t k = 0; k < p.density.size(); ++k) {
      EXPECT_EQ(p.velo[4 * k + 3], 1.0f) << "mass kept";
      EXPECT_EQ(p.fail[k], 0);
      for (int c = 0; c < 4; ++c) EXPECT_FALSE(std::isnan(p.coord[4 * k + c]) || std::isnan(p.velo[4 * k + c]));
      EXPECT_FALSE(std::isnan(p.density[k]) || std::isnan(p.pres[k]) || std::isnan(p.eint[k]));
      EXPECT_LT(p.velo[4 * k + 2], 0.0f) << "falling";
    }
    module_.reset();
  }
}

}  // namespace
}  // namespace sph_device_tests
