// Fixture of the curve tests: a fresh model database in which a test builds
// curve records by hand, as model set-up would, and reads the error file of
// fatal reports.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/model_fixture.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/function_slots.h"

using Pairs = std::vector<std::pair<double, double>>;

class CurveTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    reset_curve_table();
  }
  void TearDown() override {
    reset_curve_table();
    ModelTest::TearDown();
  }
  static void reset_curve_table() {
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    curve_phase = 0;
    point_field_values.assign(1, 0.0);
    step_clock.time = end_time = 0.0;
  }

  // Appends a tabulated record with the pairs and maps its user ID (the map
  // grows to the ID). Returns the record index. Counts it as a curve.
  int32_t add_tabulated(int32_t user_id, const Pairs& pairs) {
    const int32_t record = ++n_curve_records;
    n_curves = record;
    const int32_t first = pair_count_ + 1;
    for (const auto& [x, y] : pairs) put_r("ip_lc_val", {x, y});
    pair_count_ += static_cast<int32_t>(pairs.size());
    std::vector<int32_t> ints(lc_record_width, 0);
    ints[lc_user_id - 1] = user_id;
    ints[lc_first_pair - 1] = first;
    ints[lc_last_pair - 1] = pair_count_;
    ints[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", ints);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
    map_id(user_id, record);
    return record;
  }

  // A function record of the kind, its expression compiled into its slot.
  int32_t add_function(int32_t user_id, std::string text, int32_t kind) {
    const int32_t record = add_tabulated(user_id, {});
    reserve_function_slots(record);
    int32_t level = 0, special = 0;
    compile_function_slot(record, text, 1, static_cast<int32_t>(text.size()), level, special, 0,
                          0, 0);
    lc_int(record, lc_kind) = kind;
    return record;
  }

  void map_id(int32_t user_id, int32_t record) {
    if (user_id > max_curve_id) {
      room("ip_lc_u2i", "i", user_id - max_curve_id);
      max_curve_id = user_id;
    }
    ia[ip_lc_u2i + user_id - 1] = record;
  }

  std::string error_file_text() const {
    std::ifstream in(file("kestova.err"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  int32_t pair_count_ = 0;
};

// Expects statement to end the run with exit code 1.
#define EXPECT_RUN_STOPS(statement)      \
  EXPECT_EXIT(                           \
      {                                  \
        statement;                       \
        std::exit(0);                    \
      },                                 \
      testing::ExitedWithCode(1), "")
