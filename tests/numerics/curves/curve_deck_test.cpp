// A deck read by both deck passes and set up as the model set-up does: the
// records the card reader writes are the ones the curve, table, map and path
// set-up read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "input/deck_fixture.h"
#include "numerics/curves/curve_setup.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/field_functions.h"
#include "numerics/curves/paths.h"
#include "numerics/curves/table_driver.h"
#include "numerics/curves/tables_maps.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"

namespace {

class CurveDeckTest : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    start_from_empty_database();
    n_fields = n_tables = n_maps = n_paths = 0;
    // Stays at -1 while the deck is read; the tests switch it to 1 before the set-up starts.
    curve_phase = -1;
    end_time = 2.0;
    // Tabulation files go to the working directory, which is why the tests look for them by bare
    // file name.
    output_file_names.folder = "./";
  }
  void TearDown() override {
    // The counters are globals that the set-up adds to or reads, so they go back to zero for the
    // next test.
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    n_fields = n_tables = n_maps = n_paths = 0;
    end_time = 0.0;
    output_file_names.folder.clear();
    DeckTest::TearDown();
  }
  static void room(std::string_view name, std::string_view kind, int64_t count) {
    db_resize_by(name, 1, count, kind);
  }
  // Both deck passes over the fixture deck of this folder's decks/curves.
  static void read_deck(const std::string& name) {
    // The deck passes print to standard output; capturing it keeps the test log readable.
    testing::internal::CaptureStdout();
    const std::string decks = std::string(KESTOVA_DECKS) + "/curves/";
    deck_preprocess({{decks + name, decks}});
    deck_parse_cards();
    testing::internal::GetCapturedStdout();
    // A failed ASSERT leaves only this helper, not the calling test, so curve_phase then stays at
    // -1.
    ASSERT_EQ(input_error_state, 0);
    curve_phase = 1;
  }
};
using CurveDeckDeathTest = CurveDeckTest;

// Repeats the steps of read_deck() in the test body, so that an input error ends the test itself
// and the entry widths can be checked before any set-up runs.
TEST_F(CurveDeckTest, DeckRecordsSetUpIntoTheTables) {
  testing::internal::CaptureStdout();
  const std::string decks = std::string(KESTOVA_DECKS) + "/curves/";
  deck_preprocess({{decks + "curves_and_tables.k", decks}});
  deck_parse_cards();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(input_error_state, 0);
  // The entry widths the set-up steps through the records with.
  EXPECT_EQ(entry_width[command_curve][0], 4);
  EXPECT_EQ(entry_width[command_function][0], function_entry_ints);
  EXPECT_EQ(entry_width[command_table][0], 4);
  EXPECT_EQ(entry_width[command_map][0], 4);
  EXPECT_EQ(entry_width[command_path][0], 3);
  curve_phase = 1;

  // Counts the field functions, and runs before the table is built.
  setup_curves_functions(1);
  EXPECT_EQ(n_fields, 1) << "*FUNCTION_STATIC is a field";
  set_up_curve_table();

  const int32_t pull = curve_u2i(42, 0);
  ASSERT_EQ(pull, 1);
  EXPECT_EQ(lc_int(pull, lc_abscissa_quantity), 3);
  EXPECT_EQ(lc_int(pull, lc_ordinate_quantity), 10);
  double value = 0.0;
  // Halfway between (0, 0) and (2, 3) the interpolated value is 1.5.
  load_curve(pull, 1.0, value);
  EXPECT_DOUBLE_EQ(value, 1.5) << "pairs (0, 0), (2, 3) after scaling";
  const int32_t ramp = curve_u2i(5, 0);
  EXPECT_EQ(lc_int(ramp, lc_kind), kind_tabulated);
  load_curve(ramp, 1.5, value);
  EXPECT_DOUBLE_EQ(value, 4.0);
  EXPECT_EQ(lc_int(curve_u2i(9, 0), lc_kind), kind_on_demand);
  EXPECT_TRUE(std::filesystem::exists("curve_000042.out"));
  EXPECT_FALSE(std::filesystem::exists("curve_000007.out")) << "named by *OUTPUT_USER";
  EXPECT_TRUE(std::filesystem::exists("function_000005.out"));

  n_tables = command_count[command_table];
  room("ip_table_idata", "i", 100 * n_tables);
  // Tables and maps are set up in two passes: the first call returns the number of values in
  // count, the array is then given that room, and the second call fills it. The room has to exist
  // before pass 2.
  int32_t count = 0;
  print_tables(1, count);
  room("ip_table_val", "r", count);
  print_tables(2, count);
  const double cell[3] = {8, 2, 3};
  table_value(cell, value);
  EXPECT_EQ(value, 6.0);

  n_maps = command_count[command_map];
  room("ip_map_idata", "i", 10 * n_maps);
  map2d_setup(1, count);
  room("ip_map_val", "r", count);
  map2d_setup(2, count);
  const double centre[3] = {2, 0.5, 0.5};
  map_value(centre, value);
  EXPECT_EQ(value, 1.5);

  int32_t values = 0, max_id = 0;
  // Has to come before the reservations below, as it returns the number of values and the largest
  // path ID that size them.
  path_sizes(values, max_id);
  EXPECT_EQ(values, 6);
  room("ip_lc3d_idat", "i", 10 * n_paths);
  room("ip_lc3d_rdat", "r", 10 * n_paths);
  room("ip_lc3d_u2i", "i", max_id);
  room("ip_lc3d_val", "r", values);
  read_paths();
  // The map is indexed by user ID minus one, so offset 3 says that path ID 4 is the first path.
  EXPECT_EQ(ia[ip_lc3d_u2i + 3], 1);
  EXPECT_EQ(ra[ip_lc3d_val + 3], 1.0);
}

TEST_F(CurveDeckDeathTest, FunctionsCallingEachOtherStopNamingTheFirst) {
  read_deck("function_cycle.k");
  // The explicit exit with code 0 makes the test fail if the set-up returns instead of stopping.
  // The stop is expected with code 1, and its message is looked up in the error file rather than
  // in standard error.
  EXPECT_EXIT(
      {
        set_up_curve_table();
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
  const std::string err = read_file("kestova.err");
  EXPECT_NE(err.find("#E#FUNCTION#"), std::string::npos) << err;
  EXPECT_NE(err.find("Functions call each other in a cycle (20)"), std::string::npos) << err;
}

TEST_F(CurveDeckTest, LinearTimeFunctionEndsAtTheEndTimeAndCallersSetUp) {
  // Replaces the fixture's end time of 2 before the set-up, because time functions are tabulated
  // up to this value.
  end_time = 1.0;
  read_deck("linear_time_function.k");
  testing::internal::CaptureStdout();
  set_up_curve_table();
  testing::internal::GetCapturedStdout();
  const int32_t line = curve_u2i(5, 0);
  ASSERT_EQ(lc_int(line, lc_kind), kind_tabulated);
  const int32_t first = lc_int(line, lc_first_pair), last = lc_int(line, lc_last_pair);
  ASSERT_EQ(last - first + 1, 2) << "a straight line keeps its two ends";
  EXPECT_EQ(pair_x(first), 0.0);
  EXPECT_EQ(pair_y(first), 1.0);
  EXPECT_EQ(pair_x(last), 1.0) << "the last pair at the end time";
  EXPECT_EQ(pair_y(last), 3.0);
  // The caller reads the line through its pairs once they are placed.
  const int32_t caller = curve_u2i(6, 0);
  EXPECT_EQ(lc_int(caller, lc_kind), kind_run_time);
  double value = 0.0;
  // A run-time function is evaluated at the moment of the call, so both the clock and the cell t
  // are set to the requested time. The line gives 1 + 2 * 0.5 = 2 there.
  step_clock.time = 0.5;
  evaluation_context().cell[cell_t] = 0.5;
  load_curve(caller, 0.5, value);
  EXPECT_DOUBLE_EQ(value, 3.0);
  load_curve(curve_u2i(8, 0), 0.5, value);
  EXPECT_DOUBLE_EQ(value, 6.0) << "a chain of calls is no cycle";
  // TearDown does not reset the clock or the evaluation cell, so the test puts them back itself.
  step_clock.time = 0.0;
  evaluation_context().cell[cell_t] = 0.0;
}

}  // namespace
