// Tables and maps: set-up from command records, listing, look-ups with their
// bound checks, bilinear interpolation and extension beyond a map.
#include "numerics/curves/tables_maps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_files.h"
#include "numerics/curves/curve_fixture.h"
#include "numerics/expression/function_slots.h"

namespace {

// Checks tables and maps by writing deck-style records straight into the command store, running
// the two-pass set-up on them and reading values back by ID. The add functions append a record and
// raise the global counts, and the set-up functions size their segments from those counts, so
// entries must be added before set-up and look-ups come last. Look-ups go through the same
// argument-array routines that the expression built-ins are tested against. SetUp and TearDown
// clear the map count because it is global and would otherwise carry over into the next test.
class TablesMapsTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    n_maps = 0;
  }
  void TearDown() override {
    // Only a test that ended before closing its listing leaves this pointer set. The check is
    // needed because fclose must not be given a null pointer.
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    report_files.run_report = nullptr;
    n_maps = 0;
    CurveTest::TearDown();
  }

  // One *TABLE entry: ID, columns, third integer, title, rows of 8 reals.
  void add_table_entry(int32_t id, int32_t columns, const std::string& title,
                       const std::vector<std::vector<double>>& rows) {
    put_i("ip_ikey", {id, columns, 77, -14378}, command_table);
    // A row takes 8 reals whatever the column count, and the row count is not passed in: set-up
    // has to find it from the reals before the -1e20. Two rows of 3 columns therefore give 16
    // reals plus the marker.
    for (auto row : rows) {
      row.resize(8, 0.0);
      put_r("ip_rkey", row, command_table);
    }
    put_r("ip_rkey", {-1e20}, command_table);
    std::string text = title;
    // The title field has a fixed width of 160 characters, so an entry adds 161 with the closing
    // '*'. Titles of another length would shift those of later entries.
    text.resize(160, ' ');
    text += '*';
    db_reserve_ca("ip_ckey", command_table, text.data(), static_cast<int32_t>(text.size()));
    n_tables = ++command_count[command_table];
  }

  void set_up_tables() {
    // Room for 100 integers per table must exist before the first pass. That pass yields the
    // number of reals in count, which sizes the value segment the second pass fills.
    room("ip_table_idata", "i", 100 * n_tables);
    int32_t count = 0;
    print_tables(1, count);
    room("ip_table_val", "r", count);
    print_tables(2, count);
  }

  void add_map_entry(int32_t id, int32_t nx, int32_t ny, std::vector<double> values) {
    put_i("ip_ikey", {id, nx, ny, -14378}, command_map);
    // Map values follow one another without padding, unlike table rows, and the marker comes
    // straight after the last one.
    values.push_back(-1e20);
    put_r("ip_rkey", values, command_map);
    n_maps = ++command_count[command_map];
  }

  void set_up_maps() {
    room("ip_map_idata", "i", 10 * n_maps);
    int32_t count = 0;
    map2d_setup(1, count);
    room("ip_map_val", "r", count);
    map2d_setup(2, count);
  }

  static double table_at(double id, double row, double column) {
    const double args[3] = {id, row, column};
    // The start value of -99 differs from the expected results, so a look-up that left its output
    // untouched would not pass for one that returned 0.
    double value = -99.0;
    table_value(args, value);
    return value;
  }
  static double map_at(double id, double u, double v) {
    const double args[3] = {id, u, v};
    double value = -99.0;
    map_value(args, value);
    return value;
  }
};
using TablesMapsDeathTest = TablesMapsTest;

TEST_F(TablesMapsTest, TableLookUpWithRoundingAndBounds) {
  add_table_entry(4, 2, "", {{9.0, 8.0}});
  add_table_entry(7, 3, "", {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}});
  set_up_tables();
  struct Case {
    double id, row, column, value;
    const char* why;
  };
  // IDs, rows and columns arrive as reals and are rounded: row 1.6 and column 0.6 become row 2,
  // column 1, which holds 4. Requests outside the table give 0 and do not stop the run.
  const Case cases[] = {
      {7, 2, 3, 6.0, "row 2, column 3"},
      {7, 1.6, 0.6, 4.0, "row and column rounded to the nearest integer"},
      {6.5, 1, 1, 1.0, "a half rounds away from zero"},
      {4, 1, 2, 8.0, "first table, rows as wide as the table"},
      {7, 3, 1, 0.0, "row beyond the table"},
      {7, 1, 4, 0.0, "column beyond the table"},
      {7, 0, 1, 0.0, "row 0"},
      {5, 1, 1, 0.0, "no table has the ID"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_at(c.id, c.row, c.column), c.value) << c.why;
  // The offset of 100 skips the first table's integers. The row count of 2 was never in the
  // record; it comes from the rows themselves.
  EXPECT_EQ(ia[ip_table_idata + 100 + 2], 2) << "row count of the second table";
  EXPECT_EQ(ia[ip_table_idata + 100 + 4], 77) << "third integer kept";
}

// The expression language reaches tables and maps through its built-ins.
TEST_F(TablesMapsTest, ExpressionBuiltinsReadTablesAndMaps) {
  add_table_entry(7, 3, "", {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}});
  set_up_tables();
  add_map_entry(2, 2, 2, {0.0, 1.0, 2.0, 3.0});
  set_up_maps();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"table(7,2,3)", 6.0},
      {"2*table(7,1,2)", 4.0},
      {"map(2,0.5,0.5)", 1.5},
  };
  for (const auto& c : cases) {
    // The loop variable must stay a reference: its distance from the start of the array gives the
    // numbers 900, 901 and 902, and a copy would have no such position.
    const int32_t record = add_function(900 + static_cast<int32_t>(&c - cases), c.text, kind_on_demand);
    EXPECT_EQ(evaluate_function_value(record), c.value) << c.text;
  }
}

TEST_F(TablesMapsTest, TableListing) {
  report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  add_table_entry(7, 3, "  Friction  ", {{1.0, 2.0, 3.0}, {4.0, -5.0, 6.0}});
  add_table_entry(8, 1, "", {{0.5}});
  set_up_tables();
  // Closing flushes the buffered listing to disk before it is read back, and clearing the pointer
  // keeps TearDown from closing the file twice.
  std::fclose(report_files.run_report);
  report_files.run_report = nullptr;
  std::ifstream in(file("kestova.info"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "[ TABLES ]\n"
            "\n"
            "  TABLE ID                    7\n"
            "  TITLE                       Friction\n"
            "  Table data:                 1.0000E+00  2.0000E+00  3.0000E+00\n"
            "                              4.0000E+00 -5.0000E+00  6.0000E+00\n"
            "\n"
            "  TABLE ID                    8\n"
            "  TITLE                       -no title-\n"
            "  Table data:                 5.0000E-01\n"
            "\n");
}

TEST_F(TablesMapsDeathTest, BadColumnCountStops) {
  // Nine columns cannot fit into a row record of 8 reals.
  add_table_entry(7, 9, "", {{1.0}});
  EXPECT_RUN_STOPS(set_up_tables());
  EXPECT_NE(error_file_text().find("Invalid number of data columns (9)"), std::string::npos);
}

TEST_F(TablesMapsDeathTest, RepeatedTableIdStopsAtTheFirstEntry) {
  // The unrelated ID 3 comes first, so the repeated pair sits at entries 2 and 3 rather than at
  // the start of the list.
  add_table_entry(3, 1, "", {{1.0}});
  add_table_entry(7, 1, "", {{1.0}});
  add_table_entry(7, 1, "", {{2.0}});
  EXPECT_RUN_STOPS(set_up_tables());
  EXPECT_NE(error_file_text().find("Multiply defined table ID (7)"), std::string::npos);
}

TEST_F(TablesMapsTest, MapInterpolationAndExtension) {
  // Four grid points are declared but five values given. The 99 must be dropped without shifting
  // the values of the maps that follow.
  add_map_entry(2, 2, 2, {0.0, 1.0, 2.0, 3.0, 99.0});  // a surplus value before the marker
  add_map_entry(3, 3, 2, {0.0, 10.0, 40.0, 1.0, 11.0, 41.0});
  add_map_entry(4, 1, 2, {5.0, 6.0});
  set_up_maps();
  struct Case {
    double id, u, v, value;
    const char* why;
  };
  // Values run along u first, and u and v span 0 to 1 over the whole map. In map 3, u = 0.75 lies
  // halfway through the second cell, between 10 and 40, giving 25. Outside the map the border
  // cell's slope continues: in map 2, v = -1 gives 0 - 2 = -2.
  const Case cases[] = {
      {2, 0.5, 0.5, 1.5, "centre of a 2 by 2 map"},
      {2, 1.0, 0.0, 1.0, "grid point u = 1, v = 0"},
      {2, 2.0, 0.0, 2.0, "beyond the map: border cell extended"},
      {2, 0.0, -1.0, -2.0, "below v = 0"},
      {3, 0.75, 0.0, 25.0, "second cell along u of a 3 by 2 map"},
      {3, 0.5, 1.0, 11.0, "grid point (2, 2)"},
      {4, 0.0, 0.0, 0.0, "a map without two points along u"},
      {9, 0.5, 0.5, 0.0, "no map has the ID"},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(map_at(c.id, c.u, c.v), c.value) << c.why;
}

TEST_F(TablesMapsTest, LaterMapWithTheSameIdDecides) {
  // Constant maps make the answer show which entry was used. Repeated map IDs are accepted,
  // whereas a repeated table ID stops the run.
  add_map_entry(2, 2, 2, {0.0, 0.0, 0.0, 0.0});
  add_map_entry(2, 2, 2, {1.0, 1.0, 1.0, 1.0});
  set_up_maps();
  EXPECT_EQ(map_at(2, 0.5, 0.5), 1.0);
}

TEST_F(TablesMapsTest, UserFunctionModes) {
  const double args[3] = {4.0, 2.0, 3.0};
  EXPECT_EQ(user_function(1, args), 4.0);
  EXPECT_EQ(user_function(3, args), 0.0);
}

}  // namespace
