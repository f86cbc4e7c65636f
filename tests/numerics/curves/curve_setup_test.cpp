// Set-up of the curve and function table from hand-built command records:
// records, checks, scaling, tabulation of functions, integral curves, the
// run-report sections and the tabulation files.
#include "numerics/curves/curve_setup.h"

#include <cmath>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/report_files.h"
#include "numerics/unit_systems.h"
#include "database/integration_point_state.h"
#include "maths/ip_shape_tables.h"
#include "numerics/curves/field_functions.h"
#include "numerics/curves/tabulation_files.h"
#include "state/mesh_counts.h"
#include "numerics/curves/curve_fixture.h"
#include "numerics/curves/table_driver.h"
#include "state/expression_state.h"
#include "report/output_file_names.h"

namespace {

// Builds command entries as the card reader would store them, runs the whole set-up on them, and
// compares records, pairs and written files. Entries are appended, so the order of the add calls
// is the input order and decides the record numbers.
class CurveSetupTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    // The base fixture leaves the phase at 0, the value for a running model; the set-up works with
    // 1.
    curve_phase = 1;
    output_file_names.folder = folder_.string() + "/";
  }
  void TearDown() override {
    // Closes the report only if a test left it open; a test that closes it early must also null
    // the pointer, or it would be closed twice.
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    report_files.run_report = nullptr;
    output_file_names.folder.clear();
    CurveTest::TearDown();
  }

  // The entries and the set-up, public for the table of bad entries.
 public:
  // Pads short text with blanks and cuts long text, so each record has exactly the given width.
  static void put_text(int32_t code, std::string text, size_t width) {
    text.resize(width, ' ');
    db_reserve_ca("ip_ckey", code, text.data(), static_cast<int32_t>(text.size()));
  }

  void add_curve(int32_t id, int32_t abscissa, int32_t ordinate, const std::string& title,
                 double sx, double sy, const Pairs& pairs) {
    // The reals have no fixed length: two scale factors, the pairs, then -1e20 as the last value.
    // A curve of two pairs takes 2 + 4 + 1 = 7 reals.
    put_i("ip_ikey", {id, abscissa, ordinate, -14378}, command_curve);
    std::vector<double> reals = {sx, sy};
    for (const auto& [x, y] : pairs) reals.insert(reals.end(), {x, y});
    reals.push_back(-1e20);
    put_r("ip_rkey", reals, command_curve);
    put_text(command_curve, title, 80);
    put_text(command_curve, "*", 1);
    // Counts the entry and gives it a position of its own in the same step: 10 for the first
    // curve, 20 for the second.
    put_i("ip_ipos", {0, 10 * ++command_count[command_curve]}, command_curve);
  }

  // The argument order differs from the stored one: order is the second integer of the entry
  // although it comes late in the parameter list.
  void add_function_entry(int32_t id, const std::string& expression, int32_t argument = 0,
                          int32_t value_quantity = 0, const std::string& title = "",
                          int32_t order = 0, int32_t unit_system = 0, int32_t field = 0) {
    put_i("ip_ikey", {id, order, argument, value_quantity, unit_system, field, 0}, command_function);
    put_r("ip_rkey", std::vector<double>(function_entry_reals, 0.0), command_function);
    std::string text = title;
    // The title always fills 80 characters, so the expression starts at the 81st even when there
    // is no title.
    text.resize(80, ' ');
    put_text(command_function, text + expression, function_entry_text);
    put_i("ip_ipos", {0, 10 * ++command_count[command_function]}, command_function);
  }

  // A curve listed this way gets no tabulation file from the set-up.
  void add_output_user(int32_t id) {
    put_i("ip_ikey", {1, id, 0, 0, -14378}, command_output_user);
    ++command_count[command_output_user];
  }

  static void set_up_table() { set_up_curve_table(); }

  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Both ends of the pair range are included, so a record whose last pair lies before its first
  // gives an empty list.
  Pairs pairs_of(int32_t record) const {
    Pairs p;
    for (int32_t k = lc_int(record, lc_first_pair); k <= lc_int(record, lc_last_pair); ++k) {
      p.emplace_back(pair_x(k), pair_y(k));
    }
    return p;
  }
};
using CurveSetupDeathTest = CurveSetupTest;

TEST_F(CurveSetupTest, RecordsScalingAndIntegralCurves) {
  add_curve(42, 3, 10, "Pull", 2.0, 3.0, {{0, 0}, {1, 1}});
  add_curve(7, 0, 0, "", 0.0, 0.0, {{0, 2}, {1, 2}, {3, 0}});
  add_curve(9, 0, 0, "", 1.0, 1.0, {{0, 0}, {1, 0}, {1, 5}});
  add_curve(1000001, 0, 0, "", 1.0, 1.0, {{0, 0}, {1, 1}});
  set_up_table();
  EXPECT_EQ(max_curve_id, 1000001);
  // Four curves and one integral curve for each. The integral curves follow in the same order, so
  // record 4 + 2 = 6 belongs to curve 7, the second one.
  EXPECT_EQ(n_curve_records, 8);
  EXPECT_EQ(curve_u2i(42, 0), 1);
  EXPECT_EQ(curve_u2i(7, 0), 2);
  EXPECT_EQ(pairs_of(1), (Pairs{{0, 0}, {2, 3}})) << "scale factors 2 and 3";
  EXPECT_EQ(pairs_of(2), (Pairs{{0, 2}, {1, 2}, {3, 0}})) << "scale factors 0 act as 1";
  EXPECT_EQ(pairs_of(3), (Pairs{{0, 0}, {1, 0}, {1, 5}})) << "equal abscissas are a step";
  // The trapezoids of curve 7 add up to 0, then 2 * 1 = 2, then 2 + (2 + 0) / 2 * 2 = 4.
  EXPECT_EQ(pairs_of(6), (Pairs{{0, 0}, {1, 2}, {3, 4}})) << "integral curve of curve 7";
  EXPECT_EQ(lc_int(6, lc_kind), kind_tabulated);
  EXPECT_EQ(lc_int(6, lc_user_id), 0);
  EXPECT_TRUE(std::filesystem::exists(file("curve_000042.out")));
  EXPECT_FALSE(std::filesystem::exists(file("curve1000001.out"))) << "generated IDs get no file";
}

TEST_F(CurveSetupTest, ReportSectionsAndTabulationFiles) {
  report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  // Sets the range of the time functions: 2*t+1 runs from 1 at t = 0 to 5 at t = 2, and as a
  // straight line it needs just those two pairs.
  end_time = 2.0;
  add_curve(42, 3, 10, "Pull", 1.0, 1.0, {{0, 0}, {2, 3}});
  add_curve(7, 0, 0, "", 1.0, 1.0, {{0, 1}, {1, 1}});
  add_function_entry(5, "2*t+1", 3, 5, "Ramp");
  add_function_entry(6, "3*epsp*epsp");
  add_function_entry(8, "crv(42,t)");
  add_output_user(7);
  set_up_table();
  // Closing writes out the buffered text before the file is read back; the null pointer keeps
  // TearDown from closing it again.
  std::fclose(report_files.run_report);
  report_files.run_report = nullptr;

  EXPECT_EQ(read("kestova.info"),
            "[ CURVES ]\n"
            "  CURVE ID                    42\n"
            "  TITLE                       Pull\n"
            "  Abscissa units              time\n"
            "  Oridinate units             force\n"
            "  Number of data pairs        2\n"
            "\n"
            "  CURVE ID                    7\n"
            "  TITLE                       -no title-\n"
            "  Abscissa units              unknown\n"
            "  Oridinate units             unknown\n"
            "  Number of data pairs        2\n"
            "\n"
            "[ ANALYTICALLY DEFINED FUNCTIONS ]\n"
            "  FUNCTION ID                 5\n"
            "  TITLE                       Ramp\n"
            "  Type                        scalar\n"
            "\n"
            "  x           y\n"
            "   0.0000E+00  1.0000E+00\n"
            "   2.0000E+00  5.0000E+00\n"
            "\n"
            "  FUNCTION ID                 6\n"
            "  TITLE                       -no title-\n"
            "  Type                        scalar\n"
            "  Expression                  3*epsp*epsp\n"
            "\n"
            "  FUNCTION ID                 8\n"
            "  TITLE                       -no title-\n"
            "  Type                        scalar\n"
            "  Expression                  crv(42,t)\n"
            "\n");
  EXPECT_EQ(read("curve_000042.out"),
            "#.x {Time [s]}\n"
            "#!Pull {Force [N]}\n"
            "    0.000000E+00   0.000000E+00\n"
            "    2.000000E+00   3.000000E+00\n");
  EXPECT_FALSE(std::filesystem::exists(file("curve_000007.out"))) << "written by the user output";
  EXPECT_EQ(read("function_000005.out"),
            "#.x {Time [s]}\n"
            "#!Ramp {Stress [Pa]}\n"
            "    0.000000E+00   1.000000E+00\n"
            "    2.000000E+00   5.000000E+00\n");
  // A run-time function has no pairs at set-up, so its file starts with the header alone and gains
  // rows during the run.
  EXPECT_EQ(read("function_000008.out"), "#.Time {Time [s]}\n#!Function value\n");

  EXPECT_EQ(lc_int(curve_u2i(5, 0), lc_kind), kind_tabulated) << "function of time alone";
  EXPECT_EQ(lc_int(curve_u2i(6, 0), lc_kind), kind_tabulated) << "function of epsp alone";
  EXPECT_EQ(lc_int(curve_u2i(8, 0), lc_kind), kind_run_time) << "refers to a curve";
  double value = 0.0;
  load_curve(curve_u2i(6, 0), 12.0, value);
  // The slope at 10 is about 60, so the extended value at 12 is near 420, while the expression
  // itself would give 432.
  EXPECT_NEAR(value, 300.0 + 2.0 * 60.0, 1.0) << "beyond 10 the last segment is extended";
  // At x = 2 the table gives 3 * 2 * 2 = 12 within interpolation error; using the epsp of 5 would
  // give 75.
  load_function(curve_u2i(6, 0), 2.0, value, 0.0, 5.0, 0.0, 0.0, 0.0);
  EXPECT_NEAR(value, 12.0, 0.015) << "a table look-up at x: the epsp passed (5) changes nothing";

  step_clock.time = 0.5;
  evaluation_context().cell[cell_t] = 0.5;
  // Adds one row at the current time. Curve 42 rises by 3 over 2 seconds, so at 0.5 the value is
  // 0.75.
  append_function_tabulation();
  EXPECT_EQ(read("function_000008.out"),
            "#.Time {Time [s]}\n#!Function value\n    5.000000E-01   7.500000E-01\n");
}

TEST_F(CurveSetupDeathTest, BadEntriesStop) {
  struct Case {
    std::function<void(CurveSetupDeathTest&)> entries;
    const char* message;
  };
  // Curves and functions share one range of IDs, which is why curve 4 and function 4 collide. The
  // last case fails because end_time is still 0, so the time range has no length.
  const Case cases[] = {
      {[](CurveSetupDeathTest& t) { t.add_curve(1, 0, 0, "", 1, 1, {{0, 0}}); },
       "Too few data points in curve"},
      {[](CurveSetupDeathTest& t) { t.add_curve(1, 0, 0, "", 1, 1, {{0, 0}, {2, 1}, {1, 2}}); },
       "Curve is not a function"},
      {[](CurveSetupDeathTest& t) { t.add_curve(0, 0, 0, "", 1, 1, {{0, 0}, {1, 1}}); },
       "Invalid curve/function ID"},
      {[](CurveSetupDeathTest& t) { t.add_function_entry(-3, "1"); }, "Invalid function ID"},
      {[](CurveSetupDeathTest& t) {
         t.add_curve(4, 0, 0, "", 1, 1, {{0, 0}, {1, 1}});
         t.add_function_entry(4, "1");
       },
       "Multiply defined curve/function ID"},
      {[](CurveSetupDeathTest& t) { t.add_function_entry(4, "1", 0, 0, "", 0, 2); },
       "Unit system conversion requires data type information"},
      {[](CurveSetupDeathTest& t) { t.add_function_entry(4, "t", 3, 0); },
       "Invalid curve interval"},
  };
  for (const auto& c : cases) {
    // The framework has already called SetUp once, so tearing down first keeps the calls paired
    // and gives each case an empty database and error file.
    TearDown();
    SetUp();
    c.entries(*this);
    EXPECT_RUN_STOPS(set_up_table());
    // The stop only proves exit code 1; the error file shows that it was the expected check that
    // fired.
    EXPECT_NE(error_file_text().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(CurveSetupTest, FunctionsKeepingManyPointsGrowThePairTable) {
  end_time = 1.0;
  add_curve(1, 0, 0, "", 1, 1, {{0, 1}, {2, 1}});
  add_function_entry(2, "sin(360*t)+t*t", 3, 0);
  set_up_table();
  const int32_t f = curve_u2i(2, 0);
  const Pairs kept = pairs_of(f);
  // The function has outgrown its reserved room. The checks below make sure that the neighbouring
  // pairs were neither overwritten nor left with stale pair numbers.
  EXPECT_GT(kept.size(), 400u) << "more than the 400 points reserved per function";
  EXPECT_EQ(pairs_of(1), (Pairs{{0, 1}, {2, 1}}));
  EXPECT_EQ(pairs_of(n_curves + n_functions + 1), (Pairs{{0, 0}, {2, 2}})) << "integral curve intact";
  // The integral curve's pairs lie behind those of the function, so they are the ones in the way
  // when the function grows.
  EXPECT_GT(lc_int(n_curves + n_functions + 1, lc_first_pair), lc_int(f, lc_last_pair));
}

TEST_F(CurveSetupTest, IntegratingAndPointFunctionsAreNotLookedUp) {
  // The order argument of 1 marks the function as integrating; even this constant expression is
  // then not tabulated.
  add_function_entry(3, "2", 0, 0, "", 1);
  add_function_entry(4, "x*2");
  // crv also accepts a function ID, here 4, and the caller cannot be evaluated earlier than what
  // it calls.
  add_function_entry(5, "crv(4,0)+1");
  set_up_table();
  EXPECT_EQ(lc_int(curve_u2i(3, 0), lc_kind), kind_run_time) << "integrates: always run-time";
  EXPECT_EQ(lc_int(curve_u2i(4, 0), lc_kind), kind_on_demand) << "depends on the point";
  EXPECT_EQ(lc_int(curve_u2i(5, 0), lc_kind), kind_on_demand) << "takes the kind of its callee";
}

TEST_F(CurveSetupTest, RestartWithALaterEndTimeTabulatesTheNewRange) {
  end_time = 1.0;
  add_function_entry(2, "t*t", 3, 0);
  set_up_table();
  const int32_t f = curve_u2i(2, 0);
  EXPECT_NEAR(pair_x(lc_int(f, lc_last_pair)), 1.0, 1e-3);
  step_clock.time = 0.75;
  end_time = 3.0;
  // Receives the old end time, 1.0, while end_time already holds the new one.
  retabulate_time_functions(1.0);
  EXPECT_EQ(sim_time, 0.75) << "the clock of the run is kept";
  EXPECT_NEAR(pair_x(lc_int(f, lc_last_pair)), 3.0, 3e-3);
  double value = 0.0;
  // A table that still ended at 1 would be extended with a slope near 2 and give about 4 here
  // instead of 6.25.
  load_curve(f, 2.5, value);
  EXPECT_NEAR(value, 6.25, 1e-3) << "within the new range, not extrapolated";
}

TEST_F(CurveSetupTest, FunctionsSampledOverTimeReadTheSampleTimeNotTheRunsClock) {
  // smooth_v reads the clock of the evaluation, not the cell t: sampled
  // over time it must see each sample's time, while the run's clock stays.
  end_time = 1.0;
  // If the samples read this clock, the table would be constant at pi / 2 * sin(0.75 * pi), about
  // 1.11. The expected values are about 1.57 at t = 0.5 and 0.49 at t = 0.9.
  step_clock.time = 0.75;
  add_function_entry(4, "smooth_v(1.0, 0.0, 1.0)", 3, 0);
  set_up_table();
  EXPECT_EQ(sim_time, 0.75) << "the clock of the run is kept";
  const int32_t f = curve_u2i(4, 0);
  const double pi = 3.141592653589793;
  for (const double t : {0.25, 0.5, 0.9}) {
    double value = 0.0;
    load_curve(f, t, value);
    EXPECT_NEAR(value, pi / 2.0 * std::sin(pi * t), 2e-3) << "the ramp's rate at t = " << t;
  }
}

TEST_F(CurveSetupTest, SampledPointsAreConvertedFromTheFunctionsUnitSystem) {
  // The conversion factors have to be in place before the set-up samples the function; the value
  // 1000 at t = 1 then becomes 1.
  init_unit_systems();
  end_time = 1.0;
  add_function_entry(2, "1000*t", 3, 2, "", 0, 2);  // millimetres per second, in MMTONS
  set_up_table();
  EXPECT_EQ(pairs_of(curve_u2i(2, 0)), (Pairs{{0.0, 0.0}, {1.0, 1.0}})) << "metres in the SI model";
}

TEST_F(CurveSetupTest, FieldFunctionsGiveEveryPointItsValue) {
  // The last argument marks a field function. IDs 9 and 3 become fields 1 and 2; function 5
  // between them takes no number.
  add_function_entry(9, "X*10", 0, 0, "", 0, 0, 1);
  add_function_entry(5, "t");
  add_function_entry(3, "7", 0, 0, "", 0, 0, 1);
  // The order of calls matters: phase 1 counts the fields, phase 2 stores their IDs in the room
  // sized by that count, and phase 3 evaluates them at the element points once the functions and
  // the mesh exist.
  setup_curves_functions(1);
  EXPECT_EQ(n_fields, 2);
  room("ip_field_idata", "i", 10 * n_fields);
  setup_curves_functions(2);
  EXPECT_EQ(ia[ip_field_idata], 9) << "field 1 is the first field function in input order";
  EXPECT_EQ(ia[ip_field_idata + 10], 3);
  end_time = 1.0;
  set_up_table();

  // Two one-point tetrahedra with centroids at x = 0.25 and x = 1.25.
  n_nodes = 8;
  put_r("ip_node_coord", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 0, 0, 1, 1, 0, 1, 0, 1});
  put_i("ip_tetl_node", {1, 2, 3, 4, 5, 6, 7, 8});
  put_i("ip_tetl_pid", {1, 1});
  put_i("ip_part_matid", {1});
  put_i("ip_mat_type", {0});
  element_count[family_tetl] = 2;
  // With four equal shape values the integration point is the mean of the four nodes: x = (1 + 2 +
  // 1 + 1) / 4 = 1.25 for the second element.
  for (double& v : ip_shape_value_tables.tetl) v = 0.25;
  // One value per element and field, as each element here has a single point.
  room("ip_tetl_field", "r", 2 * n_fields);
  setup_curves_functions(3);

  double values[2] = {};
  element_ip_field_copy(1, 1, 1, values);
  // X*10 at the centroid x = 0.25.
  EXPECT_DOUBLE_EQ(values[0], 2.5);
  EXPECT_DOUBLE_EQ(values[1], 7.0);
  element_ip_field_copy(2, 1, 1, values);
  EXPECT_DOUBLE_EQ(values[0], 12.5);
  EXPECT_DOUBLE_EQ(values[1], 7.0);

  const int32_t field = curve_u2i(9, 0);
  EXPECT_EQ(lc_int(field, lc_field_number), 1);
  EXPECT_EQ(lc_int(curve_u2i(5, 0), lc_field_number), 0);
  curve_phase = 0;
  // Indexed by field number, so field 1 reads 12.5; entry 0 belongs to no field, since functions
  // without a field have number 0.
  point_field_values = {0.0, 12.5, 7.0};
  double value = 0.0;
  load_curve(field, 0.0, value);
  EXPECT_EQ(value, 12.5) << "during the run: the point's value, not the expression";
}

TEST_F(CurveSetupTest, DeckWithoutFieldFunctionsHasNoFields) {
  add_function_entry(5, "t");
  setup_curves_functions(1);
  EXPECT_EQ(n_fields, 0);
}

TEST_F(CurveSetupTest, TabulationFileNames) {
  const std::string folder = output_file_names.folder;
  // The ID replaces the digits of the pattern from the right, so the name keeps its length: 42
  // fills the last two of the six zeros.
  EXPECT_EQ(tabulation_file_name("curve_000000", 42), folder + "curve_000042.out");
  EXPECT_EQ(tabulation_file_name("curve_000000", 1100001), folder + "curve1100001.out")
      << "seven digits overwrite the underscore";
  EXPECT_EQ(tabulation_file_name("function_000000", 7), folder + "function_000007.out");
}

}  // namespace
