// The device collision search against a brute-force search over the same
// neighbour cells: contact lists and partners for every class pair and
// all eight sweep directions; no slots, a full list counted.
#include "gpu/kernels/particle_collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/kernels/particle_binning.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/particle_grid.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using kernel_test::DeviceArray;
using particles::Vec4;

// All eight sign combinations appear once. The reference contacts are worked out once per mix,
// outside the loop over these rows, so the device has to find the same contacts whichever way it
// walks the cells.
const int32_t sweep_signs[8][3] = {{1, 1, 1},  {1, -1, 1},  {-1, -1, 1},  {-1, 1, 1},
                                   {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}};

// Indexed by the particles' original numbers, not their sorted places. `list` is laid out slot by
// slot: entry slot * n + k is particle k's contact in that slot, and -1 marks an unused one.
// `partner` holds one particle or -1, and `full` is nonzero where a list ran out of slots.
struct SearchResult {
  std::vector<int32_t> list, partner;
  std::vector<uint32_t> full;
};

class ParticleCollision : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device(2147483647, 512, 3);
  }

  // The grid record over the unit box for the class counts.
  static particles::ParticleGridParams search_grid(const uint64_t counts[4], float radius,
                                                   float h) {
    ParticleGridSizes sizes;
    sizes.max_radius = radius;
    sizes.max_smoothing_length = h;
    // Classes 0 and 1 are both gas, so either one sets the flag.
    sizes.gas = counts[0] + counts[1] > 0;
    sizes.soil = counts[2] > 0;
    sizes.sph = counts[3] > 0;
    sizes.cell_capacity = 100000;
    const float box[6] = {0, 0, 0, 1, 1, 1};
    const ParticleGridShape shape = make_particle_grid(box, sizes);
    particles::ParticleGridParams g{};
    uint64_t start = 0;
    for (int a = 0; a < 3; ++a) {
      g.grid_lo[a] = shape.lo[a];
      g.cell_size[a] = shape.cell[a];
      g.grid_dims[a] = shape.dims[a];
    }
    // The classes lie one after another in particle order: counts 60, 40, 50, 50 give starts 0,
    // 60, 100, 150. An empty class shares its start with the next one.
    for (int k = 0; k < 4; ++k) {
      g.class_start[k] = start;
      g.class_count[k] = counts[k];
      start += counts[k];
    }
    // Two SPH-type sub-domains of different smoothing lengths.
    g.sph_domain_count = 2;
    g.sph_domains[0].first_index = 0;
    g.sph_domains[0].h = h;
    // Counted from the start of class 3, not from particle 0. With 50 such particles the second
    // sub-domain begins at the 26th, and its smoothing length is half the first's.
    g.sph_domains[1].first_index = static_cast<uint32_t>(counts[3] / 2);
    g.sph_domains[1].h = 0.5f * h;
    return g;
  }

  static SearchResult search(const std::vector<Vec4>& pos, const std::vector<Vec4>& vel,
                             const std::vector<uint32_t>& inactive,
                             const particles::ParticleGridParams& g, uint64_t slots,
                             const int32_t signs[3], float window) {
    const uint64_t n = pos.size();
    // The two entries beyond the grid cells make room for the overflow cell of inactive particles,
    // which the binning test finds at cells + 1 (1332 for 1331 cells).
    const uint64_t capacity = uint64_t{g.grid_dims[0]} * g.grid_dims[1] * g.grid_dims[2] + 2;
    DeviceArray<Vec4> d_pos(pos), d_vel(vel), work_pos(n), work_vel(n);
    DeviceArray<uint32_t> d_inactive(inactive), hash(n), index(n), start(capacity, 0u),
        end(capacity, 0u), full(n, 0u);
    // At least one entry, so that zero slots still give a real array. The -1 fill matters: readers
    // take the first -1 in a particle's slots as the end of its list.
    DeviceArray<int32_t> list(std::max<uint64_t>(1, slots * n), -1), partner(n, -1);
    CachedAllocator allocator;
    // The order is fixed: the hashes are the sort keys, the sort carries the original numbers
    // along in `index`, and the reorder step needs both to fill the cell ranges and sorted copies
    // that the collision search reads.
    launch_calculate_hash(hash.get(), index.get(), d_pos.get(), d_inactive.get(), g, n, nullptr);
    sort_by_key_on_stream(hash.get(), index.get(), n, allocator, nullptr);
    launch_reorder_cell_start(start.get(), end.get(), work_pos.get(), work_vel.get(), hash.get(),
                              index.get(), d_pos.get(), d_vel.get(), n, capacity, nullptr);
    launch_collision(d_inactive.get(), list.get(), partner.get(), full.get(), start.get(),
                     end.get(), work_pos.get(), work_vel.get(), index.get(), n, slots, signs, g,
                     window, nullptr);
    // The results may be read only after the device has finished. EXPECT is used because ASSERT
    // cannot return from a function that has a result.
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    return {list.read(), partner.read(), full.read()};
  }
};

// Strict comparisons step over empty classes: with counts 60, 0, 60, 0 the starts are 0, 60, 60,
// 120, so particle 60 fails the first two tests and falls in class 2.
uint32_t class_index(const particles::ParticleGridParams& g, uint64_t k) {
  return k < g.class_start[1] ? 0 : k < g.class_start[2] ? 1 : k < g.class_start[3] ? 2 : 3;
}

TEST_F(ParticleCollision, ListsAndPartnersMatchABruteForceSearchForEveryMixAndSweep) {
  const uint64_t mixes[][4] = {
      {60, 40, 50, 50}, {80, 40, 0, 0}, {0, 0, 120, 0}, {0, 0, 0, 120}, {60, 0, 60, 0}};
  const float radius = 0.02f, h = 0.08f, window = 2e-3f;
  for (const auto& counts : mixes) {
    const uint64_t n = counts[0] + counts[1] + counts[2] + counts[3];
    SCOPED_TRACE(::testing::Message()
                 << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3]);
    const auto g = search_grid(counts, radius, h);
    // A seed fixed by the mix keeps each cloud the same from run to run.
    std::mt19937 random(static_cast<uint32_t>(n + counts[2]));
    std::uniform_real_distribution<float> u(0.0f, 0.35f), s(-1.0f, 1.0f), r(0.5f, 1.0f);
    std::vector<Vec4> pos(n), vel(n);
    std::vector<uint32_t> inactive(n, 0);
    for (uint64_t i = 0; i < n; ++i) {
      pos[i] = {u(random), u(random), u(random), radius * r(random)};
      vel[i] = {50 * s(random), 50 * s(random), 50 * s(random), 1.0f};
      inactive[i] = i % 17 == 6 ? 1u : 0u;
    }
    const uint64_t slots = 100;
    // Brute force: every active particle in the 27 cells around.
    std::vector<std::set<int32_t>> lists(n);
    std::vector<int32_t> partners(n, -1);
    // Gas particles (air and high explosive alike) that already overlap
    // all meet at t = 0: any of the earliest is a valid choice.
    std::vector<std::set<int32_t>> earliest(n);
    for (uint64_t k = 0; k < n; ++k) {
      // An inactive particle keeps an empty list and partner -1, and the device must report the
      // same for it.
      if (inactive[k] != 0) continue;
      const uint32_t ci = class_index(g, k);
      const bool gas_i = ci <= 1;
      const float h_i =
          ci == 3 ? particles::sph_smoothing_length(g, static_cast<uint32_t>(k - g.class_start[3]))
                  : 0;
      float best_t = 1e20f, best_d = 1e20f;
      for (uint64_t q = 0; q < n; ++q) {
        if (q == k || inactive[q] != 0) continue;
        // Pairs more than one cell apart on some axis are left out even if they would meet within
        // the window, because the device looks no further either.
        bool near = true;
        for (int a = 0; a < 3; ++a) {
          const float pk = a == 0 ? pos[k].x : a == 1 ? pos[k].y : pos[k].z;
          const float pq = a == 0 ? pos[q].x : a == 1 ? pos[q].y : pos[q].z;
          near = near && std::abs(particles::particle_cell_coordinate(g, pk, a) -
                                  particles::particle_cell_coordinate(g, pq, a)) <= 1;
        }
        if (!near) continue;
        const uint32_t cj = class_index(g, q);
        const bool gas_j = cj <= 1;
        const float d[3] = {pos[q].x - pos[k].x, pos[q].y - pos[k].y, pos[q].z - pos[k].z};
        const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Grains are listed on overlap alone, whether or not they approach.
        if (ci == 2 && cj == 2) {
          if (dist < pos[k].w + pos[q].w) lists[k].insert(static_cast<int32_t>(q));
        } else if (ci == 3 && cj == 3) {
          const float h_j =
              particles::sph_smoothing_length(g, static_cast<uint32_t>(q - g.class_start[3]));
          // Within the larger smoothing length, widened by the distance
          // the pair closes over twice the window.
          const float dv[3] = {vel[q].x - vel[k].x, vel[q].y - vel[k].y, vel[q].z - vel[k].z};
          const float speed = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
          // With a larger smoothing length of 0.08 and a relative speed of 10, the reach is 0.08 +
          // 2 * 0.002 * 10 = 0.12.
          if (dist < std::max(h_i, h_j) + 2.0f * window * speed) lists[k].insert(static_cast<int32_t>(q));
        } else {
          // Without gas in the pair, one is class 2 and the other class 3, and the neighbour
          // counts as at rest. Only k's own motion then decides the approach, so one may take the
          // other as partner without the reverse.
          const Vec4 vj = gas_i || gas_j ? vel[q] : Vec4{0, 0, 0, 0};
          const float dv[3] = {vj.x - vel[k].x, vj.y - vel[k].y, vj.z - vel[k].z};
          const float approach = d[0] * dv[0] + d[1] * dv[1] + d[2] * dv[2];
          // A negative product means the pair is closing; pairs at relative rest are dropped too.
          if (!(approach < 0.0f)) continue;
          if (!(gas_i && gas_j)) {
            const float rr = particles::pair_contact_radius(gas_i, pos[k].w, gas_j, pos[q].w);
            // The nearest overlapping particle wins. Once one is found, gas impacts no longer
            // matter, whichever came first in the loop, since the check below looks at `partners`
            // first.
            if (dist < rr && dist < best_d) {
              best_d = dist;
              partners[k] = static_cast<int32_t>(q);
            }
          } else if (best_d == 1e20f) {
            const float t = particles::time_of_impact(d[0], d[1], d[2], dv[0], dv[1], dv[2], dist,
                                                      pos[k].w + pos[q].w);
            // Ties are kept and a strictly earlier time clears the set: times 0.001, 0, 0 leave
            // the last two.
            if (t >= 0.0f && t <= window && t <= best_t) {
              if (t < best_t) earliest[k].clear();
              best_t = t;
              earliest[k].insert(static_cast<int32_t>(q));
            }
          }
        }
      }
    }
    int64_t listed = 0, paired = 0;
    for (uint64_t k = 0; k < n; ++k) listed += static_cast<int64_t>(lists[k].size());
    for (uint64_t k = 0; k < n; ++k) paired += partners[k] >= 0 || !earliest[k].empty() ? 1 : 0;
    // Guards against a cloud so sparse that empty results would agree with each other.
    if (counts[2] + counts[3] > 0) {
      EXPECT_GT(listed, 0);
    }
    if (counts[0] + counts[1] > 0) {
      EXPECT_GT(paired, 10);
    }
    for (const auto& signs : sweep_signs) {
      SCOPED_TRACE(::testing::Message() << signs[0] << " " << signs[1] << " " << signs[2]);
      const SearchResult got = search(pos, vel, inactive, g, slots, signs, window);
      for (uint64_t k = 0; k < n; ++k) {
        std::set<int32_t> found;
        // Compared as sets, because the order of the slots may change with the sweep.
        for (uint64_t slot = 0; slot < slots && got.list[slot * n + k] != -1; ++slot)
          found.insert(got.list[slot * n + k]);
        ASSERT_EQ(found, lists[k]) << k;
        if (partners[k] >= 0 || earliest[k].empty()) {
          ASSERT_EQ(got.partner[k], partners[k]) << k;
        } else {
          ASSERT_EQ(earliest[k].count(got.partner[k]), 1u) << k;
        }
        // Shows that 100 slots were enough, so no list above was cut short.
        ASSERT_EQ(got.full[k], 0u) << k;
      }
    }
  }
}

TEST_F(ParticleCollision, NoSlotsSearchNothingAndAFullListIsCounted) {
  // Five grains overlapping each other in one spot, and two air particles
  // overlapping and approaching beside them.
  const uint64_t counts[4] = {2, 0, 5, 0};
  const auto g = search_grid(counts, 0.05f, 0.0f);
  // The air pair is 0.05 apart with radii summing to 0.1, and closes at 2.
  std::vector<Vec4> pos = {{0.5f, 0.5f, 0.5f, 0.05f}, {0.55f, 0.5f, 0.5f, 0.05f}};
  std::vector<Vec4> vel = {{1, 0, 0, 1}, {-1, 0, 0, 1}};
  for (int k = 0; k < 5; ++k) {
    // The outermost grains are 0.04 apart, also under 0.1, so each of the five touches the other
    // four.
    pos.push_back({0.2f + 0.01f * k, 0.2f, 0.2f, 0.05f});
    vel.push_back({0, 0, 0, 1});
  }
  const std::vector<uint32_t> inactive(7, 0);
  const SearchResult none = search(pos, vel, inactive, g, 0, sweep_signs[0], 1e-3f);
  // Even the approaching air pair gets no partner when there are no slots.
  EXPECT_EQ(none.partner, std::vector<int32_t>(7, -1));
  EXPECT_EQ(none.full, std::vector<uint32_t>(7, 0u));
  const SearchResult two = search(pos, vel, inactive, g, 2, sweep_signs[3], 1e-3f);
  EXPECT_EQ(two.partner[0], 1);
  EXPECT_EQ(two.partner[1], 0);
  for (uint64_t k = 2; k < 7; ++k) {
    // The count is 1 although two neighbours did not fit: it marks the particle, not each lost
    // contact.
    EXPECT_EQ(two.full[k], 1u) << k;  // four neighbours, two slots
    EXPECT_NE(two.list[k], -1);
    // Offset 7 is the particle count, so this is the second slot.
    EXPECT_NE(two.list[7 + k], -1);
  }
  EXPECT_EQ(two.full[0], 0u);
  const SearchResult four = search(pos, vel, inactive, g, 4, sweep_signs[6], 1e-3f);
  EXPECT_EQ(four.full, std::vector<uint32_t>(7, 0u));  // exactly full: nothing dropped
}

}  // namespace
