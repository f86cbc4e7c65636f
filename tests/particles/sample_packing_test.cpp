// The sample packing the set-up tiles its charges and gas volumes with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "particles/sample_packing.h"

namespace {

TEST(SamplePacking, SpheresDoNotOverlapEvenAcrossTheCubeFaces) {
  // A cell list of 19^3 cells (each wider than two of the largest radii):
  // every pair closer than that is in neighbouring cells, the faces of the
  // cube wrapping round to the periodic copies.
  constexpr int cells = 19;
  std::vector<std::vector<int>> members(cells * cells * cells);
  const auto cell_of = [](double x) { return std::min(cells - 1, static_cast<int>(x * cells)); };
  for (int i = 0; i < sample_sphere_count; ++i) {
    const SampleSphere& s = particle_sample[i];
    members[(cell_of(s.z) * cells + cell_of(s.y)) * cells + cell_of(s.x)].push_back(i);
  }
  int overlaps = 0;
  double closest = 1e30;
  for (int i = 0; i < sample_sphere_count; ++i) {
    const SampleSphere& a = particle_sample[i];
    const int c[3] = {cell_of(a.x), cell_of(a.y), cell_of(a.z)};
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int n = (((c[2] + dz + cells) % cells) * cells + (c[1] + dy + cells) % cells) * cells +
                        (c[0] + dx + cells) % cells;
          for (int j : members[n]) {
            if (j <= i) continue;
            const SampleSphere& b = particle_sample[j];
            double d2 = 0.0;
            for (const double d : {a.x - b.x, a.y - b.y, a.z - b.z}) {
              const double w = d - std::nearbyint(d);  // nearest periodic copy
              d2 += w * w;
            }
            const double gap = std::sqrt(d2) / (a.radius + b.radius);
            closest = std::min(closest, gap);
            if (gap < 1.0) ++overlaps;
          }
        }
  }
  EXPECT_EQ(overlaps, 0) << "closest pair at " << closest << " of its contact distance";
}

TEST(SamplePacking, RadiiCentresAndFill) {
  double smallest = 1.0, largest = 0.0;
  for (const SampleSphere& s : particle_sample) {
    smallest = std::min(smallest, s.radius);
    largest = std::max(largest, s.radius);
    for (double c : {s.x, s.y, s.z}) {
      EXPECT_GE(c, 0.0);
      EXPECT_LT(c, 1.0);
    }
  }
  EXPECT_GE(smallest, 0.02394);
  EXPECT_LE(largest, 0.02567);
  EXPECT_NEAR(sample_packing_fill(), 0.6263, 0.01);
  EXPECT_EQ(particle_sample[0].radius, 0.024485);
  EXPECT_NEAR(particle_sample[0].x, 0.0471, 1e-12);
  EXPECT_NEAR(particle_sample[0].y, 0.1410, 1e-12);
  EXPECT_NEAR(particle_sample[0].z, 0.7730, 1e-12);
}

}  // namespace
