// Compiling and evaluating expressions: arithmetic, built-ins, vectors and
// matrices, parameters, the three modes, integration, threads and the errors
// of bad expressions.
#include "numerics/expression/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "expression_fixture.h"
#include "numerics/expression/builtin_routines.h"

namespace {

// Compiles expression texts into a slot, evaluates them and compares values, integer lists or stop
// messages. Variables such as x and t are read from the cells of the current evaluation context,
// so a test sets them before evaluating. Evaluation also leaves counts in globals, which describe
// the latest expression only. Tests that need model data build small records in the database and
// set the matching global counts, then put those counts back to zero.
struct ValueCase {
  const char* text;
  std::vector<double> expected;
  const char* why;
};

TEST_F(ExpressionTest, ValueModeTable) {
  shared_evaluation_context.cell[cell_x] = 2.0;
  shared_evaluation_context.cell[cell_t] = 0.5;
  // Some rows pin down unusual results. 2^3^2 is 8^2 = 64. floor(16777217.4) gives 16777216
  // because single precision has a spacing of 2 just above 2^24. dot pairs the first half of its
  // list with the second, so 1,2,3,4 gives 1*3 + 2*4 = 11, while three values give just 1*2.
  // matmul of 3 by 3 values is an outer product, and of 9 by 3 a matrix times a vector.
  const ValueCase cases[] = {
      {"2*(x+1)", {6}, "brackets first"},
      {"1+2*3^2", {19}, "powers, products, sums"},
      {"2^3^2", {64}, "powers left to right"},
      {"2*-3", {-6}, "the *- operator"},
      {"1/-4", {-0.25}, "the /- operator"},
      {"-x+5", {3}, "leading sign"},
      {"-(x+1)*2", {-6}, "sign of a group"},
      {"10-2-3", {5}, "differences left to right"},
      {"1, 2; 3", {1, 2, 3}, "a list of values"},
      {"1,-2", {1, -2}, "negative element after a comma"},
      {"x > 0", {2, 0}, "comparisons have no effect in value mode"},
      {"sin(90)", {0.9999999999999998}, "degrees with the single-precision factor"},
      {"cos(90)", {1.833559843417508e-08}, "degrees with the single-precision factor"},
      {"asin(1)", {90.00000105055241}, "arc functions in degrees"},
      {"sinr(1)", {std::sin(1.0)}, "radians"},
      {"sign(0)", {1}, "sign of zero"},
      {"H(0)", {0}, "Heaviside of zero"},
      {"floor(16777217.4)", {16777216}, "through single precision"},
      {"round(16777217.4)", {16777216}, "through single precision"},
      {"min(3e20, 4e20)", {1e20}, "min starts at 1e20"},
      {"max(-3e20)", {-1e20}, "max starts at -1e20"},
      {"max(1, x*3, 4)", {6}, "list arguments reduce first"},
      {"sqrt(x*8)+exp(0)+ln(1)+abs(-2)", {7}, "elementary functions"},
      {"smooth_d(2,0,1)", {0.9999999999999999}, "ramp reads the t cell"},
      {"dot(1,2,3,4)", {11}, "halves of the list"},
      {"dot(1,2,3)", {2}, "odd count pairs the first two"},
      {"cross(1,0,0,0,1,0)", {0, 0, 1}, "cross product"},
      {"-cross(1,0,0,0,1,0)", {0, 0, -1}, "negated vector result"},
      {"normalize(3,4)", {0.6, 0.8}, "unit vector"},
      {"inv(1,2;3,4)", {-2, 1, 1.5, -0.5}, "2x2 inverse"},
      {"transp(1,2;3,4)", {1, 3, 2, 4}, "2x2 transpose"},
      {"matmul((1,2,3),(1,0,2))", {1, 0, 2, 2, 0, 4, 3, 0, 6}, "outer product"},
      {"matmul((1,0,0;0,2,0;0,0,3),(1,1,1))", {1, 2, 3}, "matrix times vector"},
      {"2*(1,2)+(10,20)", {12, 24}, "vector arithmetic"},
      {"airy(10, 2, 2.5, 9.81)", {0.5 * 2 * std::sin(6.283185307179586 / 10 * 2.5 - std::sqrt(6.283185307179586 * 9.81 / 10) * 0.5)}, "wave elevation"},
  };
  for (const ValueCase& c : cases) {
    const std::vector<double> got = values(c.text);
    // A wrong count ends the test here, since the loop below indexes both lists by the size of the
    // result.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text << ": " << c.why;
    // The tolerance is absolute near zero and relative for large values. At cos(90) it is about
    // 1e-12, fine enough to tell the expected 1.8e-08 from a true zero; at 16777216 it is about
    // 2e-5, still far below a step of 1.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12 * (1 + std::fabs(c.expected[i]))) << c.text << ": " << c.why;
  }
}

TEST_F(ExpressionTest, ListCountsAndGroups) {
  values("1, 2; 3");
  // A semicolon starts a new group, so "1, 2; 3" has three values in two groups. Both counts must
  // be read before the next evaluation replaces them.
  EXPECT_EQ(expression_value_count, 3);
  EXPECT_EQ(expression_group_count, 2);
  compile("rotmat(0,0,1,90)");
  const std::vector<double> r = values("rotmat(0,0,1,90)");
  const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(r.size(), 9u);
  // The zeros hold to 1e-15, so rotmat does not share the single-precision degree factor that
  // leaves 1.8e-08 in cos(90).
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], expected[i], 1e-15);
  EXPECT_EQ(expression_group_count, 3) << "three rows";
}

TEST_F(ExpressionTest, ParametersVectorsAndIndices) {
  read_parameter_line("v = 1, 2, 3", 0, 0, 0);
  read_parameter_line("m = 1, 2; 3, 4", 0, 0, 0);
  read_parameter_line("i = 1.6", 0, 0, 0);
  read_parameter_line("n(3) = 7", 0, 0, 0);
  compile("%v");
  // The value count is already known after compiling, before anything is evaluated.
  EXPECT_EQ(compiled_value_count, 3);
  EXPECT_EQ(values("%v"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(value("%v(2)*10"), 20) << "constant index";
  // The index 1.6 rounds to 2, which selects the second element.
  EXPECT_EQ(value("%v(%i)"), 2) << "parameter index rounded";
  EXPECT_EQ(values("matmul(%m, (1,1))"), (std::vector<double>{3, 7}));
  EXPECT_EQ(value("%n(3)"), 7);
  EXPECT_EQ(values("%n"), (std::vector<double>{0})) << "set by element only: one value";
  // An index may be a constant or a parameter. The variable x is refused while compiling, and so
  // is the out-of-range constant 51.
  EXPECT_EXPRESSION_STOP(compile("%v(x)"), "Invalid index");
  EXPECT_EXPRESSION_STOP(compile("%v(51)"), "Invalid index");
}

TEST_F(ExpressionTest, ConditionMode) {
  register_parameter("a", 1);
  register_parameter("b", 3);
  const struct { const char* text; int32_t truth; const char* why; } cases[] = {
      {"1 < 2", 1, "holds"},
      {"2 < 1", 0, "does not hold"},
      {"1 = 2 | 3 = 3", 1, "either"},
      {"%a=1 & %b=2", 0, "both must hold"},
      {"%a=1 & %b=3", 1, "both hold"},
      {"%a=2 | %b=3 & %a=1", 1, "left to right"},
      {"%b<=3", 1, "<= is less or equal"},
      {"%b>=4", 0, ">= is greater or equal"},
      {"%a != %b", 1, "not equal"},
  };
  // Comparing with a one-element list checks the count too: a condition yields a single 1 or 0.
  // The same comparison signs have no effect in value mode.
  for (const auto& c : cases) EXPECT_EQ(integers(c.text), std::vector<int32_t>{c.truth}) << c.text << ": " << c.why;
}

TEST_F(ExpressionTest, IntegerListMode) {
  EXPECT_EQ(integers("3, 5..8"), (std::vector<int32_t>{3, 5, 6, 7, 8}));
  EXPECT_EQ(integers("5..5"), (std::vector<int32_t>{5}));
  // A range includes both ends, and a descending one shrinks to its first number.
  EXPECT_EQ(integers("5..3"), (std::vector<int32_t>{5}));
  EXPECT_EQ(integers("1..10000", 10000).size(), 10000u) << "exactly full keeps all";
  // A list longer than the output room stops the run; it is not cut short.
  EXPECT_EXPRESSION_STOP(integers("1..20000", 10000), "Not enough memory");
}

TEST_F(ExpressionTest, CompileErrorsWithTheirCodes) {
  const struct { const char* text; const char* regex; } cases[] = {
      {"2(x)", "Missing operator before left parenthesis"},
      {"(x)2", "Missing operator after right parenthesis"},
      {"sqrt(-1)", "square root of a negative"},
      {"cross(1,2,3)", "cross product"},
      {"(1,2)+(1,2,3)", "add or subtract"},
      {"matmul((1,2,3),(1,2;3,4))", "Error: matmul 3 4"},
      {"smooth_d(1,2)", "Invalid expression"},
      {"1+", "Invalid expression"},
  };
  // These stops come from compiling alone. Constant parts are worked out at that stage, which is
  // how sqrt(-1) and mismatched list lengths are caught before evaluation.
  for (const auto& c : cases) EXPECT_EXPRESSION_STOP(compile(c.text), c.regex) << c.text;
  // The cell already holds -4 while sqrt(x) compiles, so this shows that the compiler does not
  // judge a variable by its present value.
  shared_evaluation_context.cell[cell_x] = -4.0;
  EXPECT_NO_FATAL_FAILURE(compile("sqrt(x)")) << "a variable is no constant";
}

TEST_F(ExpressionTest, ModelSumsAndContactForces) {
  n_parts = 2;
  db_resize_by("ip_part_rdata", 1, 200, "r");
  // Parts take 100 reals apiece, so the second part's entry lies 100 further on. The sum is 5 + 7
  // = 12.
  ra[ip_part_rdata + 23] = 5.0;
  ra[ip_part_rdata + 100 + 23] = 7.0;
  EXPECT_EQ(value("we"), 12) << "sum of part real 24";
  legacy_contact_count = 1;
  contact_count = 1;
  db_resize_by("ip_cont_idata", 1, 50, "i");
  db_resize_by("ip_cont_rdata", 1, 50, "r");
  db_resize_by("ip_csup_idat", 1, 100, "i");
  db_resize_by("ip_csup_rdat", 1, 100, "r");
  // Both contact tables get ID 4. The legacy one would give 100, while the other has the
  // components 3 and 4, whose resultant is 5, so the answer shows which was used.
  ia[ip_cont_idata] = 4;
  ra[ip_cont_rdata + 9] = 100.0;
  ia[ip_csup_idat] = 4;
  ra[ip_csup_rdat + 12] = 3.0;
  ra[ip_csup_rdat + 13] = 4.0;
  EXPECT_EQ(value("fc(4)"), 5) << "the contact wins over the legacy contact";
  legacy_contact_count = contact_count = 0;
  n_parts = 0;
}

TEST_F(ExpressionTest, IntegratingFunctionAdvancesOncePerTime) {
  db_resize_by("ip_lc_idat", 1, 20, "i");
  db_resize_by("ip_lc_rdat", 1, 20, "r");
  n_curve_records = 2;
  const int32_t k = 2;
  lc_int(k, lc_integration_order) = 1;
  // A last evaluation time of -1 lies before the clock's 1.0, so the first call below takes a
  // step.
  lc_real(k, lc_eval_time) = -1.0;
  compile("3", k);
  // The second text replaces the first in the same slot, and the 3 leaves no trace in the
  // integral.
  compile("2*t", k);
  shared_evaluation_context.cell[cell_dt] = 0.1;
  shared_evaluation_context.cell[cell_t] = 1.0;
  step_clock.time = 1.0;
  // One step adds value times dt: 2 * 1.0 * 0.1 = 0.2. The clock decides whether to step, while
  // the t cell feeds the expression. Only the clock moves to 1.1 below, so the second step adds
  // 0.2 again and gives 0.4.
  EXPECT_DOUBLE_EQ(evaluate_function_value(k), 0.2);
  EXPECT_DOUBLE_EQ(evaluate_function_value(k), 0.2) << "same time: the stored integral";
  step_clock.time = 1.1;
  EXPECT_DOUBLE_EQ(evaluate_function_value(k), 0.4);
  n_curve_records = 0;
}

TEST_F(ExpressionTest, CurveCallOfItselfReturnsTheStoredValue) {
  db_resize_by("ip_lc_idat", 1, 10, "i");
  db_resize_by("ip_lc_rdat", 1, 10, "r");
  db_resize_by("ip_lc_u2i", 1, 7, "i");
  n_curve_records = 1;
  max_curve_id = 7;
  // The map from user IDs to records is indexed by ID minus one, so offset 6 sends ID 7 to record
  // 1. That is also the slot the text is compiled into, so the curve calls itself and the stored
  // 42 is used.
  ia[ip_lc_u2i + 6] = 1;
  lc_int(1, lc_kind) = 2;
  lc_real(1, lc_value) = 42.0;
  EXPECT_EQ(value("crv(7, x)+1"), 43);
  EXPECT_EQ(expression_curve_reference, 7);
  curve_phase = -1;
  // In this phase the call gives the negated ID without needing a record for curve 5. SetUp puts
  // the phase back to 0 for the next test.
  EXPECT_EQ(value("crv(5, t)"), -5) << "placeholder while the deck is read";
  n_curve_records = 0;
  max_curve_id = 0;
}

TEST_F(ExpressionTest, RandomNumbersSeedFromTheSeedParameter) {
  rnd_seeded = 0;
  const double first = value("rnd");
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  // Clearing the flag forces a new seeding, so the sequence starts again with the same number. The
  // seed parameter, entry 1 of the table, is then marked as referenced.
  rnd_seeded = 0;
  EXPECT_EQ(value("rnd"), first) << "seed 1 every run";
  EXPECT_EQ(parameter_table.referenced[1], 1);
}

TEST_F(ExpressionTest, MineDryNeedsAUnitSystem) {
  shared_evaluation_context.cell[cell_znorm] = -1.0;
  EXPECT_EXPRESSION_STOP(value("mine_dry(1,0,0,0,1)"), "mine_dry requires a unit system");
}

TEST_F(ExpressionTest, SeveralThreadsGetTheSingleThreadAnswers) {
  // The text is compiled once, before the threads start, and they all evaluate that one slot.
  compile("sin(x*30)+y^2+max(x,y)+dot(x,1,y,2)");
  constexpr int workers = 8, points = 2000;
  auto point = [](int w, int i) { return std::pair<double, double>(w + i * 0.001, w - i * 0.002); };
  std::vector<double> expected(workers * points);
  for (int w = 0; w < workers; ++w) {
    for (int i = 0; i < points; ++i) {
      shared_evaluation_context.cell[cell_x] = point(w, i).first;
      shared_evaluation_context.cell[cell_y] = point(w, i).second;
      expected[w * points + i] = evaluate_function_value(scratch_slot);
    }
  }
  std::vector<std::thread> threads;
  std::vector<int> wrong(workers, 0);
  for (int w = 0; w < workers; ++w) {
    // The worker number is captured by value because the loop changes it while threads run. The
    // other captures are references, which stay valid because the threads are joined before the
    // test ends.
    threads.emplace_back([&, w] {
      EvaluationContext own;
      // The scope makes the thread's own context the current one, so its x and y cells do not
      // collide with those of other workers.
      EvaluationContextScope scope(own);
      for (int i = 0; i < points; ++i) {
        own.cell[cell_x] = point(w, i).first;
        own.cell[cell_y] = point(w, i).second;
        // Exact comparison is intended: the same operations on the same inputs must give the same
        // bits. Workers count misses in their own element, so no lock is needed, and the counts
        // are read after the join.
        if (evaluate_function_value(scratch_slot) != expected[w * points + i]) ++wrong[w];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int w = 0; w < workers; ++w) EXPECT_EQ(wrong[w], 0) << "thread " << w;
}

TEST(MatrixRoutines, SingularInverseAndUnnormalisedAxis) {
  MatrixWorkArea area;
  // Work areas are filled from index 1. The determinant is 1*4 - 2*2 = 0, and the inverse comes
  // back as non-finite numbers without stopping the run.
  area.A()[1] = 1; area.A()[2] = 2; area.A()[3] = 2; area.A()[4] = 4;
  matrix_inverse(area, 4);
  EXPECT_FALSE(std::isfinite(area.R()[1]));
  MatrixWorkArea rot;
  rot.A()[3] = 2.0;
  rot.A()[4] = 90.0;
  rotation_matrix(rot);
  // The axis has length 2 and is not scaled to one, so this entry is 2*2*(1 - cos 90) = 4, where a
  // unit axis would give 1.
  EXPECT_NEAR(rot.R()[11], 4.0 * (1 - std::cos(3.141592653589793 / 2)), 1e-12) << "axis used as given";
}

TEST_F(ExpressionTest, FunctionKeyLookUpGivesTheIntegrationOrder) {
  EXPECT_EQ(function_key_lookup(5), 0) << "no *FUNCTION entry";
  // Entries of seven integers: ID, integration order, quantities, unit
  // system, field flag, transform.
  const std::vector<int32_t> ints = {5, 1, 0, 0, 0, 0, 0,  9, 2, 3, 4, 0, 0, 0,
                                     5, 2, 0, 0, 0, 0, 0};
  // Entries are 7 integers long, so ID 9 sits at offset 7. ID 5 appears twice with orders 1 and 2,
  // and the look-up must return 1. The 1 at offset 1 is an order, so a search for ID 1 must find
  // nothing.
  db_reserve_ia("ip_ikey", 76, ints.data(), static_cast<int32_t>(ints.size()));
  command_count[76] = 3;
  struct Case { int32_t id, order; const char* why; };
  const Case cases[] = {
      {9, 2, "second entry, read at its own stride"},
      {5, 1, "the first entry with the ID wins"},
      {7, 0, "no entry has the ID"},
      {1, 0, "an integration order is no ID"},
  };
  for (const Case& c : cases) EXPECT_EQ(function_key_lookup(c.id), c.order) << c.why;
  command_count[76] = 0;
}

}  // namespace
