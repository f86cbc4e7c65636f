// The host phases of the particle update on small sets of particles: the
// bucket grid, the soil grain springs, the gas collisions and the faces of
// the domain box.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/unit_systems.h"
#include "particle_arrays_fixture.h"
#include "particles/particle_step.h"
#include "platform/thread_teams.h"

namespace {

using Particles = PhaseParticles;

const double open_box[6] = {-100, -100, -100, 100, 100, 100};
const int32_t reflecting[6] = {1, 1, 1, 1, 1, 1};

// The grain springs of an update far from every face: Wes.
double grain_springs(Particles& s, double previous_step) {
  ParticleBuckets b = s.buckets();
  return soil_grain_springs(s.a, particle_extremes(s.a), b, previous_step, open_box, reflecting).elastic;
}

// The springs of an update in the given box: Wes (grains and faces).
double springs_in_box(Particles& s, const double box[6], const int32_t codes[6], double previous_step) {
  ParticleBuckets b = s.buckets();
  return soil_grain_springs(s.a, particle_extremes(s.a), b, previous_step, box, codes).elastic;
}

// One host step of the soil grains: springs, then the integration.
double grain_step(Particles& s, ParticleTotals& t, double dt) {
  const double elastic = grain_springs(s, dt);
  integrate_particles(s.a, open_box, reflecting, dt, dt, dt, t);
  return elastic;
}

TEST(ParticleBuckets, EqualCountsShrinkTogetherAndListsDescend) {
  // 100 particles spread over a cube: trunc(L/h) + 1 gives 5 x 5 x 5 = 125
  // buckets, more than 100, and one pass takes every count down to 4.
  Particles s(100, 0, 0, 0);
  for (int32_t p = 1; p <= 100; ++p) {
    const int32_t i = (p - 1) % 5, j = ((p - 1) / 5) % 5, k = (p - 1) / 25;
    s.place(p, 0.2 * i + 0.01 * (k % 2), 0.2 * j, 0.25 * k);
  }
  ParticleBuckets b = s.buckets();
  build_particle_buckets(s.a, 1, 100, b);
  EXPECT_EQ(b.count[0], 4);
  EXPECT_EQ(b.count[1], 4);
  EXPECT_EQ(b.count[2], 4);
  EXPECT_EQ(b.start[64], 101) << "every particle sorted";
  for (int64_t k = 1; k <= b.buckets(); ++k)
    for (int32_t at = b.start[k - 1]; at + 1 < b.start[k]; ++at)
      EXPECT_GT(b.list[at - 1], b.list[at]) << "descending within bucket " << k;
  // A left particle and an inactive one are not sorted, but the buckets
  // keep the size of the whole range.
  s.leak[4] = 1;
  s.active[6] = 0;
  const double size = b.size[0];
  build_particle_buckets(s.a, 1, 100, b);
  EXPECT_EQ(b.start[64], 99);
  EXPECT_DOUBLE_EQ(b.size[0], size);
}

TEST(ParticleFlowCells, TheUpperFaceIsNotBinned) {
  // Flow box (0, 1) in one cell: a particle on the upper face x = 1 is
  // outside, one a little below the lower face is binned by truncation.
  Particles s(3, 0, 0, 0);
  s.xi.assign(3, 1.0f);
  s.eint.assign(3, 3.0f);
  s.place(1, 0.5, 0.5, 0.5, 2.0, 0, 0);
  s.place(2, 1.0, 0.5, 0.5, 100.0, 0, 0);
  s.place(3, -0.2, 0.5, 0.5, 0.0, 0, 0);
  FlowBox box;
  for (int c = 0; c < 3; ++c) {
    box.lo[c] = 0.0;
    box.hi[c] = box.cell[c] = 1.0;
  }
  ParticleTotals t;
  bin_flow_cells(s.a, box, t);
  EXPECT_FLOAT_EQ(s.cell_mass[0], 2.0f) << "particles 1 and 3";
  EXPECT_FLOAT_EQ(s.cell_velocity[0], 1.0f) << "mean velocity (2 + 0) / 2";
  EXPECT_FLOAT_EQ(s.cell_pressure[0], 4.0f) << "(2 e / xi) summed, over 3 V";
  EXPECT_DOUBLE_EQ(t.flow_air, 1.0);
}

TEST(SoilGrains, OverlappingGrainsFeelTheSpringEachWay) {
  // At rest, no friction, no damping: k delta, opposite, along the line.
  Particles s(0, 0, 2, 0);
  s.grains(1000.0, 0.0, 0.0, 1.0);
  s.place(1, 0.0, 0.0, 0.0);
  s.place(2, 0.15, 0.0, 0.0);
  const double elastic = grain_springs(s, 1e-3);
  EXPECT_NEAR(s.force[0], -1000.0 * 0.05, 1e-3);
  EXPECT_NEAR(s.force[4], 1000.0 * 0.05, 1e-3);
  EXPECT_EQ(s.force[1], 0.0f);
  EXPECT_NEAR(elastic, 0.5 * 1000.0 * 0.05 * 0.05, 1e-6);
  EXPECT_EQ(s.clist[0], 2) << "the lower-numbered grain keeps the contact";
  // Exactly touching is no contact.
  s.force.assign(s.force.size(), 0.0f);
  s.place(2, 0.2, 0.0, 0.0);
  EXPECT_EQ(grain_springs(s, 1e-3), 0.0);
  EXPECT_EQ(s.force[0], 0.0f);
}

TEST(SoilGrains, SlidingSaturatesAtTheCapAndTheSpringCarriesOver) {
  // Grain 2 slides along y over grain 1 at 1 m/s: the tangential spring
  // grows by v dt a step and stops at k min(mu delta, cap mu (Ri + Rq)).
  for (const double cap : {1.0, 0.1}) {
    SCOPED_TRACE(cap);
    Particles s(0, 0, 2, 0);
    s.grains(1000.0, 0.5, 0.0, cap);
    const double dt = 1e-3, delta = 0.05;
    double limit = 1000.0 * std::min(0.5 * delta, cap * 0.5 * 0.2);
    for (int step = 1; step <= 200; ++step) {
      s.place(1, 0.0, 0.0, 0.0);
      s.place(2, 0.2 - delta, 0.0, 0.0, 0.0, 1.0, 0.0);
      s.force.assign(s.force.size(), 0.0f);
      grain_springs(s, dt);
      const double tangential = s.force[5];
      EXPECT_LE(std::fabs(tangential), limit * (1 + 1e-5));
      if (step == 3) {
        EXPECT_NEAR(tangential, -1000.0 * 3 * dt, 1e-3) << "the spring carries over";
      }
      if (step == 200) {
        EXPECT_NEAR(tangential, -limit, 1e-3) << "saturated";
      }
    }
  }
}

TEST(SoilGrains, DampingOpposesTheApproach) {
  Particles s(0, 0, 2, 0);
  s.grains(0.0, 0.0, 10.0, 1.0);
  s.place(1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
  s.place(2, 0.15, 0.0, 0.0, -1.0, 0.0, 0.0);
  grain_springs(s, 1e-3);
  EXPECT_NEAR(s.force[0], -20.0, 1e-4);
  EXPECT_NEAR(s.force[4], 20.0, 1e-4);
  EXPECT_NEAR(s.dforce[0], -20.0, 1e-4);
}

TEST(SoilGrains, TheStepFollowsTheStiffnessOfAGrainsContacts) {
  // Grain stiffness k = 1000, radius 0.1; the limit is a fraction of
  // sqrt(m / K) for the grain with the largest K / m, K the sum of the
  // stiffnesses of its grain and face contacts.
  const double k = 1000.0, f = grain_step_fraction;
  const double box[6] = {-1, -1, 0, 1, 1, 1};
  const int32_t codes[6] = {1, 1, 1, 1, 1, 1};
  struct Case {
    const char* what;
    std::vector<double> z;     // heights of grains on the axis x = y = 0
    std::vector<float> mass;
    double limit;
  };
  const Case cases[] = {
      {"two grains apart", {0.5, 0.8}, {1.0f, 1.0f}, 1e20},
      {"a pair", {0.5, 0.65}, {1.0f, 1.0f}, f * std::sqrt(1.0 / k)},
      {"a pair of a light and a heavy grain: the light one", {0.5, 0.65}, {4.0f, 1.0f}, f * std::sqrt(1.0 / k)},
      {"the middle grain of three: two contacts", {0.35, 0.5, 0.65}, {1.0f, 1.0f, 1.0f}, f * std::sqrt(1.0 / (2 * k))},
      {"a grain in the floor with one on top", {-0.02, 0.13}, {1.0f, 1.0f}, f * std::sqrt(1.0 / (2 * k))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = static_cast<int32_t>(c.z.size());
    Particles s(0, 0, n, 0);
    s.grains(k, 0.0, 0.0, 1.0);
    s.mass = c.mass;
    for (int32_t p = 1; p <= n; ++p) s.place(p, 0.0, 0.0, c.z[p - 1]);
    ParticleBuckets b = s.buckets();
    const SoilGrainSprings springs = soil_grain_springs(s.a, particle_extremes(s.a), b, 1e-4, box, codes);
    EXPECT_NEAR(springs.step_limit, c.limit, 1e-9 * c.limit);
  }
}

TEST(SoilGrains, ACrowdedBlockGivesTheSameBitsOnAnyThreadCount) {
  // 216 grains packed tighter than their diameter, moving every way, with
  // friction and damping, a reflecting floor under the lowest layer, and
  // 4 contact slots a grain (fewer than the contacts of most grains): the
  // forces, the contact lists and the energy of three steps are the same
  // on 1 and 4 threads, every grain on the full team.
  const auto run = [](int threads) {
    const int64_t grain = thread_work_grain_ns;
    const int before = omp_get_max_threads();
    thread_work_grain_ns = 0;
    omp_set_num_threads(threads);
    Particles s(0, 0, 216, 0, 4);
    s.grains(1000.0, 0.5, 2.0, 1.0);
    for (int32_t p = 1; p <= 216; ++p) {
      const int32_t i = (p - 1) % 6, j = ((p - 1) / 6) % 6, k = (p - 1) / 36;
      const double wobble = 0.01 * std::sin(1.7 * p);
      s.place(p, 0.17 * i + wobble, 0.17 * j - wobble, 0.17 * k + 0.09, std::sin(p), std::cos(2.0 * p), -1.0);
    }
    const double box[6] = {-1, -1, 0.1, 2, 2, 2};
    const int32_t codes[6] = {1, 1, 1, 1, 1, 1};
    std::vector<double> seen;
    for (int step = 0; step < 3; ++step) {
      ParticleBuckets b = s.buckets();
      const SoilGrainSprings springs = soil_grain_springs(s.a, particle_extremes(s.a), b, 1e-3, box, codes);
      seen.push_back(springs.elastic);
      seen.push_back(springs.step_limit);
      for (const float x : s.force) seen.push_back(x);
      for (const float x : s.fforce) seen.push_back(x);
      for (const float x : s.dforce) seen.push_back(x);
      for (const int32_t x : s.clist) seen.push_back(x);
      for (const float x : s.cdisp) seen.push_back(x);
      ParticleTotals t;
      integrate_particles(s.a, box, codes, 1e-3, 1e-3, 1e-3, t);
    }
    for (const float x : s.coord) seen.push_back(x);
    for (const float x : s.velo) seen.push_back(x);
    omp_set_num_threads(before);
    thread_work_grain_ns = grain;
    return seen;
  };
  const std::vector<double> one = run(1);
  EXPECT_GT(one[0], 0.0) << "the grains overlap";
  const std::vector<double> four = run(4);
  ASSERT_EQ(one.size(), four.size());
  size_t differing = 0;
  for (size_t i = 0; i < one.size(); ++i) differing += one[i] != four[i];
  EXPECT_EQ(differing, 0u);
}

TEST(SoilGrains, ACollidingPairKeepsItsEnergy) {
  // Head-on with friction and damping, an offset of a tenth of a radius so
  // that the tangential spring works; about 20 steps per contact. The
  // kinetic energy is taken at the mean of the half-step velocities around
  // the positions the springs see: the product of the half-step
  // velocities around them, which the central differences keep for a
  // spring.
  Particles s(0, 0, 2, 0);
  const double k = 1e4, m = 1.0, mu = 0.3, c = 2.0;
  s.grains(k, mu, c, 1.0);
  const double period = M_PI * std::sqrt(m / (2 * k)), dt = period / 20.0;
  s.place(1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
  s.place(2, 0.25, 0.02, 0.0, -1.0, 0.0, 0.0);
  ParticleTotals t;
  const double start = s.kinetic();
  double touched = 0;
  for (int step = 0; step < 100; ++step) {
    const std::vector<float> before = s.velo;
    const double elastic = grain_step(s, t, dt);
    touched += elastic > 0.0;
    double kinetic = 0.0;
    for (size_t i = 0; i < before.size(); ++i)
      if (i % 4 != 3) kinetic += 0.5 * m * before[i] * s.velo[i];
    const double total = kinetic + elastic + t.soil_friction + t.soil_damping;
    ASSERT_NEAR(total, start, 0.01 * start) << "step " << step;
  }
  EXPECT_NEAR(touched, 20, 3) << "steps in contact";
  EXPECT_NEAR(s.kinetic() + t.soil_friction + t.soil_damping, start, 1e-3 * start) << "after the contact";
  EXPECT_GT(t.soil_damping, 0.01 * start);
  EXPECT_NE(t.soil_friction, 0.0) << "the tangential spring worked";
}

// Momentum and the energy of the gas (kinetic plus internal) of a set.
struct GasState {
  double momentum[3] = {0, 0, 0};
  double energy = 0.0;
};
GasState gas_state(const Particles& s) {
  GasState g;
  for (int32_t p = 1; p <= s.a.total(); ++p) {
    const float* v = s.a.v(p);
    for (int c = 0; c < 3; ++c) g.momentum[c] += double{s.mass[p - 1]} * v[c];
    g.energy += 0.5 * s.mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]) + s.eint[p - 1];
  }
  return g;
}

// One collision pass over all particles, flow velocity u in the one cell.
int64_t collide(Particles& s, double dt, const double u[3] = nullptr) {
  FlowBox box;
  for (int c = 0; c < 3; ++c) {
    box.lo[c] = -10.0;
    box.hi[c] = 10.0;
    box.cell[c] = 20.0;
    s.cell_velocity[c] = u == nullptr ? 0.0f : static_cast<float>(u[c]);
  }
  ParticleBuckets b = s.buckets();
  build_particle_buckets(s.a, 1, s.a.total(), b);
  return gas_collisions(s.a, b, box, particle_extremes(s.a), dt, 0.0);
}

TEST(GasCollisions, EqualMassesWithoutInternalEnergySwapTheirNormalVelocities) {
  // xi = 0 and e = 0: C = 0, P = -M; in the flow frame the normal
  // components change places, the tangential ones stay.
  const double u[3] = {0.5, 0.0, 0.0};
  Particles s(2, 0, 0, 0);
  s.place(1, 0.0, 0.0, 0.0, 3.0, 1.0, 0.0);
  s.place(2, 0.25, 0.0, 0.0, -1.0, 1.0, 0.0);
  EXPECT_EQ(collide(s, 0.1, u), 1);
  const double t = 0.05 / 4.0;  // the gap closed at 4 m/s
  EXPECT_NEAR(s.velo[0], -1.0, 1e-5);
  EXPECT_NEAR(s.velo[4], 3.0, 1e-5);
  EXPECT_NEAR(s.velo[1], 1.0, 1e-6);
  EXPECT_NEAR(s.velo[5], 1.0, 1e-6);
  EXPECT_NEAR(s.velo[6], 0.0, 1e-6);
  // Moved back so that the step's integration ends where the collision
  // at time t leaves them.
  EXPECT_NEAR(s.coord[0], 0.0 + t * 3.0 - t * -1.0, 1e-6);
  EXPECT_EQ(s.collide[0], 2);
  EXPECT_EQ(s.collide[1], 2);
}

TEST(GasCollisions, MomentumAndEnergyAreKept) {
  // Unequal masses and energy ratios, an oblique hit, a moving flow.
  const double u[3] = {0.3, -0.2, 0.1};
  Particles s(1, 1, 0, 0);
  s.active[1] = 1;
  s.mass = {1.0f, 2.5f};
  s.xi = {0.667f, 1.3f};
  s.eint = {2.0f, 7.0f};
  s.place(1, 0.0, 0.0, 0.0, 2.0, 0.5, -0.3);
  s.place(2, 0.22, 0.05, 0.0, -1.5, 0.0, 0.4);
  s.rad = {0.1f, 0.1f};
  s.coord[3] = s.coord[7] = 0.1f;
  const GasState before = gas_state(s);
  EXPECT_EQ(collide(s, 0.1, u), 1);
  const GasState after = gas_state(s);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(after.momentum[c], before.momentum[c], 1e-5);
  EXPECT_NEAR(after.energy, before.energy, 1e-5 * before.energy);
  EXPECT_NE(s.velo[0], 2.0f);
}

TEST(GasCollisions, AGrainMetByGasHoldsNoInternalEnergyAndTheCountedEnergyIsKept) {
  // Air with no internal energy hits a grain a tenth of its mass head-on:
  // the pair has too little energy for the equal shares of the rule
  // (N < 0), and each share takes O = -0.107 J of internal energy. No column
  // counts a grain's internal energy, so the grain's share goes to the gas:
  // left on the grain it made a fifth of the pair's 0.5 J from nothing.
  struct Case {
    const char* partner;
    int32_t soil, sph;
  };
  for (const Case& c : {Case{"soil grain", 1, 0}, Case{"SPH-type particle", 0, 1}}) {
    SCOPED_TRACE(c.partner);
    Particles s(1, 0, c.soil, c.sph);
    s.xi[0] = 0.667f;
    s.mass[1] = 0.1f;
    s.place(1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    s.place(2, 0.22, 0.0, 0.0);
    const GasState start = gas_state(s);
    EXPECT_EQ(collide(s, 0.1), 1);
    // With the grain at 0 the kinetic energies and the gas's internal
    // energy, all the columns count, keep their sum.
    EXPECT_EQ(s.eint[1], 0.0f) << "the grain holds no internal energy";
    const GasState end = gas_state(s);
    EXPECT_NEAR(end.energy, start.energy, 1e-6 * start.energy);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(end.momentum[k], start.momentum[k], 1e-6);
    EXPECT_GT(s.velo[4], 0.1f) << "the grain is pushed";
  }
}

TEST(GasCollisions, ContactTimesAndPairsThatDoNotCollide) {
  struct Case {
    const char* why;
    double x2, v1, v2, xi1, flow;
    int64_t collisions;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"overlapping and approaching: t = 0", 0.15, 1.0, -1.0, 0.0, 0.0, 1, true},
      {"overlapping and separating", 0.15, -1.0, 1.0, 0.0, 0.0, 0, false},
      {"too far for the step", 1.0, 1.0, -1.0, 0.0, 0.0, 0, false},
      // In the flow frame (u = 2) particle 1 (xi 3) runs away from
      // particle 2 slower than 2 follows it: M < 0 with C > 0 gives P > 0,
      // and the pair keeps its state.
      {"P > 0 changes nothing", 0.2005, 1.0, 0.0, 3.0, 2.0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles s(2, 0, 0, 0);
    s.xi[0] = static_cast<float>(c.xi1);
    s.place(1, 0.0, 0.0, 0.0, c.v1, 0.0, 0.0);
    s.place(2, c.x2, 0.0, 0.0, c.v2, 0.0, 0.0);
    const std::vector<float> velo = s.velo;
    const std::vector<float> coord = s.coord;
    const double u[3] = {c.flow, 0.0, 0.0};
    EXPECT_EQ(collide(s, 0.1, u), c.collisions);
    EXPECT_EQ(s.velo != velo || s.coord != coord, c.changed);
    if (c.changed) {
      EXPECT_NEAR(s.coord[0], 0.0, 1e-7) << "t = 0: no move back";
    }
    // The search of particle 1 ends at its first contact: no mark unless
    // they collided.
    EXPECT_EQ(s.collide[0], c.collisions == 1 ? 2 : 0);
  }
}

// Air particles 1 to 4 at distance d from the origin along +-x and +-y,
// moving away from it at speed v: gas whose velocities spread by v about
// a mean of 0.
void surround_with_gas(Particles& s, double d, double v) {
  s.place(1, d, 0.0, 0.0, v, 0.0, 0.0);
  s.place(2, -d, 0.0, 0.0, -v, 0.0, 0.0);
  s.place(3, 0.0, d, 0.0, 0.0, v, 0.0);
  s.place(4, 0.0, -d, 0.0, 0.0, -v, 0.0);
}

TEST(GasCollisions, AnUnreactedChargeIgnitesInHotGasOnly) {
  // Air particles within 5 r of an inactive high-explosive particle, their
  // velocities spread about their mean: H 0.029 / 24.9435 against the
  // ignition temperature.
  for (const double spread : {10.0, 1000.0}) {
    SCOPED_TRACE(spread);
    Particles s(4, 1, 0, 0);
    s.active[4] = 0;
    s.cinit[20] = 300.0f;  // ignition temperature of particle 5
    surround_with_gas(s, 0.3, spread);
    s.place(5, 0.0, 0.0, 0.0);
    ParticleBuckets b = s.buckets();
    build_particle_buckets(s.a, 1, 5, b);
    const double temperature = spread * spread * 0.029 / 24.9435;
    EXPECT_EQ(ignition_temperature_reached(s.a, b, 5), temperature > 300.0 ? 1 : 0);
    // Nobody within 5 r: never.
    for (int32_t p = 1; p <= 4; ++p) s.coord[4 * (p - 1)] += 10.0f;
    build_particle_buckets(s.a, 1, 5, b);
    EXPECT_EQ(ignition_temperature_reached(s.a, b, 5), 0);
  }
}

// The same gas at 300 K written in other velocity units (speeds n times
// larger in a unit n times smaller) reads 300 K: lit at an ignition
// temperature of 290 K, not at 310 K. Read as SI, millimetres per second
// made the gas 1e6 times hotter than it is.
TEST(GasCollisions, TheIgnitionTestReadsTheGasInKelvinInAnyVelocityUnit) {
  constexpr int32_t velocity = 7;
  const double kept = current_unit_factors[velocity];
  const double spread = std::sqrt(300.0 * 24.9435 / 0.029);  // m/s of 300 K
  for (const double units_in_one_metre_per_second : {0.0, 1.0, 1000.0, 0.001}) {
    for (const float ignition : {290.0f, 310.0f}) {
      SCOPED_TRACE(std::to_string(units_in_one_metre_per_second) + " units, ignition " + std::to_string(ignition));
      current_unit_factors[velocity] = units_in_one_metre_per_second;  // 0: no unit system, SI
      const double v = spread * (units_in_one_metre_per_second > 0.0 ? units_in_one_metre_per_second : 1.0);
      Particles s(4, 1, 0, 0);
      s.active[4] = 0;
      s.cinit[20] = ignition;
      surround_with_gas(s, 0.3, v);
      s.place(5, 0.0, 0.0, 0.0);
      ParticleBuckets b = s.buckets();
      build_particle_buckets(s.a, 1, 5, b);
      EXPECT_EQ(ignition_temperature_reached(s.a, b, 5), ignition < 300.0f ? 1 : 0);
    }
  }
  current_unit_factors[velocity] = kept;
}

// An unlit charge particle is in no bucket, so no collision search finds
// it: after the collisions each unlit charge particle in use with an
// ignition temperature is tested on the gas about it. Hot gas lights it
// with the ignition delay (cinit 2) after the time; cold gas, gas beyond
// 5 r, a lit particle, one without an ignition temperature or one out of
// use stay as they were. The same on any team.
TEST(GasCollisions, HotGasLightsAnUnlitChargeThatNoCollisionReaches) {
  struct Case {
    double speed, distance;  // of the four air particles about the charge
    bool lit, ignition, in_use;
    bool lights;
    const char* why;
  };
  const Case cases[] = {
      {1000.0, 0.3, false, true, true, true, "hot gas about it"},
      {10.0, 0.3, false, true, true, false, "cold gas"},
      {1000.0, 6.0, false, true, true, false, "hot gas beyond 5 r"},
      {1000.0, 0.3, true, true, true, false, "lit already"},
      {1000.0, 0.3, false, false, true, false, "no ignition temperature"},
      {1000.0, 0.3, false, true, false, false, "out of use"},
  };
  const int64_t grain = thread_work_grain_ns;
  const int before = omp_get_max_threads();
  thread_work_grain_ns = 0;
  for (const Case& c : cases) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.why) + ", threads " + std::to_string(threads));
      omp_set_num_threads(threads);
      // Two charge particles, the first far from every gas.
      Particles s(4, 2, 0, 0);
      s.active[4] = 0;
      s.active[5] = c.lit ? 1 : 0;
      s.cinit[20] = 300.0f;
      s.cinit[25] = c.ignition ? 300.0f : 0.0f;
      s.cinit[26] = 2e-6f;  // ignition delay
      s.tdet[4] = s.tdet[5] = 1e20f;
      if (!c.in_use) s.leak[5] = 1;
      surround_with_gas(s, c.distance, c.speed);
      s.place(5, 50.0, 50.0, 50.0);
      s.place(6, 0.0, 0.0, 0.0);
      ParticleBuckets b = s.buckets();
      build_particle_buckets(s.a, 1, 6, b);
      EXPECT_EQ(ignite_charge_in_hot_gas(s.a, b, 1e-5), c.lights ? 1 : 0);
      EXPECT_EQ(s.tdet[5], c.lights ? static_cast<float>(2e-6f + 1e-5) : 1e20f);
      EXPECT_EQ(s.tdet[4], 1e20f) << "no gas about the first";
    }
  }
  omp_set_num_threads(before);
  thread_work_grain_ns = grain;
}

// The test of a collision worked out and not yet written reads the pair
// from the outcome: it gives what the test gives once the pair is written.
TEST(GasCollisions, AnIgnitionTestOfAPairInFlightReadsThePairMoved) {
  const struct {
    int32_t other;           // the charge's partner
    float x5[3], v5[3];      // the charge particle's new state
    float xo[3], vo[3];      // the partner's new state
    int32_t unmoved, moved;  // the test before and after the pair is written
    const char* why;
  } cases[] = {
      {1, {0, 0, 0}, {0, 0, 0}, {0.3f, 0, 0}, {3000, 0, 0}, 0, 1, "a partner thrown fast heats the gas"},
      {1, {10, 0, 0}, {0, 0, 0}, {0.3f, 0, 0}, {3000, 0, 0}, 0, 0, "the charge moved out of every gas"},
      {2, {0, 0, 0}, {0, 0, 0}, {-0.3f, 0, 0}, {-10, 0, 0}, 0, 0, "the partner as it was: cold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Particles s(4, 1, 0, 0);
    s.active[4] = 0;
    s.cinit[20] = 300.0f;
    surround_with_gas(s, 0.3, 10.0);
    s.place(5, 0.0, 0.0, 0.0);
    ParticleBuckets b = s.buckets();
    build_particle_buckets(s.a, 1, 5, b);
    const PairInFlight pair{{5, c.other}, {c.x5, c.xo}, {c.v5, c.vo}};
    EXPECT_EQ(ignition_temperature_reached(s.a, b, 5), c.unmoved);
    const int32_t ahead = ignition_temperature_reached(s.a, b, 5, &pair);
    EXPECT_EQ(ahead, c.moved);
    // The pair written (the buckets kept, as in the collision pass).
    s.place(5, c.x5[0], c.x5[1], c.x5[2], c.v5[0], c.v5[1], c.v5[2]);
    s.place(c.other, c.xo[0], c.xo[1], c.xo[2], c.vo[0], c.vo[1], c.vo[2]);
    EXPECT_EQ(ignition_temperature_reached(s.a, b, 5), ahead);
  }
}

TEST(DomainFaces, ReflectOrLeaveByCodeAndRestitution) {
  struct Case {
    int32_t code;
    double eps, x, v;
    double x_after, v_after, work;
    int32_t leak;
  };
  // Face at 0, a crossing of 0.1 at 2 m/s, mass 3.
  const std::vector<Case> cases = {
      {1, 1.0, -0.1, -2.0, 0.1, 2.0, 0.0, 0},   // gas: mirrored
      {1, 0.0, -0.1, -2.0, 0.0, 0.0, 6.0, 0},   // SPH-type: stopped on the face
      {0, 1.0, -0.1, -2.0, -0.1, -2.0, 0.0, 1}, // open: leaves
      {2, 0.0, -0.1, -2.0, -0.1, -2.0, 0.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " eps " << c.eps);
    double x[3] = {0.5, c.x, 0.5}, v[3] = {1.0, c.v, 1.0};
    int32_t leak = 0;
    EXPECT_DOUBLE_EQ(reflect_at_domain_face(1, c.code, 0.0, x, v, leak, c.eps, 3.0), c.work);
    EXPECT_DOUBLE_EQ(x[1], c.x_after);
    EXPECT_DOUBLE_EQ(v[1], c.v_after);
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(leak, c.leak);
  }
}

TEST(DomainFaces, TheIntegrationReflectsClampsAndCountsLeavers) {
  // Box (0, 1)^3, x1 open. Particle 1 crosses x0 (reflects), particle 2
  // leaves through x1 (clamped on the face, still counted this update),
  // particle 3 mirrored past the opposite face is clamped to it.
  Particles s(3, 0, 0, 0);
  s.place(1, 0.05, 0.5, 0.5, -1.0, 0.0, 0.0);
  s.place(2, 0.95, 0.5, 0.5, 1.0, 0.0, 0.0);
  s.place(3, 0.5, 0.5, 0.1, 0.0, 0.0, -25.0);
  const double box[6] = {0, 0, 0, 1, 1, 1};
  const int32_t codes[6] = {1, 1, 1, 0, 1, 1};
  ParticleTotals t;
  integrate_particles(s.a, box, codes, 0.1, 0.1, 0.1, t);
  EXPECT_NEAR(s.coord[0], 0.05, 1e-6);
  EXPECT_EQ(s.velo[0], 1.0f);
  EXPECT_EQ(s.coord[4], 1.0f);
  EXPECT_EQ(s.leak[1], 1);
  EXPECT_EQ(s.velo[4], 1.0f) << "a leaving particle keeps its velocity";
  EXPECT_EQ(s.coord[10], 1.0f) << "clamped to the opposite face";
  EXPECT_DOUBLE_EQ(t.kinetic[1], 0.5 + 0.5 * 625.0) << "the leaver counts in the flux only";
  EXPECT_EQ(t.contact_work, 0.0);
  EXPECT_DOUBLE_EQ(book_leaving_energy(s.a), 0.5) << "the leaver's energy, once";
  EXPECT_EQ(book_leaving_energy(s.a), 0.0);
}

TEST(DomainFaces, AGrainBeyondAReflectingFaceIsPushedBackByItsSpring) {
  // Grain stiffness 1000, radius 0.1; floor z0 = 0 of the box (-1, 1)^2 x (0, 1).
  const double box[6] = {-1, -1, 0, 1, 1, 1};
  struct Case {
    const char* what;
    int32_t floor_code;
    double z, force, energy;
  };
  const Case cases[] = {
      {"0.03 beyond a reflecting floor", 1, -0.03, 30.0, 0.45},
      {"beyond an open floor", 0, -0.03, 0.0, 0.0},
      {"inside the box", 1, 0.05, 0.0, 0.0},
      {"deeper than its radius: left to the mirror", 1, -0.15, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particles s(0, 0, 1, 0);
    s.grains(1000.0, 0.0, 0.0, 1.0);
    s.place(1, 0.0, 0.0, c.z);
    const int32_t codes[6] = {1, 1, c.floor_code, 1, 1, 1};
    EXPECT_NEAR(springs_in_box(s, box, codes, 1e-4), c.energy, 1e-6);
    EXPECT_NEAR(s.force[2], c.force, 1e-4);
    EXPECT_EQ(s.force[0], 0.0f);
  }
  // A grain dropped on the floor bounces on the spring: the integration
  // does not mirror it, and its kinetic plus spring energy is kept.
  Particles s(0, 0, 1, 0);
  s.grains(1000.0, 0.0, 0.0, 1.0);
  s.place(1, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0);
  const int32_t codes[6] = {1, 1, 1, 1, 1, 1};
  const double dt = 1e-4;  // the contact lasts pi sqrt(m / k) = 0.1
  double lowest = 0.0;
  for (int step = 0; step < 2000; ++step) {
    const double spring = springs_in_box(s, box, codes, dt);
    ParticleTotals t;
    integrate_particles(s.a, box, codes, dt, dt, dt, t);
    lowest = std::min(lowest, double{s.coord[2]});
    EXPECT_NEAR(t.kinetic[3] + spring, 0.5, 0.01 * 0.5) << "step " << step;
  }
  EXPECT_NEAR(lowest, -std::sqrt(1.0 / 1000.0), 0.05 * std::sqrt(1.0 / 1000.0)) << "v sqrt(m / k) deep";
  EXPECT_NEAR(s.velo[2], 1.0, 0.01) << "bounced back";
}

TEST(ParticleUpdatePhases, ActivationKeepsTheTotalEnergy) {
  Particles s(0, 2, 0, 0);
  s.active.assign(2, 0);
  s.mass = {2.0f, 2.0f};
  s.place(1, 0, 0, 0, 1.0, -2.0, 0.5);
  s.place(2, 1, 0, 0);
  s.tdet = {1e-6f, 5e-6f};
  float* e = s.edet.data();
  e[0] = 300.0f;
  e[1] = -100.0f;
  e[2] = 40.0f;
  e[3] = 5000.0f;
  s.cinit[4] = 0.3f;  // product radius
  const double v2 = 1.0 + 4.0 + 0.25, e2 = 300.0 * 300.0 + 100.0 * 100.0 + 40.0 * 40.0;
  const double before = 0.0 + 5000.0 + 0.5 * 2.0 * (v2 + e2);
  EXPECT_EQ(activate_detonated_particles(s.a, 2e-6), 1);
  EXPECT_EQ(s.active[0], 1);
  EXPECT_EQ(s.active[1], 0) << "its time has not come";
  const double after = s.eint[0] + 0.5 * 2.0 * (double{s.velo[0]} * s.velo[0] + double{s.velo[1]} * s.velo[1] +
                                                  double{s.velo[2]} * s.velo[2]);
  EXPECT_NEAR(after, before, 1e-6 * before);
  EXPECT_NEAR(s.velo[0], 151.0, 1e-4) << "v + e / 2";
  EXPECT_EQ(s.rad[0], 0.3f);
  EXPECT_EQ(s.edet[3], 0.0f);
  // A burn curve keeps a particle for the devices' burn.
  s.cinit[5 + 1] = 3.0f;
  EXPECT_EQ(activate_detonated_particles(s.a, 1.0), 0);
}

TEST(ParticleUpdatePhases, TheCapSlowsSoilOnlyAndClampsGoBackToTheirStart) {
  Particles s(1, 1, 1, 1);
  for (int32_t p = 1; p <= 4; ++p) s.place(p, p, 0, 0, 30.0, 40.0, 0.0);
  cap_soil_speeds(s.a, 10.0);
  EXPECT_FLOAT_EQ(s.velo[8], 6.0f);
  EXPECT_FLOAT_EQ(s.velo[9], 8.0f);
  for (int32_t p : {1, 2, 4}) EXPECT_EQ(s.velo[4 * (p - 1)], 30.0f) << p;
  s.clamp[3] = 1;
  s.ini[9] = 7.0f;
  s.collide.assign(4, 2);
  reset_clamped_particles(s.a);
  EXPECT_EQ(s.coord[12], 7.0f);
  EXPECT_EQ(s.velo[12], 0.0f);
  EXPECT_EQ(s.velo[13], 0.0f);
  EXPECT_EQ(s.coord[8], 3.0f) << "not clamped";
  EXPECT_EQ(s.collide, std::vector<int32_t>(4, 0));
}

// Particles of the four kinds for the pass after the integration: every
// tenth one left through a face, soil grains faster than a cap of 50,
// clamped SPH-type particles away from their start, high-explosive
// particles held in an element with detonation-state energy.
Particles settling_particles(int32_t per_kind) {
  Particles s(per_kind, per_kind, per_kind, per_kind);
  const int32_t n = s.a.total();
  for (int32_t p = 1; p <= n; ++p) {
    const double f = 1.0 + 0.37 * (p % 13) + 1e-3 * p;
    s.mass[p - 1] = static_cast<float>(0.5 + 0.01 * (p % 7));
    s.place(p, 0.1 * f, 0.2, 0.3, 40.0 * f, -30.0 + f, 7.0 / f);
    s.eint[p - 1] = static_cast<float>(100.0 * f);
    if (p % 10 == 3) s.leak[p - 1] = 1;
    if (p > 3 * per_kind && p % 4 == 0) {
      s.clamp[p - 1] = 1;
      s.ini[3 * (p - 1)] = 0.9f;
    }
    if (p > per_kind && p <= 2 * per_kind && p % 5 == 1) {
      s.element[2 * (p - 1)] = 7;
      s.edet[5 * (p - 1) + 3] = static_cast<float>(500.0 * f);
      s.edet[5 * (p - 1)] = 20.0f;
      s.cinit[5 * (p - 1) + 2] = 1.0f;  // unburned, as set up
    }
  }
  return s;
}

TEST(ParticleUpdatePhases, TheSettlingPassDoesWhatThePhasesDoOneAfterTheOther) {
  // The phases one after the other on one set, the one pass on another.
  Particles phases = settling_particles(3000), one_pass = settling_particles(3000);
  const double flux = book_leaving_energy(phases.a);
  cap_soil_speeds(phases.a, 50.0);
  reset_clamped_particles(phases.a);
  double chemical = 0.0, momentum[5][3] = {};
  for (int32_t p = 1; p <= phases.a.total(); ++p) {
    if (phases.element[2 * (p - 1)] != 0) chemical += unreleased_energy(phases.a, p);
    const int32_t kind = (p - 1) / 3000 + 1;
    for (int c = 0; c < 3; ++c) momentum[kind][c] += static_cast<double>(phases.mass[p - 1] * phases.a.v(p)[c]);
  }
  const ParticleSettling settled = settle_particles(one_pass.a, 50.0, true);
  EXPECT_EQ(one_pass.coord, phases.coord);
  EXPECT_EQ(one_pass.velo, phases.velo);
  EXPECT_EQ(one_pass.eint, phases.eint) << "the leavers are marked counted";
  EXPECT_EQ(one_pass.collide, phases.collide);
  // The sums are formed per block of particles: the same up to rounding.
  ASSERT_GT(flux, 0.0);
  ASSERT_GT(chemical, 0.0);
  EXPECT_NEAR(settled.flux, flux, 1e-12 * flux);
  EXPECT_NEAR(settled.chemical, chemical, 1e-12 * chemical);
  for (int32_t kind = 1; kind <= 4; ++kind)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(settled.momentum[kind][c], momentum[kind][c], 1e-12 * std::fabs(momentum[kind][c]))
          << "kind " << kind << " axis " << c;
  EXPECT_EQ(settle_particles(one_pass.a, 50.0, false).chemical, 0.0) << "without erosion";
  EXPECT_EQ(settle_particles(one_pass.a, 50.0, false).flux, 0.0) << "a leaver is booked once";
}

TEST(ParticleUpdatePhases, TheSettlingPassIsTheSameOnAnyTeam) {
  const int64_t grain = thread_work_grain_ns;
  const int before = omp_get_max_threads();
  thread_work_grain_ns = 0;
  std::vector<ParticleSettling> results;
  std::vector<std::vector<float>> velocities;
  for (int threads : {1, 2, 3, 4}) {
    omp_set_num_threads(threads);
    Particles s = settling_particles(5000);
    results.push_back(settle_particles(s.a, 50.0, true));
    // Half the charge's particles reach their detonation time.
    for (int32_t p = s.a.first(2); p <= s.a.last(2); ++p) {
      s.active[p - 1] = 0;
      s.tdet[p - 1] = p % 2 == 0 ? 0.5f : 2.0f;
    }
    EXPECT_EQ(activate_detonated_particles(s.a, 1.0), 1) << threads;
    EXPECT_EQ(s.active[s.a.first(2)], 1);
    EXPECT_EQ(s.active[s.a.first(2) - 1], 0);
    velocities.push_back(s.velo);
    velocities.back().insert(velocities.back().end(), s.eint.begin(), s.eint.end());
  }
  omp_set_num_threads(before);
  thread_work_grain_ns = grain;
  for (size_t k = 1; k < results.size(); ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(results[k].flux, results[0].flux);
    EXPECT_EQ(results[k].chemical, results[0].chemical);
    for (int32_t kind = 1; kind <= 4; ++kind)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(results[k].momentum[kind][c], results[0].momentum[kind][c]);
    EXPECT_EQ(velocities[k], velocities[0]);
  }
}

// A charge particle partly burned (the device's burn) has put the burned
// fraction of its release into its velocity and internal energy already:
// leaving, it carries its kinetic and internal energy and the unburned
// fraction f of Q + m |E_v|^2 / 2; held by an element, it holds that
// fraction. Counting the whole release booked the burned part twice.
TEST(ParticleUpdatePhases, APartlyBurnedChargeLeavesAndIsHeldWithItsUnburnedShareOnly) {
  for (const float f : {1.0f, 0.4f, 0.0f}) {
    SCOPED_TRACE(f);
    Particles s(0, 2, 0, 0);
    for (int32_t p = 1; p <= 2; ++p) {
      s.mass[p - 1] = 2.0f;
      s.place(p, 0.1 * p, 0.0, 0.0, 3.0, 4.0, 0.0);
      s.eint[p - 1] = 100.0f;
      s.edet[5 * (p - 1)] = 20.0f;      // E_v: m |E_v|^2 / 2 = 400
      s.edet[5 * (p - 1) + 3] = 500.0f;  // Q
      s.cinit[5 * (p - 1) + 2] = f;
    }
    s.leak[0] = 1;          // the first leaves
    s.element[2] = 7;       // the second is held by an element
    const double release = 500.0 + 400.0;
    const ParticleSettling settled = settle_particles(s.a, 0.0, true);
    EXPECT_DOUBLE_EQ(settled.flux, 100.0 + 25.0 + f * release);
    EXPECT_DOUBLE_EQ(settled.chemical, f * release);
  }
}

TEST(ParticleUpdatePhases, ASharedTriggerCurveIsReadOncePerUpdate) {
  // Particles 1, 3, 4 wait for curve 7, particle 2 for curve 9, particle 5
  // has none: curves 7 and 9 are read once each, 0 never; the triggers
  // stand as they were when no curve fires.
  Particles s(0, 5, 0, 0);
  s.fdet = {7, 9, 7, 7, 0};
  std::vector<int32_t> read, fired;
  const auto value = [&](int32_t k) {
    read.push_back(k);
    return k == 9 && read.size() > 2 ? 1.0 : 0.0;
  };
  const auto fire = [&](int32_t k) {
    fired.push_back(k);
    for (int32_t& f : s.fdet)
      if (f == k) f = 0;
  };
  check_trigger_curves(s.a, value, fire);
  EXPECT_EQ(read, (std::vector<int32_t>{7, 9}));
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(s.fdet, (std::vector<int32_t>{7, 9, 7, 7, 0}));
  // Next update curve 9 turns positive: it fires once, its particle is
  // free; curve 7 is read once more.
  check_trigger_curves(s.a, value, fire);
  EXPECT_EQ(read, (std::vector<int32_t>{7, 9, 7, 9}));
  EXPECT_EQ(fired, (std::vector<int32_t>{9}));
  EXPECT_EQ(s.fdet, (std::vector<int32_t>{7, 0, 7, 7, 0}));
}

}  // namespace

// Gravity's work on a free SPH-type particle is the kinetic energy it adds
// over the velocity update, also at the first update, whose velocity update
// is half a step; a clamped particle ends the update at rest, so gravity
// does no work on it.
TEST(ParticleIntegration, GravityWorksOverTheVelocityUpdateAndNotOnClampedParticles) {
  struct Case {
    double time_step, mid_step;
    int32_t clamp;
  };
  const Case cases[] = {{1e-3, 0.5e-3, 0}, {1e-3, 1e-3, 0}, {1e-3, 0.8e-3, 0}, {1e-3, 0.5e-3, 1}};
  const double saved[3] = {particle_gravity_acceleration[0], particle_gravity_acceleration[1],
                           particle_gravity_acceleration[2]};
  particle_gravity_acceleration[0] = 0.0;
  particle_gravity_acceleration[1] = 0.0;
  particle_gravity_acceleration[2] = -10.0;
  for (const Case& c : cases) {
    Particles s(0, 0, 0, 1);
    s.place(1, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0);
    s.mass[0] = 2.0f;
    s.clamp[0] = c.clamp;
    s.a.f(1)[2] = -20.0f;  // m g
    const double before = s.kinetic();
    ParticleTotals t{};
    integrate_particles(s.a, open_box, reflecting, c.time_step, c.mid_step, c.time_step, t);
    if (c.clamp == 1) {
      EXPECT_EQ(t.gravity_work, 0.0);
    } else {
      EXPECT_NEAR(t.gravity_work, s.kinetic() - before, 1e-6 * before) << "mid step " << c.mid_step;
    }
  }
  for (int k = 0; k < 3; ++k) particle_gravity_acceleration[k] = saved[k];
}
