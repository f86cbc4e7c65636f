// The curve and function table: tabulated look-ups with linear extension,
// steps, the ID map and its fatal report, field values and the per-step pass.
#include "numerics/curves/curve_table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include "report/input_errors.h"
#include "numerics/curves/curve_fixture.h"
#include "state/expression_state.h"
#include "numerics/expression/function_slots.h"

namespace {

// Checks how curve and function records are evaluated: tables by segment, functions by their
// expression. A test first builds records with add_tabulated or add_function, which return the
// record index that load_curve, lc_int and lc_real take. It then compares the returned value with
// the value and slope that the call leaves in the record. Globals such as curve_phase, step_clock
// and the curve counts steer the result, so they are set before the call that reads them.
class CurveTableTest : public CurveTest {};
using CurveTableDeathTest = CurveTableTest;

TEST_F(CurveTableTest, LookUpAtBetweenAndBeyondThePoints) {
  const int32_t ramp = add_tabulated(5, {{0.0, 0.0}, {1.0, 10.0}});
  // Two pairs share x = 1, so the segment between them has no width and the look-up has to settle
  // on one side of the jump.
  const int32_t step = add_tabulated(6, {{0.0, 0.0}, {1.0, 0.0}, {1.0, 5.0}, {2.0, 5.0}});
  // The slopes differ, 1 and then 2, so the stored slope shows which segment was used.
  const int32_t bend = add_tabulated(7, {{0.0, 0.0}, {1.0, 1.0}, {3.0, 5.0}});
  struct Case {
    int32_t record;
    double x, value, slope;
    const char* why;
  };
  const Case cases[] = {
      {ramp, -1.0, -10.0, 10.0, "below the data the first segment is extended"},
      {ramp, 2.0, 20.0, 10.0, "above the data the last segment is extended, no clamp"},
      {ramp, 0.5, 5.0, 10.0, "between two points"},
      {ramp, 1.0, 10.0, 10.0, "at the last point"},
      {step, 1.0, 0.0, 0.0, "exactly at a step: the value before it"},
      {step, 1.0001, 5.0, 0.0, "just past a step: the value after it"},
      {bend, 1.0, 1.0, 1.0, "at an interior point the segment ending there is used"},
      {bend, 2.0, 3.0, 2.0, "second segment"},
      {bend, 4.0, 7.0, 2.0, "extension of the last segment"},
  };
  for (const auto& c : cases) {
    double value = -99.0;
    const int32_t index = c.record;
    const double x = c.x;
    // The C entry point takes pointers, and its first argument is the record index, not the user
    // ID: ramp has ID 5 but is passed by its record.
    LOAD_CURVE(&index, &x, &value);
    EXPECT_DOUBLE_EQ(value, c.value) << c.why;
    // The value is also kept in the record, together with the slope. For bend at x = 4 the last
    // segment gives 5 + 2 * (4 - 3) = 7.
    EXPECT_DOUBLE_EQ(lc_real(c.record, lc_value), c.value) << c.why;
    EXPECT_DOUBLE_EQ(lc_real(c.record, lc_slope), c.slope) << c.why;
  }
}

TEST_F(CurveTableTest, EqualFirstAbscissasGiveTheSecondValueBelowThem) {
  // The first segment runs from (2, 1) to (2, 4), so its slope is 3 / 0, which is infinite.
  // Extending it below x = 2 would give no finite number, hence the fixed value 4.
  const int32_t r = add_tabulated(1, {{2.0, 1.0}, {2.0, 4.0}, {3.0, 6.0}});
  for (double x : {-5.0, 2.0}) {
    double value = 0.0;
    load_curve(r, x, value);
    EXPECT_DOUBLE_EQ(value, 4.0) << x;
    EXPECT_TRUE(std::isinf(lc_real(r, lc_slope)));
  }
}

TEST_F(CurveTableTest, RecordWithoutPairsGivesZeroAndStoresNothing) {
  add_tabulated(1, {{0.0, 3.0}, {1.0, 3.0}});
  const int32_t empty = add_tabulated(2, {});
  const struct {
    int32_t first, last;
    const char* why;
  } cases[] = {
      {3, 2, "an empty run after the pairs of record 1"},
      {0, 0, "pairs not placed yet: a time function before set-up tabulates it"},
  };
  for (const auto& c : cases) {
    // Record 1 owns pairs 1 and 2, so an empty run after it is first 3, last 2. The 0, 0 case
    // needs its own test, because last is not below first there.
    lc_int(empty, lc_first_pair) = c.first;
    lc_int(empty, lc_last_pair) = c.last;
    // Markers 7 and 8 reveal a write: the call returns 0 but must leave both stored fields as they
    // were.
    lc_real(empty, lc_value) = 7.0;
    lc_real(empty, lc_slope) = 8.0;
    double value = -1.0;
    load_curve(empty, 0.5, value);
    EXPECT_EQ(value, 0.0) << c.why;
    EXPECT_EQ(lc_real(empty, lc_value), 7.0) << c.why;
    EXPECT_EQ(lc_real(empty, lc_slope), 8.0) << c.why;
  }
}

TEST_F(CurveTableTest, IdMapGivesZeroForUnknownIdsWithoutAReport) {
  const int32_t r = add_tabulated(3, {{0.0, 0.0}, {1.0, 1.0}});
  add_tabulated(5, {{0.0, 0.0}, {1.0, 1.0}});
  const int32_t none = 0;
  // The IDs cover zero, a negative number, the gap between 3 and 5, and numbers above the largest
  // ID. The zero second argument keeps the miss silent.
  for (int32_t id : {0, -4, 4, 6, 1000}) EXPECT_EQ(CURVE_U2I(&id, &none), 0) << id;
  const int32_t id = 3;
  EXPECT_EQ(CURVE_U2I(&id, &none), r);
  EXPECT_EQ(input_error_state, 0);
}

TEST_F(CurveTableDeathTest, UnknownIdWithACommandCodeStopsTheRun) {
  add_tabulated(3, {{0.0, 0.0}, {1.0, 1.0}});
  // The same kind of miss is fatal once the second argument is nonzero, here 23.
  EXPECT_RUN_STOPS(curve_u2i(9, 23));
  EXPECT_NE(error_file_text().find("Invalid curve/function ID"), std::string::npos);
}

TEST_F(CurveTableTest, FieldFunctionReturnsThePointValueDuringTheRunOnly) {
  const int32_t r = add_tabulated(1, {{0.0, 1.0}, {1.0, 2.0}});
  // Field number 2 selects entry 2 of the vector below, 22. Interpolating the pairs at x = 0.5
  // would give 1.5, so the two sources cannot be confused.
  lc_int(r, lc_field_number) = 2;
  point_field_values = {0.0, 11.0, 22.0};
  double value = 0.0;
  curve_phase = 0;
  load_curve(r, 0.5, value);
  EXPECT_EQ(value, 22.0);
  curve_phase = 1;  // set-up: the field values are not filled yet
  load_curve(r, 0.5, value);
  EXPECT_EQ(value, 1.5);
}

TEST_F(CurveTableTest, StepPassEvaluatesCurvesAtTheTimeButNotIntegralCurves) {
  const int32_t c = add_tabulated(1, {{0.0, 0.0}, {2.0, 4.0}});
  // Both records hold the same pairs, so a stored 0 here can come only from the pass skipping this
  // one.
  const int32_t integral = add_tabulated(2, {{0.0, 0.0}, {2.0, 4.0}});
  n_curves = 1;
  n_integral_curves = 1;
  // Time 3 lies past the last pair, so the pass extends the line too: 4 + 2 * (3 - 2) = 6.
  step_clock.time = 3.0;
  curves_evaluate_all();
  EXPECT_EQ(lc_real(c, lc_value), 6.0);
  EXPECT_EQ(lc_real(c, lc_slope), 2.0);
  EXPECT_EQ(lc_real(integral, lc_value), 0.0);
}

TEST_F(CurveTableTest, MarksAreClearedForRunTimeRecordsOnly) {
  const int32_t a = add_tabulated(1, {{0.0, 0.0}, {1.0, 1.0}});
  const int32_t b = add_tabulated(2, {});
  lc_int(a, lc_step_mark) = 1;
  lc_int(b, lc_step_mark) = 1;
  lc_int(b, lc_kind) = kind_run_time;
  reset_function_marks();
  EXPECT_EQ(lc_int(a, lc_step_mark), 1);
  EXPECT_EQ(lc_int(b, lc_step_mark), 0);
}

TEST_F(CurveTableTest, DeckTimeEvaluationsGetAScratchRecord) {
  curve_phase = -1;
  // In phase -1 the accessors hand out writable storage without reserving any of the shared
  // arrays. Field numbers count from 1, hence the - 1 on these raw pointers.
  int32_t* ints = curve_int_record(1);
  double* reals = curve_real_record(1);
  reals[lc_value - 1] = 5.0;
  ints[lc_kind - 1] = 2;
  EXPECT_EQ(ia_used, 0) << "nothing reserved in the integer array";
  curve_phase = 1;
  const int32_t r = add_tabulated(1, {{0.0, 0.0}, {1.0, 1.0}});
  // Outside that phase the accessor points into the shared array, and the 5.0 written to the
  // scratch record must not show up there.
  EXPECT_EQ(curve_real_record(r), &lc_real(r, 1));
  EXPECT_EQ(lc_real(r, lc_value), 0.0);
}

}  // namespace

namespace {

using CurveFunctionTest = CurveTest;

TEST_F(CurveFunctionTest, FunctionRecordsAreEvaluatedNotLookedUp) {
  const int32_t f = add_function(1, "2*t+1", kind_run_time);
  evaluation_context().cell[cell_t] = 3.0;
  double a = 0.0, b = 0.0;
  load_curve(f, 0.0, a);
  load_curve(f, 100.0, b);
  EXPECT_EQ(a, 7.0) << "the function reads t, not x";
  EXPECT_EQ(b, 7.0);
  step_clock.time = 3.0;
  curves_evaluate_all();
  EXPECT_EQ(lc_real(f, lc_value), 7.0) << "the step pass stores the value";
}

TEST_F(CurveFunctionTest, LoadFunctionSetsTheStateCells) {
  // Every argument lands in its own decimal digit: 1 + 20 + 300 + 4000 + 50000 = 54321. A swapped
  // or lost argument therefore changes the sum.
  const int32_t f = add_function(1, "p+10*epsp+100*sigy0+1000*T+10000*dmg", kind_on_demand);
  const double x = 0.0, p = 1.0, epsp = 2.0, sigy0 = 3.0, temperature = 4.0, dmg = 5.0;
  double value = 0.0;
  LOAD_FUNCTION(&f, &x, &value, &p, &epsp, &sigy0, &temperature, &dmg);
  EXPECT_EQ(value, 54321.0);
}

}  // namespace

namespace {

TEST(CurveExports, UserMaterialInterfaceIsExportedUnderItsCNames) {
  // dlsym finds a function only by its exact name in the dynamic symbol table, so a mangled or
  // hidden symbol would give null here.
  for (const char* name : {"LOAD_CURVE", "CURVE_U2I", "LOAD_FUNCTION"}) {
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  }
}

}  // namespace
