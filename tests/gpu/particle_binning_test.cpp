// The device particle grid and binning: grid shapes over a table of boxes
// and particle mixes, the dynamic grid test, and the binning of a random
// cloud against a stable sort on the host.
#include "gpu/kernels/particle_binning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/particle_grid.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using kernel_test::DeviceArray;
using particles::Vec4;

struct GridCase {
  const char* what;
  float box[6];
  ParticleGridSizes sizes;
  uint32_t dims[3];
};

ParticleGridSizes grid_sizes(float h, float r, bool gas, bool soil, bool sph, uint64_t capacity) {
  ParticleGridSizes s;
  s.max_smoothing_length = h;
  s.max_radius = r;
  s.gas = gas;
  s.soil = soil;
  s.sph = sph;
  s.cell_capacity = capacity;
  return s;
}

TEST(ParticleGrid, ShapesFollowTheParticleSizesAndStayWithinTheCapacity) {
  const GridCase cases[] = {
      // SPH-type particles alone: edge h over the box widened by the radius.
      {"sph alone",
       {0, 0, 0, 1.5f, 1.5f, 1.5f},
       grid_sizes(0.25f, 0.25f, false, false, true, 1000),
       {8, 8, 8}},
      // With gas as well the edge is the diameter.
      {"sph and gas",
       {0, 0, 0, 1.5f, 1.5f, 1.5f},
       grid_sizes(0.25f, 0.25f, true, false, true, 1000),
       {4, 4, 4}},
      // Gas alone: no widening.
      {"gas", {0, 0, 0, 2, 1, 0.5f}, grid_sizes(0, 0.125f, true, false, false, 1000), {8, 4, 2}},
      // An extent below the edge keeps one cell.
      {"thin axis",
       {0, 0, 0, 2, 2, 0.1f},
       grid_sizes(0, 0.125f, true, false, false, 1000),
       {8, 8, 1}},
      // 1000 cells over a limit of 999: the edge from the volume gives 10 a
      // side, then all three tied axes go down together.
      {"three tied",
       {0, 0, 0, 10, 10, 10},
       grid_sizes(0, 0.05f, true, false, false, 1001),
       {9, 9, 9}},
      // Two tied largest axes go down together, the third stays.
      {"two tied", {0, 0, 0, 10, 10, 5}, grid_sizes(0, 0.05f, true, false, false, 501), {9, 9, 5}},
      // One, two and three particles without high explosive: one cell.
      {"N = 1",
       {0, 0, 0, 10, 10, 10},
       grid_sizes(0, 0.05f, true, false, false, particle_cell_capacity(1, false)),
       {1, 1, 1}},
      {"N = 2",
       {0, 0, 0, 10, 10, 10},
       grid_sizes(0, 0.05f, true, false, false, particle_cell_capacity(2, false)),
       {1, 1, 1}},
      {"N = 3",
       {0, 0, 0, 10, 10, 10},
       grid_sizes(0, 0.05f, true, false, false, particle_cell_capacity(3, false)),
       {1, 1, 1}},
      // Particles of no size: the capacity still bounds the grid.
      {"zero radius", {0, 0, 0, 1, 1, 1}, grid_sizes(0, 0, true, false, false, 10), {2, 2, 2}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ParticleGridShape g = make_particle_grid(c.box, c.sizes);
    EXPECT_EQ(g.dims[0], c.dims[0]);
    EXPECT_EQ(g.dims[1], c.dims[1]);
    EXPECT_EQ(g.dims[2], c.dims[2]);
    EXPECT_LE(uint64_t{g.dims[0]} * g.dims[1] * g.dims[2] + 2,
              std::max<uint64_t>(3, c.sizes.cell_capacity));
    for (int a = 0; a < 3; ++a)
      EXPECT_FLOAT_EQ(g.cell[a] * static_cast<float>(g.dims[a]), g.extent[a]);
  }
}

TEST(ParticleGrid, CapacityIsOneCellAParticleTenWithHighExplosiveAndNeverBelowThree) {
  EXPECT_EQ(particle_cell_capacity(1, false), 3u);
  EXPECT_EQ(particle_cell_capacity(2, false), 3u);
  EXPECT_EQ(particle_cell_capacity(500, false), 500u);
  EXPECT_EQ(particle_cell_capacity(500, true), 5000u);
}

TEST(ParticleGrid, DynamicGridEndsWhenParticlesLeaveTheBoxOrFillSixtyPercent) {
  const float domain[6] = {0, 0, 0, 10, 10, 10};
  const ParticleGridSizes sizes = grid_sizes(0, 0.25f, true, false, false, 100000);
  ParticleGridShape shape;
  const float lo[3] = {1, 1, 1}, small[3] = {3, 3, 3};
  EXPECT_TRUE(particle_grid_fits(domain, lo, small, sizes, shape));
  EXPECT_FLOAT_EQ(shape.lo[0], 1.0f);
  EXPECT_FLOAT_EQ(shape.hi[2], 3.0f);
  EXPECT_EQ(shape.dims[0], 4u);
  const float low[3] = {0, 0, 0}, big[3] = {9, 9, 8};  // 648 of 1000: above 60 %
  EXPECT_FALSE(particle_grid_fits(domain, low, big, sizes, shape));
  const float fits[3] = {8, 8, 9};  // 576 of 1000
  EXPECT_TRUE(particle_grid_fits(domain, low, fits, sizes, shape));
  const float outside[3] = {3, 10.5f, 3};
  EXPECT_FALSE(particle_grid_fits(domain, lo, outside, sizes, shape));
}

class ParticleBinning : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device(2147483647, 512, 3);
  }

  // Bins the cloud on the device and checks every result against a stable
  // sort of the host's hashes.
  void bin_and_compare(const std::vector<Vec4>& pos, const std::vector<uint32_t>& inactive,
                       const particles::ParticleGridParams& grid, uint64_t capacity) {
    const uint64_t n = pos.size();
    std::vector<Vec4> vel(n);
    for (uint64_t i = 0; i < n; ++i) vel[i] = {float(i), -float(i), 0.5f, 1.0f + float(i)};
    DeviceArray<Vec4> d_pos(pos), d_vel(vel), work_pos(n), work_vel(n);
    DeviceArray<uint32_t> d_inactive(inactive), hash(n), index(n), start(capacity, 0u),
        end(capacity, 0u);
    CachedAllocator allocator;
    launch_calculate_hash(hash.get(), index.get(), d_pos.get(), d_inactive.get(), grid, n, nullptr);
    sort_by_key_on_stream(hash.get(), index.get(), n, allocator, nullptr);
    launch_reorder_cell_start(start.get(), end.get(), work_pos.get(), work_vel.get(), hash.get(),
                              index.get(), d_pos.get(), d_vel.get(), n, capacity, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);

    std::vector<uint32_t> keys(n), order(n);
    const uint32_t overflow = particles::particle_overflow_cell(grid);
    for (uint64_t i = 0; i < n; ++i)
      keys[i] = inactive[i] != 0
                    ? overflow
                    : particles::particle_cell_hash(grid, pos[i].x, pos[i].y, pos[i].z);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> ref_start(capacity, 0), ref_end(capacity, 0);
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t k = keys[order[i]];
      if (i == 0 || k != keys[order[i - 1]]) ref_start[k] = static_cast<uint32_t>(i);
      ref_end[k] = static_cast<uint32_t>(i + 1);
    }
    EXPECT_EQ(index.read(), order);
    const auto sorted_hash = hash.read();
    for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(sorted_hash[i], keys[order[i]]) << i;
    EXPECT_EQ(start.read(), ref_start);
    EXPECT_EQ(end.read(), ref_end);
    const auto wp = work_pos.read(), wv = work_vel.read();
    for (uint64_t i = 0; i < n; ++i) {
      ASSERT_EQ(wp[i].x, pos[order[i]].x) << i;
      ASSERT_EQ(wp[i].w, pos[order[i]].w) << i;
      ASSERT_EQ(wv[i].x, vel[order[i]].x) << i;
      ASSERT_EQ(wv[i].w, vel[order[i]].w) << i;
    }
  }

  static particles::ParticleGridParams grid_record(const float box[6],
                                                   const ParticleGridSizes& sizes) {
    const ParticleGridShape s = make_particle_grid(box, sizes);
    particles::ParticleGridParams g{};
    for (int a = 0; a < 3; ++a) {
      g.grid_lo[a] = s.lo[a];
      g.grid_hi[a] = s.hi[a];
      g.cell_size[a] = s.cell[a];
      g.grid_dims[a] = s.dims[a];
    }
    return g;
  }
};

TEST_F(ParticleBinning,
       CellsAndSortedCopiesMatchAStableSortAndInactiveParticlesGoToTheOverflowCell) {
  const uint64_t n = 1500;  // three reorder blocks
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-0.1f, 1.1f);  // some outside the grid: folded back
  std::vector<Vec4> pos(n);
  std::vector<uint32_t> inactive(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    pos[i] = {u(random), u(random), u(random), 0.02f};
    inactive[i] = i % 9 == 4 ? 1u : 0u;
  }
  const float box[6] = {0, 0, 0, 1, 1, 1};
  const uint64_t capacity = particle_cell_capacity(n, false);
  const auto grid = grid_record(box, grid_sizes(0, 0.02f, true, false, false, capacity));
  ASSERT_EQ(grid.grid_dims[0], 11u);  // 1331 cells of the 1498 allowed
  bin_and_compare(pos, inactive, grid, capacity);
  // The inactive particles close the sorted order.
  const uint32_t overflow = particles::particle_overflow_cell(grid);
  EXPECT_EQ(overflow, 1332u);
}

TEST_F(ParticleBinning, OneAndTwoParticlesBinIntoTheSmallestGrid) {
  const float box[6] = {0, 0, 0, 4, 4, 4};
  for (uint64_t n : {1u, 2u}) {
    SCOPED_TRACE(n);
    std::vector<Vec4> pos = {{3.5f, 0.5f, 2.0f, 0.1f}, {0.5f, 3.5f, 1.0f, 0.1f}};
    pos.resize(n);
    const uint64_t capacity = particle_cell_capacity(n, false);
    const auto grid = grid_record(box, grid_sizes(0, 0.1f, true, false, false, capacity));
    bin_and_compare(pos, std::vector<uint32_t>(n, 0), grid, capacity);
  }
}

}  // namespace
