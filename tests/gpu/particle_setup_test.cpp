// What the device particle step takes from the hand-over: class counts
// from the sub-domain records, the SPH-type group limit, the curve values.
#include "gpu/particle_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "particle_records.h"

namespace {

TEST(ParticleSetup, ClassesFollowTheCodesAndReservationsAboveTheLastCodeHoldNone) {
  const auto records = particle_subdomain_records(
      {{1000, 50}, {2500, 7}, {1999, 3}, {3000, 20}, {4000, 11}, {4999, 4}, {5000, 99}, {0, 2}});
  const ParticleClassCounts c = particle_class_counts(records.data(), 8);
  EXPECT_EQ(c.count[0], 55u);  // 50 + 3 + 2
  EXPECT_EQ(c.count[1], 7u);
  EXPECT_EQ(c.count[2], 20u);
  EXPECT_EQ(c.count[3], 15u);
  EXPECT_EQ(c.start[1], 55u);
  EXPECT_EQ(c.start[2], 62u);
  EXPECT_EQ(c.start[3], 82u);
  EXPECT_EQ(c.sph_groups, 2);
}

TEST(ParticleSetup, TenSphTypeSubDomainsAreTakenAndElevenStopTheRun) {
  std::vector<std::pair<int32_t, int32_t>> list(10, {4100, 5});
  auto records = particle_subdomain_records(list);
  check_device_sph_groups(particle_class_counts(records.data(), 10));
  list.push_back({4100, 5});
  records = particle_subdomain_records(list);
  const ParticleClassCounts c = particle_class_counts(records.data(), 11);
  EXPECT_EXIT(
      check_device_sph_groups(c), testing::ExitedWithCode(1),
      "has 11 SPH-type sub-domains; the particle step on the GPU \\(\\*GPU\\) takes at most 10");
}

TEST(ParticleSetup, CurveValuesReachTheLargestLastPairOfAllCurves) {
  std::vector<int32_t> curves(30, 0);
  curves[2] = 12;   // curve 1 ends at pair 12
  curves[12] = 40;  // curve 2 at pair 40
  curves[22] = 0;   // curve 3 (a function) has no pairs
  EXPECT_EQ(particle_curve_real_count(curves.data(), 3), 80u);
  EXPECT_EQ(particle_curve_real_count(curves.data(), 0), 0u);
}

}  // namespace
