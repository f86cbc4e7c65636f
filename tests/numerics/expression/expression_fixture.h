// Fixture of the expression tests: a fresh model database with room for the
// curve table's records, a parameter table holding only "seed", and helpers
// that compile and evaluate an expression text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_fixture.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "state/setup_counts.h"
#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/compiler.h"
#include "numerics/expression/function_slots.h"
#include "numerics/expression/parameters.h"
#include "state/run_control.h"

class ExpressionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db_init();
    reset_parameter_table();
    shared_evaluation_context = EvaluationContext{};
    curve_phase = 0;
    // Reports name the FUNCTION command, as the deck readers name theirs.
    error_context = ErrorContext{};
    set_error_context(76, 0, 0, 0);
    step_clock.time = 0.0;
  }

  // Compiles text into slot 1 and returns the values of value mode.
  std::vector<double> values(const std::string& text) {
    compile(text);
    double out[max_tokens] = {};
    EvaluationOutput output{out, {}};
    evaluate_function(scratch_slot, output, 0, 0);
    return std::vector<double>(out, out + expression_value_count);
  }
  double value(const std::string& text) { return values(text).at(0); }

  // Mode 1: a condition (one integer) or an integer list.
  std::vector<int32_t> integers(const std::string& text, int32_t capacity = 100) {
    compile(text);
    std::vector<int32_t> out(capacity, 0);
    EvaluationOutput output{{}, out};
    evaluate_function(scratch_slot, output, 1, 0);
    out.resize(output.integer_count);
    return out;
  }

  int32_t compile(const std::string& text, int32_t slot = scratch_slot) {
    std::string copy = text;
    int32_t level = 0, special = 0;
    compile_function_slot(slot, copy, 1, static_cast<int32_t>(copy.size()), level, special, 0, 0, 0);
    return level;
  }
};

// The run stops with exit code 1 and prints text matching regex.
#define EXPECT_EXPRESSION_STOP(statement, regex) EXPECT_DB_STOP(statement, regex)
