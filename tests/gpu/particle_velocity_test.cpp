// The device velocity phase on small fixtures: gas pair collisions keep
// momentum and the energy relative to the flow, non-mutual and separating
// partners take the plain update, a gas particle against a grain takes
// the whole negative surplus, grain springs of pairs and faces with their
// energies, works, step-centred kinetic energies and step bound.
#include "gpu/kernels/particle_velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "particles/particle_arrays_fixture.h"
#include "particles/particle_step.h"

namespace {

using kernel_test::DeviceArray;
using particles::Vec4;

// One velocity phase over particles given on the host; counts of air, high
// explosive and soil.
struct VelocityRun {
  uint64_t counts[4] = {0, 0, 0, 0};
  std::vector<Vec4> pos, vel, flow;
  std::vector<float> force, ratio, eint, soil_k, soil_mu, soil_c, soil_cap;
  std::vector<int32_t> partner, list;
  std::vector<uint32_t> inactive, moving;
  uint64_t slots = 1;
  int32_t codes[6] = {0, 0, 0, 0, 0, 0};
  double dt = 1e-3, dt_prev = 1e-3;
  // Results.
  std::vector<Vec4> pos_out, vel_out;
  std::vector<float> eint_out, energy_a, energy_b, energy_c, step_limit, gas_kinetic, soil_kinetic;
  std::vector<uint32_t> marks, collided;

  VelocityRun(uint64_t air, uint64_t he, uint64_t soil) {
    counts[0] = air;
    counts[1] = he;
    counts[2] = soil;
    const uint64_t n = air + he + soil;
    pos.assign(n, Vec4{0, 0, 0, 0.1f});
    vel.assign(n, Vec4{0, 0, 0, 1.0f});
    flow.assign(std::max<uint64_t>(1, air + he), Vec4{0, 0, 0, 0});
    force.assign(4 * n, 0.0f);
    ratio.assign(n, 0.0f);
    eint.assign(n, 0.0f);
    soil_k.assign(std::max<uint64_t>(1, soil), 1000.0f);
    soil_mu.assign(soil_k.size(), 0.0f);
    soil_c.assign(soil_k.size(), 0.0f);
    soil_cap.assign(soil_k.size(), 1.0f);
    partner.assign(n, -1);
    list.assign(n, -1);
    inactive.assign(n, 0);
    moving.assign(n, 1);
  }

  void run() {
    const uint64_t n = pos.size(), soil = counts[2], gas = counts[0] + counts[1];
    particles::ParticleGridParams g{};
    uint64_t start = 0;
    for (int k = 0; k < 4; ++k) {
      g.class_start[k] = start;
      g.class_count[k] = counts[k];
      start += counts[k];
    }
    for (int a = 0; a < 3; ++a) {
      g.box_lo[a] = -10;
      g.box_hi[a] = 10;
    }
    g.box_lo[2] = 0;
    for (int f = 0; f < 6; ++f) g.wall_code[f] = codes[f];
    DeviceArray<Vec4> d_pos(pos), d_vel(vel), d_flow(flow), d_pos_out(pos), d_vel_out(vel), d_accelerated(vel);
    DeviceArray<float> d_force(force), d_ratio(ratio), d_eint(eint), d_eint_out(n, -1.0f),
        k(soil_k), mu(soil_mu), c(soil_c), cap(soil_cap), ea(std::max<uint64_t>(1, soil), 0.0f),
        eb(std::max<uint64_t>(1, soil), 0.0f), ec(std::max<uint64_t>(1, soil), 0.0f),
        limit(std::max<uint64_t>(1, soil), 0.0f), kinetic(std::max<uint64_t>(1, gas), 0.0f),
        kinetic_soil(std::max<uint64_t>(1, soil), 0.0f);
    DeviceArray<int32_t> d_partner(partner), d_list(list);
    DeviceArray<uint32_t> d_inactive(inactive), d_moving(moving), d_marks(n, 0u), d_collided(n, 0u);
    const VelArrays va{d_collided.get(), d_inactive.get(), d_marks.get(),   d_list.get(),
                       d_partner.get(),  d_pos_out.get(),  d_vel_out.get(), d_force.get(),
                       d_flow.get(),     d_moving.get(), d_accelerated.get()};
    const SoilArrays sa{k.get(), cap.get(), mu.get(), c.get()};
    const EnergyArrays eas{ea.get(),         eb.get(),      ec.get(),
                           nullptr,          nullptr,       d_eint.get(),
                           d_eint_out.get(), kinetic.get(), kinetic_soil.get(),
                           d_ratio.get(),    limit.get()};
    launch_vel_mix(va, sa, eas, d_pos.get(), d_vel.get(), g, dt_prev, dt, slots, n, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    pos_out = d_pos_out.read();
    vel_out = d_vel_out.read();
    eint_out = d_eint_out.read();
    energy_a = ea.read();
    energy_b = eb.read();
    energy_c = ec.read();
    step_limit = limit.read();
    gas_kinetic = kinetic.read();
    soil_kinetic = kinetic_soil.read();
    marks = d_marks.read();
    collided = d_collided.read();
  }

  // Kinetic energy relative to u plus stored energy of particles a and b.
  double pair_energy(bool after, int32_t a, int32_t b, const float u[3]) const {
    double sum = 0.0;
    for (int32_t p : {a, b}) {
      const Vec4 v = after ? vel_out[p] : vel[p];
      const double w[3] = {v.x - u[0], v.y - u[1], v.z - u[2]};
      sum +=
          0.5 * v.w * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) + (after ? eint_out[p] : eint[p]);
    }
    return sum;
  }
};

class ParticleVelocity : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
  }
};

TEST_F(ParticleVelocity, GasPairsKeepMomentumAndTheirEnergyRelativeToTheFlow) {
  struct Case {
    const char* what;
    Vec4 p1, v1;
    float g, e0;
    bool surplus;  // the impulse cannot keep the energy: the stored energies give
  };
  const Case cases[] = {
      {"overlapping head-on", {0.15f, 0, 0, 0.1f}, {-2, 0, 0, 3}, 0.0f, 0.0f, false},
      {"meeting in the step", {0.2005f, 0, 0, 0.1f}, {-2, 0, 0, 3}, 0.5f, 0.2f, false},
      {"oblique, stored energies too small",
       {0.15f, 0.05f, 0, 0.1f},
       {-1, 2, 0, 3},
       1.0f,
       0.0f,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelocityRun r(2, 0, 0);
    r.pos = {{0, 0, 0, 0.1f}, c.p1};
    r.vel = {{1, 0, 0, 2}, c.v1};
    r.flow[0] = {0.3f, 0, 0, 0};
    r.ratio = {c.g, c.g};
    r.eint = {c.e0, c.e0};
    r.partner = {1, 0};
    r.run();
    const float u[3] = {0.3f, 0, 0};
    EXPECT_EQ(r.marks, (std::vector<uint32_t>{1, 1}));
    for (int a = 0; a < 3; ++a) {
      const auto comp = [a](const Vec4& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
      const double before = r.vel[0].w * comp(r.vel[0]) + r.vel[1].w * comp(r.vel[1]);
      const double after =
          r.vel_out[0].w * comp(r.vel_out[0]) + r.vel_out[1].w * comp(r.vel_out[1]);
      EXPECT_NEAR(after, before, 1e-5 * (1 + std::fabs(before)));
    }
    const double e_before = r.pair_energy(false, 0, 1, u), e_after = r.pair_energy(true, 0, 1, u);
    EXPECT_NEAR(e_after, e_before, 1e-5 * e_before);
    // They approached; now they separate, or with the least-excess impulse
    // (equal ratios) no longer approach.
    const Vec4 d{r.pos_out[1].x - r.pos_out[0].x, r.pos_out[1].y - r.pos_out[0].y, 0, 0};
    const float separating =
        d.x * (r.vel_out[1].x - r.vel_out[0].x) + d.y * (r.vel_out[1].y - r.vel_out[0].y);
    if (c.surplus) {
      EXPECT_NEAR(separating, 0.0f, 1e-5f);
    } else {
      EXPECT_GT(separating, 0.0f);
    }
    EXPECT_LT(d.x * (r.vel[1].x - r.vel[0].x) + d.y * (r.vel[1].y - r.vel[0].y), 0.0f);
    // Each keeps g times its new kinetic energy relative to u, less an equal
    // share of the surplus when there is one.
    double share[2];
    for (int p = 0; p < 2; ++p) {
      const Vec4 v = r.vel_out[p];
      const double k = 0.5 * v.w * ((v.x - u[0]) * (v.x - u[0]) + v.y * v.y + v.z * v.z);
      share[p] = r.eint_out[p] - c.g * k;
    }
    if (c.surplus) {
      EXPECT_LT(share[0], -0.1);
      EXPECT_NEAR(share[0], share[1], 1e-5 * std::fabs(share[0]));
    } else {
      EXPECT_NEAR(share[0], 0.0, 1e-5);
      EXPECT_NEAR(share[1], 0.0, 1e-5);
    }
    if (c.p1.x == 0.15f) {  // overlapping: collide in place
      EXPECT_NEAR(r.pos_out[1].x, 0.15f, 1e-6);
      EXPECT_NEAR(r.pos_out[0].x, 0.0f, 1e-6);
    }
  }
}

TEST_F(ParticleVelocity, NonMutualAndSeparatingPartnersTakeThePlainUpdate) {
  VelocityRun r(4, 0, 0);
  r.pos = {{0, 0, 0, 0.1f}, {0.15f, 0, 0, 0.1f}, {0.3f, 0, 0, 0.1f}, {0.45f, 0, 0, 0.1f}};
  r.vel = {{1, 0, 0, 2}, {-1, 0, 0, 2}, {-1, 0, 0, 2}, {5, 0, 0, 2}};
  r.partner = {1, 2, 3, 2};  // 0 chose 1, 1 chose 2; 2 and 3 are mutual but separate
  for (int p = 0; p < 4; ++p) r.force[4 * p] = 100.0f * (p + 1);
  r.dt_prev = 0.8e-3;
  r.run();
  const double mid = 0.9e-3;
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_FLOAT_EQ(r.vel_out[p].x, static_cast<float>(r.vel[p].x + mid * 100.0 * (p + 1) / 2.0));
    EXPECT_EQ(r.marks[p], 0u);
    EXPECT_EQ(r.pos_out[p].x, r.pos[p].x);
  }
}

TEST_F(ParticleVelocity, GasAgainstAGrainTakesTheWholeNegativeSurplus) {
  VelocityRun r(1, 0, 1);
  r.pos = {{0, 0, 0, 0.02f}, {0.1f, 0, 0, 0.1f}};  // contact radius 0.1 + min(0.05, 0.06)
  r.vel = {{3, 6, 0, 1}, {0, 0, 0, 4}};
  r.ratio = {1.0f, 1.0f};
  r.partner = {1, 0};
  r.slots = 1;
  r.run();
  const float u[3] = {0, 0, 0};
  EXPECT_EQ(r.marks, (std::vector<uint32_t>{1, 1}));
  EXPECT_NEAR(r.pair_energy(true, 0, 1, u), r.pair_energy(false, 0, 1, u),
              1e-5 * r.pair_energy(false, 0, 1, u));
  // The grain keeps g times its new kinetic energy, no share of the surplus.
  const Vec4 w = r.vel_out[1];
  EXPECT_NEAR(r.eint_out[1], 0.5 * w.w * (w.x * w.x + w.y * w.y + w.z * w.z), 1e-6);
  EXPECT_LT(r.eint_out[0],
            0.5 * (r.vel_out[0].x * r.vel_out[0].x + r.vel_out[0].y * r.vel_out[0].y));
  EXPECT_NEAR(r.vel[0].w * r.vel[0].x,
              r.vel_out[0].w * r.vel_out[0].x + r.vel_out[1].w * r.vel_out[1].x, 1e-5);
}

// A gas particle hits a grain that its neighbour's spring pushes back
// against it. The forces act first: the pair meets with the grain's
// velocity after its spring's kick, and the collision keeps the momentum
// and the energy of those velocities (relative to the flow); the grain goes
// on as if it met the gas at mid-step. Met with the velocity before the
// kick, the collision kept the energy of velocities the grain no longer
// had: the spring's work went astray by its force times the collision's
// change of velocity, a loss where the gas drives grains into each other.
TEST_F(ParticleVelocity, GasMeetsAGrainWithTheVelocityAfterTheStepsForces) {
  VelocityRun r(1, 0, 2);
  const float overlap = 0.02f;
  r.pos = {{-0.11f, 0, 0, 0.02f}, {0, 0, 0, 0.1f}, {0.2f - overlap, 0, 0, 0.1f}};
  r.vel = {{40, 3, 0, 0.5f}, {2, 0, 0, 4}, {0, 0, 0, 4}};
  r.ratio = {0.5f, 0.0f, 0.0f};
  r.eint = {300.0f, 0.0f, 0.0f};
  r.partner = {1, 0, -1};
  r.list = {-1, 2, 1};
  r.soil_k = {1e5f, 1e5f};
  r.run();
  ASSERT_EQ(r.marks, (std::vector<uint32_t>{1, 1, 0}));
  const double mid = 1e-3, kick = -mid * 1e5 * overlap / 4.0;  // the spring pushes grain 1 back
  Vec4 accelerated = r.vel[1];
  accelerated.x += static_cast<float>(kick);
  const float u[3] = {0, 0, 0};
  double before = 0.5 * r.vel[0].w * (r.vel[0].x * r.vel[0].x + r.vel[0].y * r.vel[0].y) + r.eint[0];
  before += 0.5 * accelerated.w * accelerated.x * accelerated.x;
  const double after = r.pair_energy(true, 0, 1, u);
  EXPECT_NEAR(after, before, 1e-5 * before) << "kept the energy of the velocities before the kick";
  EXPECT_NEAR(r.vel_out[0].w * r.vel_out[0].x + r.vel_out[1].w * r.vel_out[1].x,
              r.vel[0].w * r.vel[0].x + accelerated.w * accelerated.x, 1e-5);
  // The grain moves by dt/2 times the collision's change of velocity.
  EXPECT_NEAR(r.pos_out[1].x, 0.5 * 1e-3 * (accelerated.x - r.vel_out[1].x), 1e-7);
  EXPECT_GT(r.vel_out[1].x, accelerated.x) << "the gas pushed the grain";
}

TEST_F(ParticleVelocity, GrainSpringsOfPairsAndFacesWithTheirEnergiesWorksAndStepBound) {
  VelocityRun r(0, 0, 3);
  const float delta = 0.01f, depth = 0.02f;
  r.pos = {{0, 0, 1, 0.1f}, {0.2f - delta, 0, 1, 0.1f}, {5, 0, -depth, 0.1f}};
  r.vel = {{0.5f, 0, 0, 2}, {-0.5f, 0, 0, 2}, {0, 0, 0, 3}};
  r.soil_c = {4.0f, 4.0f, 4.0f};
  r.list = {1, 0, -1};
  r.codes[2] = 1;  // z-low reflects
  r.dt_prev = 0.8e-3;
  r.run();
  const double mid = 0.9e-3, k = 1000.0, dv_n = -1.0;
  // Pair: spring k delta pushing apart, damping c dv_n resisting the approach.
  const double f0 = -k * delta + 4.0 * dv_n * -1.0 * -1.0;
  EXPECT_NEAR(r.vel_out[0].x, 0.5 + mid * f0 / 2.0, 1e-5);
  EXPECT_NEAR(r.vel_out[1].x, -0.5 - mid * f0 / 2.0, 1e-5);
  EXPECT_NEAR(r.energy_a[0] + r.energy_a[1], 0.5 * k * delta * delta, 1e-6);
  for (int p = 0; p < 2; ++p) {
    const double fd = 4.0 * dv_n * (p == 0 ? 1.0 : -1.0);
    const double work = -0.5 * 0.8e-3 * fd * r.vel[p].x - 0.5 * 1e-3 * fd * r.vel_out[p].x;
    EXPECT_NEAR(r.energy_b[p], work, 1e-9) << p;
    EXPECT_GT(r.energy_b[p], 0.0f);
    EXPECT_NEAR(r.step_limit[p], 0.5 * std::sqrt(2.0 / k), 1e-7);
  }
  // A grain's kinetic energy step-centred: m v . v' / 2 (v' without a
  // collision's impulse), 0 for the grain that starts at rest.
  for (int p = 0; p < 3; ++p) {
    const double centred =
        0.5 * r.vel[p].w *
        (double{r.vel[p].x} * r.vel_out[p].x + double{r.vel[p].y} * r.vel_out[p].y +
         double{r.vel[p].z} * r.vel_out[p].z);
    EXPECT_NEAR(r.soil_kinetic[p], centred, 1e-6) << p;
  }
  // Face: k depth back into the box, 1/2 k depth^2 elastic.
  EXPECT_NEAR(r.vel_out[2].z, mid * k * depth / 3.0, 1e-6);
  EXPECT_NEAR(r.energy_a[2], 0.5 * k * depth * depth, 1e-7);
  EXPECT_NEAR(r.step_limit[2], 0.5 * std::sqrt(3.0 / k), 1e-7);
  EXPECT_EQ(r.energy_c[0], 0.0f);  // no friction
}

}  // namespace

namespace {

// The face spring of a grain on the device against the host's grain
// springs on the same grain: force, spring energy and step bound.
TEST_F(ParticleVelocity, FaceSpringOfAGrainMatchesTheHostGrainSprings) {
  const double box[6] = {-10, -10, 0, 10, 10, 10};
  const int32_t codes[6] = {0, 0, 1, 0, 0, 0};
  for (const float depth : {0.005f, 0.02f, 0.09f}) {
    SCOPED_TRACE(depth);
    PhaseParticles host(0, 0, 1, 0);
    host.grains(1000.0, 0.0, 0.0, 1.0);
    host.mass[0] = 3.0f;
    host.place(1, 0.0, 0.0, -depth);
    ParticleExtremes extremes;
    extremes.soil_radius = 0.1;
    ParticleBuckets buckets = host.buckets();
    const SoilGrainSprings springs =
        soil_grain_springs(host.a, extremes, buckets, 1e-3, box, codes);

    VelocityRun r(0, 0, 1);
    r.pos = {{0, 0, -depth, 0.1f}};
    r.vel = {{0, 0, 0, 3}};
    r.codes[2] = 1;
    r.run();
    const double mid = 1e-3;
    EXPECT_NEAR(r.vel_out[0].z * 3.0 / mid, host.force[2], 1e-6 * std::fabs(host.force[2]));
    EXPECT_NEAR(r.energy_a[0], springs.elastic, 1e-6 * springs.elastic);
    EXPECT_NEAR(r.step_limit[0], springs.step_limit, 1e-6 * springs.step_limit);
  }
}

}  // namespace
