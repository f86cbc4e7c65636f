// The parameter table: *PARAMETER lines, registration, look-up by name, the
// number formats and the listing in the run report and attention file.
#include "numerics/expression/parameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "expression_fixture.h"
#include "report/attention.h"
#include "report/report_files.h"

namespace {

// Both formatters fill a field 13 characters wide whose first column is kept for the sign, so
// positive numbers begin with a blank.
TEST_F(ExpressionTest, NumberFormats) {
  const struct { double v; const char* text; } reals[] = {
      {12345.678, " 12345.68    "}, {1.0e-7, " 1.000E-07   "}, {0.0, " 0.          "},
      {-2.5, "-2.5          "}, {2.0, " 2.          "}, {123456.0, " 1.235E+05   "},
  };
  // The literal for -2.5 is 14 characters long, so the expected text is cut to the field width
  // before comparing. The rows also fix where the form changes: 12345.678 prints in full as
  // 12345.68, while 123456.0 goes over to 1.235E+05.
  for (const auto& c : reals) EXPECT_EQ(real_to_text13(c.v), std::string(c.text).substr(0, 13)) << c.v;
  EXPECT_EQ(integer_to_text13(42), " 42          ");
  EXPECT_EQ(integer_to_text13(-7), "-7           ");
}

TEST_F(ExpressionTest, ParameterLines) {
  read_parameter_line("a = 2*3  \"six\"", 0, 0, 0);
  const int32_t a = find_parameter("a");
  EXPECT_EQ(parameter_table.value[a], 6);
  // The index found above is used again after this line: a second assignment must reuse the
  // parameter's row in the table, not add another one.
  read_parameter_line("a = 7", 0, 0, 0);
  EXPECT_EQ(parameter_table.value[a], 7) << "the last assignment wins";
  EXPECT_EQ(parameter_name_fetch(a).substr(0, 3), "six") << "the description stays";
  // A comma separates columns and a semicolon starts a new row, so this is 2 rows of 2, stored as
  // 4 values.
  read_parameter_line("m = 1,2;3,4", 0, 0, 0);
  const int32_t m = find_parameter("m");
  EXPECT_EQ(parameter_table.length[m], 4);
  EXPECT_EQ(parameter_table.rows[m], 2);
  // Starting from -1 shows that the 0 expected below is written by the look-up.
  double v = -1;
  int32_t position = 0;
  parameter_reference_value("%zz", position, 1, 3, v, 0);
  EXPECT_EQ(v, 0) << "mode 0: unknown names give 0";
  EXPECT_EXPRESSION_STOP(read_parameter_line("c(123) = 1", 0, 0, 0), "Error in command \\*PARAMETER");
  EXPECT_EXPRESSION_STOP(read_parameter_line("d(51) = 1", 0, 0, 0), "Element index above 50");
  EXPECT_EXPRESSION_STOP(read_parameter_line("   ", 0, 0, 0), "Error in command \\*PARAMETER");
  // The table already holds a and m here, so 200 more names must pass the limit before the loop
  // ends.
  EXPECT_EXPRESSION_STOP(
      {
        for (int i = 0; i < 200; ++i) register_parameter("p" + std::to_string(i), 1);
      },
      "More than 200 parameters");
  // The argument sets position back to 0, so mode 2 starts at the same place as the mode 0 call
  // above; only the mode decides between a 0 and a stop.
  EXPECT_EXPRESSION_STOP(parameter_reference_value("%zz", position = 0, 1, 3, v, 2), "Undefined parameter");
}

TEST_F(ExpressionTest, ListingGoldenOutput) {
  read_parameter_line("a = 2*3  \"six\"", 0, 0, 0);
  // Assigning element 3 first creates the elements below it as well: the listing expects b(1) and
  // b(2) with the value 0.
  read_parameter_line("b(3) = 5", 0, 0, 0);
  // The single 2.5 makes the whole matrix real, which is why the listing shows 1. and 2. with a
  // point while b stays integer.
  read_parameter_line("m = 1,2;3,2.5", 0, 0, 0);
  values("%a");  // a is read; b and m are not
  const auto report = file("kestova.info"), attention = file("kestova.att");
  report_files.run_report = std::fopen(report.c_str(), "w");
  report_files.attention_file = std::fopen(attention.c_str(), "w");
  output_enabled = 1;
  list_command_file_parameters();
  // The files must be closed before they are read back, since stdio may still hold part of the
  // text in its buffers.
  close_report_files();
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(read(report),
            "[ COMMAND FILE PARAMETERS ]\n"
            "\n"
            "  PARAMETER                   VALUE       DESCRIPTION\n"
            "  seed                        1           seed to random number generator\n"
            "  a                           6           six\n"
            "  b(1)                        0\n"
            "  b(2)                        0\n"
            "  b(3)                        5\n"
            "  m(1,1)                      1.\n"
            "  m(1,2)                      2.\n"
            "  m(2,1)                      3.\n"
            "  m(2,2)                      2.5\n"
            "\n");
  // The searches that expect no match would also succeed on an empty file; finding this heading
  // shows that the list was written.
  EXPECT_NE(read(attention).find("List of unreferenced command file parameters:"), std::string::npos);
  EXPECT_EQ(read(attention).find("  seed"), std::string::npos)
      << "the built-in seed is no parameter of the deck";
  EXPECT_NE(read(attention).find("  b"), std::string::npos);
  EXPECT_EQ(read(attention).find("  a\n"), std::string::npos);
  EXPECT_EQ(warning_flags[22], 1);
}

TEST_F(ExpressionTest, ADeckThatReadsAllItsParametersRaisesNoAttention) {
  read_parameter_line("a = 2", 0, 0, 0);
  values("%a");
  const auto report = file("kestova.info"), attention = file("kestova.att");
  report_files.run_report = std::fopen(report.c_str(), "w");
  report_files.attention_file = std::fopen(attention.c_str(), "w");
  output_enabled = 1;
  // The flag is global, so it is cleared to make sure that a 1 seen afterwards comes from this
  // listing.
  warning_flags[22] = 0;
  list_command_file_parameters();
  close_report_files();
  EXPECT_EQ(warning_flags[22], 0) << "seed is never read by this deck, and never counts";
  // With nothing unreferenced, not even the heading of the list may be written.
  EXPECT_EQ(std::filesystem::file_size(attention), 0u);
}

}  // namespace
