// The detonation front through the high-explosive slots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/curves/curve_fixture.h"
#include "particles/particle_detonation.h"
#include "particles/particle_random.h"
#include "particles/sample_packing.h"

namespace {

// Slots at random positions in boxes (x0, x1) x (0, 2) x (0, 2), about
// eight a unit volume, radius 0.25: the hop radius is 1.75, about three
// and a half spacings, as in a packed charge (seven radii).
struct Charge {
  std::vector<float> coord;
  std::vector<int32_t> state;
  void add_box(double x0, double x1, int32_t n, uint64_t stream) {
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t index = stream * 1000000 + static_cast<uint64_t>(i);
      coord.push_back(static_cast<float>(x0 + (x1 - x0) * uniform_draw(3, RandomPurpose::erosion_kick, index, 0)));
      coord.push_back(2.0f * uniform_draw(3, RandomPurpose::erosion_kick, index, 1));
      coord.push_back(2.0f * uniform_draw(3, RandomPurpose::erosion_kick, index, 2));
      coord.push_back(0.25f);
      state.push_back(0);
    }
  }
  DetonationSlots slots(double speed) const {
    DetonationSlots s;
    s.count = static_cast<int32_t>(state.size());
    s.coord = coord.data();
    s.state = state.data();
    s.first_radius = 0.25;
    s.velocity = [speed](int32_t, double) { return speed; };
    return s;
  }
  double distance(size_t q, const double x[3]) const {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) d2 += (coord[4 * q + a] - x[a]) * (coord[4 * q + a] - x[a]);
    return std::sqrt(d2);
  }
};

TEST(DetonationFront, ASlabLitAtOneEndBurnsAtTheDetonationVelocity) {
  // A TNT slab of 4 x 0.2 x 0.2 cut from four cells of the sample packing
  // (as the set-up fills a charge), radius 0.022: the hop is 0.154, about
  // three and a half particle spacings. Lit at the centre of one end.
  std::vector<float> coord;
  for (int cell = 0; cell < 4; ++cell)
    for (const SampleSphere& s : particle_sample)
      if (s.y < 0.2 && s.z < 0.2) {
        coord.insert(coord.end(), {static_cast<float>(cell + s.x), static_cast<float>(s.y),
                                   static_cast<float>(s.z), 0.022f});
      }
  const int32_t n = static_cast<int32_t>(coord.size() / 4);
  const std::vector<int32_t> state(static_cast<size_t>(n), 0);
  const double speed = 6930.0;
  DetonationSlots slots;
  slots.count = n;
  slots.coord = coord.data();
  slots.state = state.data();
  slots.first_radius = 0.022;
  slots.velocity = [speed](int32_t, double) { return speed; };
  const DetonationPoint point{{0.0, 0.1, 0.1}, 0.0, 1e10, 0, 0};
  const double hop = 7.0 * slots.first_radius;
  std::vector<float> time(static_cast<size_t>(n));
  std::vector<int32_t> trigger(static_cast<size_t>(n), -1);
  const double tmax = detonation_front(slots, {&point, 1}, time.data(), trigger.data());
  double latest = 0.0;
  for (int32_t q = 0; q < n; ++q) {
    const double dx = coord[4 * q] - point.x[0], dy = coord[4 * q + 1] - point.x[1], dz = coord[4 * q + 2] - point.x[2];
    const double straight = std::sqrt(dx * dx + dy * dy + dz * dz) / speed;
    // A chain of hops is never shorter than the straight line, and through
    // a packed charge the fastest chain is hardly longer: every slot beyond
    // two hops (closer in, one bend of a hop is a large share of the way),
    // also at the slab's edges and corners, within 3 %.
    EXPECT_GE(time[q], straight * (1.0 - 1e-6)) << q;
    if (straight * speed > 2.0 * hop) {
      EXPECT_LE(time[q], 1.03 * straight) << q << " at " << straight * speed;
    }
    EXPECT_EQ(trigger[q], 0);
    latest = std::max(latest, double{time[q]});
  }
  EXPECT_EQ(tmax, latest);
}

TEST(DetonationFront, RangeModeGapsTriggersAndVelocityCurves) {
  // Two slabs 3 apart (more than the hop of 1.4), lit at the first one.
  Charge c;
  c.add_box(0.0, 10.0, 320, 1);
  const size_t first_slab = c.state.size();
  c.add_box(13.0, 23.0, 320, 2);
  std::vector<float> time(c.state.size());
  std::vector<int32_t> trigger(c.state.size(), 0);
  {
    const DetonationPoint point{{0.0, 1.0, 1.0}, 1e-3, 1e10, 0, 0};
    detonation_front(c.slots(1000.0), {&point, 1}, time.data(), trigger.data());
    for (size_t q = 0; q < c.state.size(); ++q) {
      if (q < first_slab) {
        EXPECT_LT(time[q], 1e19f) << "the first slab burns";
      } else {
        EXPECT_EQ(time[q], 1e20f) << "beyond the gap nothing is reached";
      }
    }
  }
  {
    // Mode 1: every slot within R straight from the point, through the gap.
    const DetonationPoint point{{0.0, 1.0, 1.0}, 0.0, 30.0, 1, 0};
    detonation_front(c.slots(1000.0), {&point, 1}, time.data(), trigger.data());
    for (size_t q = 0; q < c.state.size(); ++q)
      EXPECT_NEAR(time[q], c.distance(q, point.x) / 1000.0, 1e-6 * time[q]) << q;
  }
  {
    // A range cuts the front short; a trigger function is carried along.
    const DetonationPoint point{{0.0, 1.0, 1.0}, 0.0, 5.0, 0, 7};
    detonation_front(c.slots(1000.0), {&point, 1}, time.data(), trigger.data());
    for (size_t q = 0; q < c.state.size(); ++q) {
      const bool near = c.distance(q, point.x) <= 5.0;
      if (near) {
        EXPECT_EQ(trigger[q], 7) << q;
      } else {
        EXPECT_EQ(time[q], 1e20f) << q;
      }
    }
  }
  {
    // A velocity curve is read at the path length: 1 + s gives a slot lit
    // straight from the point the time d / (1 + d).
    DetonationSlots s = c.slots(0.0);
    s.velocity = [](int32_t, double path) { return 1.0 + path; };
    const DetonationPoint point{{0.0, 1.0, 1.0}, 0.0, 30.0, 1, 0};
    detonation_front(s, {&point, 1}, time.data(), trigger.data());
    for (size_t q = 0; q < c.state.size(); ++q) {
      const double d = c.distance(q, point.x);
      EXPECT_NEAR(time[q], d / (1.0 + d), 1e-5) << q;
    }
  }
}

TEST(DetonationFront, EmptySlotsAreSkippedAndAFarPointLightsTheNearest) {
  Charge c;
  c.add_box(0.0, 10.0, 320, 1);
  c.state[0] = 1;
  std::vector<float> time(c.state.size());
  std::vector<int32_t> trigger(c.state.size(), 0);
  // The point lies 50 away from the charge: no slot within a hop, so the
  // nearest slots light first and the front runs from there.
  const DetonationPoint point{{60.0, 1.0, 1.0}, 0.0, 1e10, 0, 0};
  detonation_front(c.slots(1000.0), {&point, 1}, time.data(), trigger.data());
  EXPECT_EQ(time[0], 1e20f) << "an empty slot is never lit";
  for (size_t q = 1; q < c.state.size(); ++q) EXPECT_GE(time[q], c.distance(q, point.x) / 1000.0 * (1 - 1e-6));
  for (size_t q = 1; q < c.state.size(); ++q) EXPECT_LT(time[q], 1e19f);
}

}  // namespace

namespace {

// Slots along a U: out along x from the origin, across in y, back along x,
// 0.25 apart (radius 0.1: a hop of 0.7, reached below 0.35). The legs lie
// 1.5 apart, beyond a hop.
struct UChain {
  std::vector<float> coord;
  std::vector<int32_t> state;
  void add(double x, double y) {
    coord.insert(coord.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f, 0.1f});
    state.push_back(0);
  }
  UChain() {
    for (int i = 0; i <= 12; ++i) add(0.25 * i, 0.0);
    for (int j = 1; j <= 6; ++j) add(3.0, 0.25 * j);
    for (int i = 11; i >= 0; --i) add(0.25 * i, 1.5);
  }
  DetonationSlots slots() const {
    DetonationSlots s;
    s.count = static_cast<int32_t>(state.size());
    s.coord = coord.data();
    s.state = state.data();
    s.first_radius = 0.1;
    s.velocity = [](int32_t, double) { return 1000.0; };
    return s;
  }
};

TEST(CurveDetonation, AFrontRoundAGapArrivesLaterThanTheStraightLine) {
  UChain u;
  const size_t n = u.state.size();
  std::vector<float> time(n, 5.0f);
  std::vector<int32_t> trigger(n, 4);
  time[0] = 1.0f;  // the origin: the earliest stored time
  propagate_curve_detonation(u.slots(), 4, 2e-3, time.data(), trigger.data());
  EXPECT_FLOAT_EQ(time[0], 2e-3f) << "the origin fires at the current time";
  // The far end of the U lies 1.5 from the origin in a straight line but
  // 3 + 1.5 + 3 along the chain; hops cut the two corners by at most a hop
  // each.
  EXPECT_LE(time[n - 1], 2e-3 + 7.5 / 1000.0 + 1e-9);
  EXPECT_GE(time[n - 1], 2e-3 + (7.5 - 2 * 0.7) / 1000.0);
  EXPECT_GT(time[n - 1], 2e-3 + 1.5 / 1000.0);
  for (size_t q = 0; q < n; ++q) EXPECT_EQ(trigger[q], 0) << "the detonation happens once";
}

TEST(CurveDetonation, LoneCandidatesHolesAndSlotsNoLongerInUse) {
  UChain u;
  const size_t n = u.state.size();
  {
    // A lone candidate (the others belong to another function) fires now.
    std::vector<float> time(n, 7.0f);
    std::vector<int32_t> trigger(n, 2);
    trigger[5] = 9;
    propagate_curve_detonation(u.slots(), 9, 0.5, time.data(), trigger.data());
    EXPECT_EQ(time[5], 0.5f);
    EXPECT_EQ(trigger[5], 0);
    EXPECT_EQ(time[6], 7.0f);
    EXPECT_EQ(trigger[6], 2);
  }
  {
    // A hole of two slots in the chain stops the front: beyond it 1e20.
    UChain holed;
    holed.state[8] = holed.state[9] = 1;
    std::vector<float> time(n, 3.0f);
    std::vector<int32_t> trigger(n, 1);
    propagate_curve_detonation(holed.slots(), 1, 0.0, time.data(), trigger.data());
    EXPECT_NEAR(time[7], 7 * 0.25 / 1000.0, 1e-7);
    EXPECT_EQ(time[10], 1e20f);
    EXPECT_EQ(time[n - 1], 1e20f);
  }
  {
    // No slot of the function in use (all left the domain): the call ends
    // at once and clears the marks, times untouched.
    UChain gone;
    for (int32_t& s : gone.state) s = 1;
    std::vector<float> time(n, 3.0f);
    std::vector<int32_t> trigger(n, 6);
    propagate_curve_detonation(gone.slots(), 6, 0.0, time.data(), trigger.data());
    for (size_t q = 0; q < n; ++q) {
      EXPECT_EQ(trigger[q], 0);
      EXPECT_EQ(time[q], 3.0f);
    }
  }
}

TEST(CurveDetonation, AZeroOrNegativeVelocityCountsAsOneMillionth) {
  UChain u;
  const size_t n = u.state.size();
  DetonationSlots s = u.slots();
  s.velocity = [](int32_t, double) { return 0.0; };
  std::vector<float> time(n, 1.0f);
  std::vector<int32_t> trigger(n, 3);
  time[0] = 0.0f;
  propagate_curve_detonation(s, 3, 0.0, time.data(), trigger.data());
  EXPECT_NEAR(time[1], 0.25 / 1e-6, 1.0);
  for (size_t q = 0; q < n; ++q) EXPECT_TRUE(std::isfinite(time[q]));
}

}  // namespace

namespace {

TEST(DetonationFront, SlotsBeyondTheShrunkenBucketGridAreStillFound) {
  // Slots 2 apart at x = 0 .. 16 and one more at 17.5, hop 1.75: eleven
  // buckets of the hop span the line, the count shrinks to one bucket a
  // slot, and the last slot lies past the last bucket; it is sorted into
  // it. Lit from x = 18.5: the slot at 17.5 directly, the one at 16 by a
  // hop, the rest (more than a hop apart) never.
  std::vector<float> coord;
  for (int32_t q = 0; q <= 8; ++q) coord.insert(coord.end(), {2.0f * q, 0.0f, 0.0f, 0.25f});
  coord.insert(coord.end(), {17.5f, 0.0f, 0.0f, 0.25f});
  const int32_t n = 10;
  std::vector<int32_t> state(static_cast<size_t>(n), 0);
  DetonationSlots s;
  s.count = n;
  s.coord = coord.data();
  s.state = state.data();
  s.first_radius = 0.25;
  s.velocity = [](int32_t, double) { return 1.0; };
  const DetonationPoint point{{18.5, 0.0, 0.0}, 0.0, 1e10, 0, 0};
  std::vector<float> time(static_cast<size_t>(n));
  std::vector<int32_t> trigger(static_cast<size_t>(n), 0);
  detonation_front(s, {&point, 1}, time.data(), trigger.data());
  EXPECT_FLOAT_EQ(time[9], 1.0f);
  EXPECT_FLOAT_EQ(time[8], 2.5f);
  for (int32_t q = 0; q < 8; ++q) EXPECT_EQ(time[q], 1e20f) << q;
}

}  // namespace

namespace {

// A slot's detonation velocity from a curve over the path length is read
// without storing into the curve's record: the record keeps the curve's
// value at the step's time, which functions that name the curve read.
class DetonationVelocityCurve : public CurveTest {};

TEST_F(DetonationVelocityCurve, TheCurveIsReadAtThePathAndItsRecordKeepsTheStepValue) {
  const int32_t curve = add_tabulated(12, {{0.0, 6000.0}, {0.1, 7000.0}});
  lc_real(curve, lc_value) = 6250.0;  // as the step at its time left it
  lc_real(curve, lc_slope) = 1.0e4;
  const float by_curve = -static_cast<float>(curve);
  struct Case {
    float vdet;
    double path, velocity;
    const char* why;
  };
  const Case cases[] = {
      {6930.0f, 0.05, 6930.0, "a number is the velocity at every path length"},
      {by_curve, 0.0, 6000.0, "the curve at the point of detonation"},
      {by_curve, 0.05, 6500.0, "between the curve's points"},
      {by_curve, 0.2, 8000.0, "beyond the last point the last segment is extended"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(detonation_velocity(c.vdet, c.path), c.velocity) << c.why;
    EXPECT_EQ(lc_real(curve, lc_value), 6250.0) << c.why;
    EXPECT_EQ(lc_real(curve, lc_slope), 1.0e4) << c.why;
  }
}

}  // namespace
