// Curve utilities: extremes, range queries, inverse look-ups and integrals
// of tabulated records.
#include "numerics/curves/curve_utilities.h"

#include <gtest/gtest.h>

#include "numerics/curves/curve_fixture.h"

namespace {

// Checks queries that read a record's pairs directly, integrals with linear extension, and inverse
// look-ups. Tabulated records are solved by segment, while function records are marched from a
// start abscissa towards the target value. Where a query has no answer it returns 1e20, or leaves
// its output alone, and a march that cannot succeed stops the run. The expected numbers follow by
// hand from the few pairs in each table.
class CurveUtilitiesTest : public CurveTest {};

TEST_F(CurveUtilitiesTest, QueriesOfTabulatedRecords) {
  const int32_t hat = add_tabulated(1, {{0.0, 1.0}, {1.0, 3.0}, {2.0, 3.0}});
  const int32_t neg = add_tabulated(2, {{0.0, -1.0}, {2.0, -5.0}, {4.0, 0.0}});
  const int32_t drop = add_tabulated(3, {{0.0, 100.0}, {1.0, 5.0}, {2.0, 7.0}});
  // A record without pairs and of run-time kind stands for a function, which the table queries
  // have to recognise by its kind.
  const int32_t fn = add_tabulated(4, {});
  lc_int(fn, lc_kind) = kind_run_time;

  EXPECT_EQ(curve_abscissa_of_max(hat), 1.0) << "first of equal maxima";
  EXPECT_EQ(curve_abscissa_of_max(fn), 1e20) << "not tabulated";
  EXPECT_EQ(curve_first_zero(neg), 4.0);
  EXPECT_EQ(curve_first_zero(hat), 1e20) << "no zero ordinate";
  EXPECT_EQ(curve_max_ordinate(neg), 0.0) << "all ordinates negative";
  EXPECT_EQ(curve_max_ordinate(hat), 3.0);
  EXPECT_EQ(curve_last_abscissa(2), 4.0);
  // This query goes by ID: 0 and 9 belong to no record, and 4 is the function.
  for (int32_t id : {0, 4, 9}) EXPECT_EQ(curve_last_abscissa(id), 1e20) << id;
  double secant = -1.0;
  // The secant slope is ordinate over abscissa: 3 / 1 = 3 and 3 / 2 = 1.5 for hat. The pair at x =
  // 0 would divide by zero.
  curve_max_secant_slope(hat, secant);
  EXPECT_EQ(secant, 3.0) << "pair at x = 0 skipped";
  // secant still holds 3 from the call before, so the 0 shows that the old content does not take
  // part. The candidates are -5 / 2 = -2.5 and 0 / 4 = 0.
  curve_max_secant_slope(neg, secant);
  EXPECT_EQ(secant, 0.0);
  EXPECT_EQ(curve_kind(fn), kind_run_time);
  // The last segment has slope 2, so x = 3 gives 7 + 2 * 1 = 9.
  EXPECT_EQ(curve_lookup(drop, 3.0), 9.0);

  struct Range {
    int32_t index;
    double lo, hi, smallest, largest;
    const char* why;
  };
  // The first ordinate of drop is 100, so a largest value of 7 over the whole range proves that
  // this pair was left out.
  const Range ranges[] = {
      {drop, 0.0, 2.0, 5.0, 7.0, "the first pair is not examined"},
      {drop, 1.5, 2.0, 7.0, 7.0, "both ends included"},
      {drop, 3.0, 4.0, 1e20, -1e20, "no pair in range"},
      {fn, 0.0, 9.0, 1e20, -1e20, "not tabulated"},
  };
  for (const auto& r : ranges) {
    double smallest = 0.0, largest = 0.0;
    // With no pair in range the results are 1e20 and -1e20. Smallest above largest is thus the
    // sign of an empty result.
    curve_min_max_in_range(r.index, r.lo, r.hi, smallest, largest);
    EXPECT_EQ(smallest, r.smallest) << r.why;
    EXPECT_EQ(largest, r.largest) << r.why;
  }
}

TEST_F(CurveUtilitiesTest, IntegralsWithExtensions) {
  const int32_t ramp = add_tabulated(1, {{0.0, 0.0}, {1.0, 1.0}});
  const int32_t three = add_tabulated(2, {{0.0, 2.0}, {1.0, 2.0}, {3.0, 0.0}});
  const int32_t step = add_tabulated(3, {{0.0, 0.0}, {1.0, 0.0}, {1.0, 5.0}, {2.0, 5.0}});
  struct Case {
    int32_t index;
    double a, b, integral;
    const char* why;
  };
  // For three from 0.5 to 2, the flat part adds 2 * 0.5 = 1 and the falling part (2 + 1) / 2 =
  // 1.5, together 2.5. Areas below the axis count as negative.
  const Case cases[] = {
      {ramp, -1.0, 2.0, 1.5, "-0.5 below, 0.5 inside, 1.5 above"},
      {ramp, 0.5, 1.0, 0.375, "part of one segment"},
      {ramp, -2.0, -1.0, -1.5, "wholly below the data"},
      {three, 0.5, 2.0, 2.5, "across an interior point"},
      {three, 3.0, 4.0, -0.5, "wholly above: last slope -1"},
      {step, 0.0, 2.0, 5.0, "a step adds no area of its own"},
      {ramp, 1.0, 1.0, 0.0, "empty interval"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(curve_integral(c.index, c.a, c.b), c.integral) << c.why;
  }
}

TEST_F(CurveUtilitiesTest, InverseOfTabulatedRecords) {
  const int32_t r = add_tabulated(1, {{0.0, 0.0}, {1.0, 10.0}, {2.0, 30.0}});
  struct Case {
    double v, abscissa, slope;
  };
  // Targets outside the ordinates use the end segments: 50 gives 2 + (50 - 30) / 20 = 3, and -10
  // gives 0 - 10 / 10 = -1.
  for (const Case c : {Case{5.0, 0.5, 10.0}, Case{20.0, 1.5, 20.0}, Case{50.0, 3.0, 20.0},
                       Case{-10.0, -1.0, 10.0}}) {
    double slope = 0.0, abscissa = -7.0;
    // The slope returned is that of ordinate over abscissa, not its reciprocal. The -7 in abscissa
    // has no effect on the answer for a table.
    curve_inverse(r, c.v, slope, abscissa, 0.01, 162);
    EXPECT_DOUBLE_EQ(abscissa, c.abscissa) << c.v;
    EXPECT_DOUBLE_EQ(slope, c.slope) << c.v;
    double only = -7.0;
    curve_inverse_tabulated(r, c.v, only);
    EXPECT_DOUBLE_EQ(only, c.abscissa) << c.v;
  }
  // The pairs are still in place; the changed kind alone makes the tabulated inverse leave its
  // output untouched.
  lc_int(r, lc_kind) = kind_run_time;
  double untouched = -7.0;
  curve_inverse_tabulated(r, 5.0, untouched);
  EXPECT_EQ(untouched, -7.0);
}

}  // namespace

namespace {

using CurveInverseFunctionTest = CurveTest;
using CurveInverseFunctionDeathTest = CurveTest;

TEST_F(CurveInverseFunctionTest, FunctionIsMarchedToTheTarget) {
  const int32_t f = add_function(1, "100*epsp", kind_on_demand);
  double slope = 0.0, abscissa = 0.0;
  // For a function, abscissa is input as well as output: the march starts from the value passed
  // in, here 0.
  curve_inverse(f, 50.0, slope, abscissa, 0.01, 162);
  EXPECT_NEAR(abscissa, 0.5, 1e-9);
  EXPECT_NEAR(slope, 100.0, 1e-6);
  // At the new start the function is already 100, above the target 20, so the march has to go
  // down.
  abscissa = 1.0;
  curve_inverse(f, 20.0, slope, abscissa, 0.01, 162);
  EXPECT_NEAR(abscissa, 0.2, 1e-9) << "downward march from the start";
  EXPECT_NEAR(slope, 100.0, 1e-6);
}

TEST_F(CurveInverseFunctionDeathTest, FlatFunctionStops) {
  // A constant 3 can never reach the target 5, whichever way the march goes.
  const int32_t f = add_function(1, "3", kind_on_demand);
  double slope = 0.0, abscissa = 0.0;
  EXPECT_RUN_STOPS(curve_inverse(f, 5.0, slope, abscissa, 0.01, 162));
  EXPECT_NE(error_file_text().find("monotonically increasing"), std::string::npos);
}

TEST_F(CurveInverseFunctionDeathTest, MarchThatNeverReachesTheTargetStops) {
  // Falls while the march rises: without a bound it would march for ever.
  const int32_t f = add_function(1, "1-epsp", kind_on_demand);
  double slope = 0.0, abscissa = 0.0;
  // The value 2 lies at epsp = -1, behind the start at 0, where the function is 1.
  EXPECT_RUN_STOPS(curve_inverse(f, 2.0, slope, abscissa, 0.01, 162));
  EXPECT_NE(error_file_text().find("monotonically increasing"), std::string::npos);
}

}  // namespace
