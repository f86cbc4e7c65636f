// The device particle motion kernels against the host: the integration
// with the faces of the box against integrate_particles on the same
// arrays, the gas flow velocity against a brute-force neighbourhood sum,
// and the momentum planes.
#include "gpu/kernels/particle_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/kernels/particle_binning.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/particle_grid.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "particles/particle_arrays_fixture.h"
#include "particles/particle_step.h"

namespace {

using kernel_test::DeviceArray;
using particles::Vec4;

// Runs the particle motion kernels on small clouds and compares the results with the host
// integration, with sums formed directly in the test, or with hand values. Each test builds its
// input in host vectors, copies it to device arrays, launches on the null stream and synchronizes
// before it reads back. Output arrays whose untouched or zero entries matter are filled with a
// marker first, so that a skipped write can be told from a written result.
class ParticleMotion : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device(2147483647, 512, 3);
  }
};

// Sets particle p (0-based) of the cloud in place.
void set_particle(PhaseParticles& c, int32_t p, float x, float y, float z, float vx, float vy,
                  float vz, float m, float r) {
  c.mass[p] = m;
  c.rad[p] = r;
  c.place(p + 1, x, y, z, vx, vy, vz);
}

// Lays the four classes end to end: each start is the sum of the counts before it, so counts of
// 40, 20, 30 and 30 give starts 0, 40, 60 and 90. The host counts are read from index 1. The box
// holds three low faces, then three high ones, and the wall codes keep that order. Fields not set
// here stay zero.
particles::ParticleGridParams move_grid(const PhaseParticles& c, const float box[6],
                                        const int32_t codes[6]) {
  particles::ParticleGridParams g{};
  uint64_t start = 0;
  for (int k = 0; k < 4; ++k) {
    g.class_start[k] = start;
    g.class_count[k] = static_cast<uint64_t>(c.a.count[k + 1]);
    start += g.class_count[k];
  }
  for (int a = 0; a < 3; ++a) {
    g.box_lo[a] = box[a];
    g.box_hi[a] = box[3 + a];
  }
  for (int f = 0; f < 6; ++f) g.wall_code[f] = codes[f];
  return g;
}

TEST_F(ParticleMotion, IntegrationAndFacesMatchTheHostIntegration) {
  PhaseParticles c(40, 20, 30, 30);
  const size_t n = c.mass.size();
  std::mt19937 random(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f), s(-1.0f, 1.0f);
  for (size_t p = 0; p < n; ++p) {
    // C++ leaves the order of these draws within one call open, but the comparison does not depend
    // on it: host and device start from the same arrays.
    set_particle(c, static_cast<int32_t>(p), u(random), u(random), u(random), 40 * s(random),
                 40 * s(random), 40 * s(random), 0.5f + u(random), 0.005f + 0.02f * u(random));
    for (int k = 0; k < 3; ++k) c.force[4 * p + k] = 500 * s(random);
    if (p % 11 == 3) c.leak[p] = 1;   // out of the step
    if (p % 7 == 2) c.active[p] = 0;  // not accelerated (and a grain not held)
  }
  // Placed cases (0-based): gas mirrored at x-low, gas through the open
  // y-high face, a grain held less than its radius beyond z-low, a grain
  // mirrored beyond its radius, an SPH-type particle stopped at x-high.
  set_particle(c, 0, 0.001f, 0.5f, 0.5f, -2.0f, 0.0f, 0.0f, 1.0f, 0.01f);
  set_particle(c, 1, 0.5f, 0.999f, 0.5f, 0.0f, 5.0f, 0.0f, 1.0f, 0.01f);
  set_particle(c, 60, 0.5f, 0.5f, 0.001f, 0.0f, 0.0f, -5.0f, 2.0f, 0.01f);
  set_particle(c, 61, 0.5f, 0.5f, 0.001f, 0.0f, 0.0f, -30.0f, 2.0f, 0.01f);
  set_particle(c, 90, 0.999f, 0.5f, 0.5f, 2.0f, 0.0f, 0.0f, 3.0f, 0.01f);
  // With no force the velocities change only at the faces, so the end states can be worked out by
  // hand from position + velocity * 0.001.
  for (size_t p : {0u, 1u, 60u, 61u, 90u}) {
    c.leak[p] = 0;
    c.active[p] = 1;
    for (int k = 0; k < 3; ++k) c.force[4 * p + k] = 0.0f;
  }
  const float box[6] = {0, 0, 0, 1, 1, 1};
  const double box_d[6] = {0, 0, 0, 1, 1, 1};
  // In the order of the box, entry 4 is the y-high face, the one left open.
  const int32_t codes[6] = {1, 1, 1, 1, 0, 1};
  const double dt = 1e-3, dt_prev = 0.8e-3, mid = 0.5 * (dt + dt_prev);

  // These copies must be taken before integrate_particles runs, because it moves the cloud in
  // place and the device has to start from the same state.
  std::vector<Vec4> pos(n), vel(n);
  std::vector<uint32_t> inactive(n), moving(n);
  for (size_t p = 0; p < n; ++p) {
    pos[p] = {c.coord[4 * p], c.coord[4 * p + 1], c.coord[4 * p + 2], c.coord[4 * p + 3]};
    vel[p] = {c.velo[4 * p], c.velo[4 * p + 1], c.velo[4 * p + 2], c.velo[4 * p + 3]};
    inactive[p] = c.leak[p] == 1 ? 1u : 0u;
    moving[p] = c.active[p] != 0 ? 1u : 0u;
  }
  DeviceArray<Vec4> d_pos(pos), d_vel(vel);
  DeviceArray<uint32_t> d_inactive(inactive), d_moving(moving);
  DeviceArray<float> d_force(c.force);
  // The -1 marks entries the kernel has not written: each one left over would pull the summed work
  // below the host's total.
  DeviceArray<double> d_work(n, -1.0);
  const ParticleMoveArrays arrays{d_inactive.get(), d_moving.get(), d_pos.get(),
                                  d_vel.get(),      d_force.get(),  d_work.get()};
  launch_update_coord(arrays, move_grid(c, box, codes), dt, mid, n, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);

  ParticleTotals t;
  integrate_particles(c.a, box_d, codes, dt, mid, dt_prev, t);

  const auto dp = d_pos.read(), dv = d_vel.read();
  const auto di = d_inactive.read();
  const auto dw = d_work.read();
  double work = 0.0;
  for (size_t p = 0; p < n; ++p) {
    SCOPED_TRACE(p);
    const float* hx = &c.coord[4 * p];
    const float* hv = &c.velo[4 * p];
    // The tolerance is absolute near zero and relative for large values: 1e-6 at 0, about 4.1e-5
    // at a speed of 40.
    EXPECT_NEAR(dp[p].x, hx[0], 1e-6 * (1 + std::fabs(hx[0])));
    EXPECT_NEAR(dp[p].y, hx[1], 1e-6 * (1 + std::fabs(hx[1])));
    EXPECT_NEAR(dp[p].z, hx[2], 1e-6 * (1 + std::fabs(hx[2])));
    EXPECT_NEAR(dv[p].x, hv[0], 1e-6 * (1 + std::fabs(hv[0])));
    EXPECT_NEAR(dv[p].y, hv[1], 1e-6 * (1 + std::fabs(hv[1])));
    EXPECT_NEAR(dv[p].z, hv[2], 1e-6 * (1 + std::fabs(hv[2])));
    EXPECT_EQ(di[p] == 1, c.leak[p] == 1);
    work += dw[p];
  }
  EXPECT_NEAR(work, t.contact_work, 1e-6 * t.contact_work);
  // Makes sure the cloud did work at the faces, so that the comparison above is not one of two
  // zeros.
  EXPECT_GT(t.contact_work, 0.0);
  // The placed cases.
  EXPECT_NEAR(dp[0].x, 0.001f, 1e-6);  // 0.001 - 0.002 mirrored
  EXPECT_EQ(dv[0].x, 2.0f);
  EXPECT_EQ(di[1], 1u);       // through the open face
  // 0.001 - 0.005 = -0.004 lies within the radius of 0.01, so position and velocity stay as they
  // are.
  EXPECT_LT(dp[60].z, 0.0f);  // held: left beyond the face for the spring
  EXPECT_EQ(dv[60].z, -5.0f);
  // 0.001 - 0.030 = -0.029 is farther out than the radius of 0.01, so the grain is reflected and
  // its velocity changes sign.
  EXPECT_GT(dp[61].z, 0.0f);  // beyond its radius: mirrored
  EXPECT_EQ(dv[61].z, 30.0f);
  EXPECT_EQ(dp[90].x, 1.0f);  // stopped at the face
  EXPECT_EQ(dv[90].x, 0.0f);
  // The whole kinetic energy lost in the stop is booked as work: 0.5 * 3 * 2 * 2 = 6.
  EXPECT_DOUBLE_EQ(dw[90], 0.5 * 3.0 * 2.0 * 2.0);
}

// The reference visits every pair of gas particles and selects neighbours by cell distance, not by
// radius, so it needs no sorting and checks the binning along with the flow sums.
TEST_F(ParticleMotion, FlowVelocityIsTheMassAverageOfTheActiveGasAroundEachGasParticle) {
  const uint64_t n_gas = 300, n = 400;  // 100 soil grains that the flow ignores
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f), s(-1.0f, 1.0f);
  std::vector<Vec4> pos(n), vel(n);
  std::vector<uint32_t> inactive(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    pos[i] = {u(random), u(random), u(random), 0.05f};
    vel[i] = {10 * s(random), 10 * s(random), 10 * s(random), 1.0f + u(random)};
    inactive[i] = i % 13 == 5 ? 1u : 0u;
  }
  pos[7] = {3.0f, 3.0f, 3.0f, 0.05f};  // far from all (the grid is 0..3.1): alone
  const float box[6] = {0, 0, 0, 3.1f, 3.1f, 3.1f};
  ParticleGridSizes sizes;
  sizes.max_radius = 0.05f;
  sizes.gas = sizes.soil = true;
  sizes.cell_capacity = particle_cell_capacity(n, false);
  const ParticleGridShape shape = make_particle_grid(box, sizes);
  particles::ParticleGridParams g{};
  for (int a = 0; a < 3; ++a) {
    g.grid_lo[a] = shape.lo[a];
    g.cell_size[a] = shape.cell[a];
    g.grid_dims[a] = shape.dims[a];
  }
  // The gas fills two classes, 0 to 199 and 200 to 299; the reference sums over both without
  // regard to the split. Storage from 300 on belongs to the soil.
  g.class_start[1] = 200;
  g.class_start[2] = g.class_start[3] = n_gas;
  // A neighbourhood spans five cells along an axis, two to either side, so at least six cells
  // leave something outside it.
  ASSERT_GE(g.grid_dims[0], 6u);

  const uint64_t capacity = sizes.cell_capacity;
  DeviceArray<Vec4> d_pos(pos), d_vel(vel), work_pos(n), work_vel(n),
      flow(n_gas, Vec4{-7, -7, -7, -7});
  DeviceArray<uint32_t> d_inactive(inactive), hash(n), index(n), start(capacity, 0u),
      end(capacity, 0u);
  DeviceArray<float> spread(n_gas, 0.0f), kinetic(n_gas, 0.0f);
  CachedAllocator allocator;
  // The order is fixed by the data: the hashes are the sort keys, sorting carries the particle
  // indices along, and the reordering needs sorted hashes to find where each cell starts and ends.
  // The flow pass then reads sorted positions and velocities, and index leads back to the original
  // numbering in which the results are checked.
  launch_calculate_hash(hash.get(), index.get(), d_pos.get(), d_inactive.get(), g, n, nullptr);
  sort_by_key_on_stream(hash.get(), index.get(), n, allocator, nullptr);
  launch_reorder_cell_start(start.get(), end.get(), work_pos.get(), work_vel.get(), hash.get(),
                            index.get(), d_pos.get(), d_vel.get(), n, capacity, nullptr);
  launch_flow(d_inactive.get(), start.get(), end.get(), work_pos.get(), work_vel.get(), index.get(),
              flow.get(), spread.get(), kinetic.get(), g, n, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto f = flow.read();
  const auto sp = spread.read(), ke = kinetic.read();

  const auto cell_of = [&](const Vec4& p, int a) {
    return particles::particle_cell_coordinate(g, a == 0 ? p.x : a == 1 ? p.y : p.z, a);
  };
  int32_t checked = 0;
  for (uint64_t k = 0; k < n_gas; ++k) {
    SCOPED_TRACE(k);
    // Inactive particles and the lone particle 7 must keep the values the arrays were filled with:
    // -7 in the flow, 0 in the spread.
    if (inactive[k] != 0 || k == 7) {
      EXPECT_EQ(f[k].x, -7.0f);
      EXPECT_EQ(sp[k], 0.0f);
      continue;
    }
    double m = 0, mv[3] = {0, 0, 0}, count = 0;
    for (uint64_t j = 0; j < n_gas; ++j) {
      if (j == k || inactive[j] != 0) continue;
      bool near = true;
      for (int a = 0; a < 3; ++a)
        near = near && std::abs(cell_of(pos[j], a) - cell_of(pos[k], a)) <= 2;
      if (!near) continue;
      m += vel[j].w;
      mv[0] += vel[j].w * vel[j].x;
      mv[1] += vel[j].w * vel[j].y;
      mv[2] += vel[j].w * vel[j].z;
      count += 1;
    }
    ASSERT_GT(m, 0.0);
    const double ux = mv[0] / m, uy = mv[1] / m, uz = mv[2] / m;
    // The mean velocity is weighted by mass, but the spread is a plain average over the
    // neighbours, and it needs the finished mean, hence a second pass. Masses 1 and 2 with x
    // velocities 0 and 3 give ux = 2 and a spread of (4 + 1) / 2 = 2.5.
    double spread_ref = 0;
    for (uint64_t j = 0; j < n_gas; ++j) {
      if (j == k || inactive[j] != 0) continue;
      bool near = true;
      for (int a = 0; a < 3; ++a)
        near = near && std::abs(cell_of(pos[j], a) - cell_of(pos[k], a)) <= 2;
      if (near)
        spread_ref += ((vel[j].x - ux) * (vel[j].x - ux) + (vel[j].y - uy) * (vel[j].y - uy) +
                       (vel[j].z - uz) * (vel[j].z - uz)) /
                      count;
    }
    EXPECT_NEAR(f[k].x, ux, 1e-4 * (1 + std::fabs(ux)));
    EXPECT_NEAR(f[k].y, uy, 1e-4 * (1 + std::fabs(uy)));
    EXPECT_NEAR(f[k].z, uz, 1e-4 * (1 + std::fabs(uz)));
    EXPECT_NEAR(sp[k], spread_ref, 1e-4 * spread_ref);
    // Combines the particle's own mass with the velocity of its surroundings, not with its own
    // velocity.
    EXPECT_NEAR(ke[k], 0.5 * vel[k].w * (ux * ux + uy * uy + uz * uz), 1e-4 * (1 + ke[k]));
    ++checked;
  }
  // Guards against a loop that skips nearly everything: of 300 gas particles 23 are inactive and
  // one is alone, which leaves 276.
  EXPECT_GT(checked, 200);
}

TEST_F(ParticleMotion, MomentumPlanesHoldMassTimesVelocityAndZeroForInactiveParticles) {
  const std::vector<Vec4> vel = {{1, 2, 3, 2}, {4, 5, 6, 0.5f}, {7, 8, 9, 10}};
  DeviceArray<Vec4> d_vel(vel);
  DeviceArray<uint32_t> inactive(std::vector<uint32_t>{0, 1, 0});
  // Filled with 99 so that the zeros of the inactive particle have to be written by the kernel.
  DeviceArray<float> momentum(9, 99.0f);
  launch_energy_momentum(inactive.get(), d_vel.get(), momentum.get(), 3, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // All x components come first, then y, then z, so component a of particle k is at 3 * a + k: the
  // third particle's x momentum, 7 * 10 = 70, is at index 2.
  EXPECT_EQ(momentum.read(), (std::vector<float>{2, 0, 70, 4, 0, 80, 6, 0, 90}));
}

}  // namespace
