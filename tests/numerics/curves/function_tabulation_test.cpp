// Function tabulation: the sampling plans, redistribution by curvature and
// thinning by chords, on functions whose exact values are known.
#include "numerics/curves/function_tabulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numerics/curves/curve_fixture.h"

namespace {

// Checks how a function becomes a short table. function_sampling_plan chooses the interval and
// sample count, redistribute_samples moves the points by curvature, and thin_samples marks those a
// chord can replace. sample_function takes a plan and a function and returns the kept pairs. Time
// plans read the global end_time, so a test sets it before asking for the plan.
class FunctionTabulationTest : public CurveTest {};
using FunctionTabulationDeathTest = FunctionTabulationTest;

// Piecewise-linear value of the kept points at x (extended at the ends).
double table_at(const Samples& s, double x) {
  // The loop stops at the last segment at the latest, so points beyond either end extend the
  // nearest one. At least two points are needed, and a point's own x uses the segment ending
  // there.
  size_t i = 1;
  while (i + 1 < s.size() && s[i].first < x) ++i;
  const auto [x0, y0] = s[i - 1];
  const auto [x1, y1] = s[i];
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

TEST_F(FunctionTabulationTest, SamplingPlans) {
  end_time = 0.5;
  struct Case {
    int32_t level, special, quantity;
    SamplingPlan plan;
    const char* why;
  };
  // The plan fields are mode, sample count and the interval ends a and b. Mode 0 marks the rows
  // that get no interval, although their sample count is still 2. In the time row, b is the 0.5
  // set above.
  const Case cases[] = {
      {3, 1, 0, {1, 200, 0.0, 10.0}, "plastic strain, whatever the level"},
      {2, 2, 3, {1, 200, 0.0, 100000.0}, "strain rate"},
      {1, 0, 3, {2, 1000, 0.0, 0.5}, "time function up to the end time"},
      {1, 0, 0, {0, 2, 0.0, 0.0}, "time level without a time argument"},
      {1, 0, 28, {0, 2, 0.0, 0.0}, "argument code 28 counts as none"},
      {0, 0, 5, {1, 2, 0.0, 1.0}, "a constant"},
      {2, 0, 3, {0, 2, 0.0, 0.0}, "model results are not sampled"},
  };
  for (const auto& c : cases) {
    const SamplingPlan p = function_sampling_plan(c.level, c.special, c.quantity);
    EXPECT_EQ(p.mode, c.plan.mode) << c.why;
    EXPECT_EQ(p.samples, c.plan.samples) << c.why;
    EXPECT_EQ(p.a, c.plan.a) << c.why;
    EXPECT_EQ(p.b, c.plan.b) << c.why;
  }
}

TEST_F(FunctionTabulationTest, LinearTimeFunctionKeepsTwoPairsOverTheRun) {
  end_time = 2.0;
  // All 1000 samples lie on one line, so a single chord replaces them. The last pair must still
  // sit at the end time itself, where 3 * 2 + 1 = 7.
  const Samples s = sample_function(function_sampling_plan(1, 0, 3),
                                    [](double t) { return 3.0 * t + 1.0; }, 1);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].first, 0.0);
  EXPECT_EQ(s[0].second, 1.0);
  EXPECT_DOUBLE_EQ(s[1].first, 2.0);
  EXPECT_DOUBLE_EQ(s[1].second, 7.0);
}

TEST_F(FunctionTabulationTest, ConstantKeepsItsTwoSamples) {
  const Samples s = sample_function(function_sampling_plan(0, 0, 0), [](double) { return 4.0; }, 1);
  ASSERT_EQ(s.size(), 2u);
  // The plan for a constant has two samples over 0 to 1, and both stay because they are the ends.
  EXPECT_EQ(s[0], std::make_pair(0.0, 4.0));
  EXPECT_EQ(s[1], std::make_pair(1.0, 4.0));
}

TEST_F(FunctionTabulationTest, SineIsRedistributedAndStaysWithinTheTolerance) {
  end_time = 1.0;
  const SamplingPlan plan = function_sampling_plan(1, 0, 3);
  auto f = [](double t) { return std::sin(2.0 * std::numbers::pi * t) + 0.3 * t * t; };
  std::vector<double> uniform(plan.samples);
  // Samples sit at k / 1000 and the last one is at 0.999, short of the end time, hence the bound
  // on x.back() below.
  for (int32_t k = 0; k < plan.samples; ++k) uniform[k] = f(k * 1.0 / plan.samples);
  int32_t marches = 0;
  const std::vector<double> x = redistribute_samples(plan, uniform, 1, marches);
  EXPECT_GT(marches, 0) << "curvature varies: the points are moved";
  EXPECT_EQ(x.front(), 0.0);
  EXPECT_GE(x.back(), 0.999);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));

  const Samples s = sample_function(plan, f, 1);
  EXPECT_LT(s.size(), 1000u) << "thinned";
  double low = 1e20, high = -1e20;
  for (double xi : x) {
    low = std::min(low, f(xi));
    high = std::max(high, f(xi));
  }
  // The allowed error is a hundredth of the function's range divided by the sample count, with
  // 1000 samples 1e-5 of the range.
  const double tolerance = (high - low) * 0.01 / plan.samples;
  double worst = 0.0;
  // The error is measured at the redistributed points, the places where thinning compares chord
  // and function, and not between them.
  for (double xi : x) worst = std::max(worst, std::fabs(table_at(s, xi) - f(xi)));
  EXPECT_LE(worst, tolerance) << "at every sample the chords reproduce the function";
}

TEST_F(FunctionTabulationTest, ThinningKeepsTheEndsAndTheBends) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<double> y = {0, 1, 2, 3, 2, 1, 0};
  const std::vector<int32_t> dropped = thin_samples(x, y, 0.01);
  // A 1 marks a dropped point. The points rise with slope 1 up to x = 3 and then fall with slope
  // -1, so the two ends and the peak are enough.
  EXPECT_EQ(dropped, (std::vector<int32_t>{0, 1, 1, 0, 1, 1, 0}));
  // The middle point lies exactly on the chord and the tolerance is generous, yet it stays because
  // of the count alone.
  EXPECT_EQ(thin_samples({0, 1, 2}, {0, 1, 2}, 1.0), (std::vector<int32_t>{0, 0, 0}))
      << "three points or fewer are never thinned";
}

TEST_F(FunctionTabulationDeathTest, TimeFunctionWithoutAnEndTimeStops) {
  end_time = 0.0;
  // With the end time at 0 the plan's interval runs from 0 to 0, which the sampling refuses.
  EXPECT_RUN_STOPS(sample_function(function_sampling_plan(1, 0, 3), [](double t) { return t; }, 1));
  EXPECT_NE(error_file_text().find("Invalid curve interval"), std::string::npos);
}

}  // namespace
