// Golden output of the report writers: label fields, numbers by magnitude,
// tables, ID ranges, binary records and the attention-file writers.
#include "report/report_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "report/report_files.h"
#include "report/output_file_names.h"
#include "state/run_control.h"
#include "input/temp_folder.h"

namespace {

// Each test starts with freshly opened output files and both global switches at their normal
// values. A test writes through the report functions and then calls run_report or attention_file
// once, after its last write, because both close every report file before reading one. TearDown
// closes again, so close_report_files has to accept files that are already closed.
class ReportWritersTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The order matters: the prefix is cleared before the names are set, and the names are set
    // before the files are opened, since the tests read kestova.info, kestova.att and kestova.bnfo
    // by these exact names.
    output_prefix.clear();
    set_output_file_names();
    open_report_files(false);
    output_enabled = 1;
    report_suppress = 0;
  }
  void TearDown() override {
    close_report_files();
    // Both switches are globals that outlive the test, so a test that changed one would otherwise
    // silence output in whatever runs after it in the same process.
    output_enabled = 1;
    report_suppress = 0;
    TempFolderTest::TearDown();
  }
  std::string run_report() {
    close_report_files();
    return read_file("kestova.info");
  }
  std::string attention_file() {
    close_report_files();
    return read_file("kestova.att");
  }
};

const std::string label30 = "  DENSITY                     ";  // 30 characters

struct RealCase {
  double value;
  const char* text;
  const char* reason;
};

// Fixed notation covers zero and magnitudes from 1e-5 to below 10000; the rest is scientific.
// Fixed text loses trailing zeros but keeps one digit behind the point, so 7850.00 becomes 7850.0.
// Dropping the E for a three-digit exponent keeps 1.2346+100 at ten characters, the same as
// 1.0000E+04.
TEST(RealTextByMagnitude, DecimalsFollowTheMagnitude) {
  const RealCase cases[] = {
      {1234.5, "1234.5", "two decimals, trailing zero removed"},
      {7850.0, "7850.0", "one zero stays behind the point"},
      {0.5, "0.5", "six decimals below 1"},
      {1.0, "1.0", "one"},
      {0.0, "0.0", "zero takes eight decimals"},
      {1e-5, "0.00001", "smallest fixed value"},
      {-2.5, "-2.5", "sign"},
      {9999.99, "9999.99", "largest fixed value"},
      {10000.0, "1.0000E+04", "scientific from 10000"},
      {210000.0, "2.1000E+05", "large"},
      {3e-7, "3.0000E-07", "tiny"},
      {-1e-6, "-1.0000E-06", "tiny and negative"},
      {1.23456e100, "1.2346+100", "three-digit exponent replaces the E"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(real_text_by_magnitude(c.value), c.text) << c.reason;
}

// The last two arguments of report_int are the label width and the value width; a value width of 0
// prints the label alone. Numbers start right behind the label field without trailing blanks, and
// a text is trimmed at both ends.
TEST_F(ReportWritersTest, LabelLinesOfTheRunReport) {
  report_int("[ MATERIAL PROPERTIES ]", 0, 23, 0);  // section title alone
  report_int(label30, 42, 30, 10);
  report_int(label30, -5, 30, 20);                  // sign takes the label's last column
  report_int(label30, 0, 0, 0);                     // empty line
  report_int("  ID", 7, 10, 10);                    // short label: blanks before it
  report_real(label30, 7850.0, 30);
  report_real(label30, -2.5, 30);
  report_text(label30, "   steel  ", 30);
  report_text(label30, "     ", 30);
  report_blank_line();
  // The list is scientific whatever the magnitude. The first value follows the label directly and
  // each later one fills twelve columns, which leaves one blank before -2.0000E+00 and two before
  // 3.0000E+04.
  report_real_list("  XYZ ", std::vector<double>{1.0, -2.0, 30000.0}, 6);
  EXPECT_EQ(run_report(),
            "[ MATERIAL PROPERTIES ]\n"
            "  DENSITY                     42\n"
            "  DENSITY                    -5\n"
            "\n"
            "        ID7\n"
            "  DENSITY                     7850.0\n"
            "  DENSITY                    -2.5\n"
            "  DENSITY                     steel\n"
            "  DENSITY                     \n"
            "\n"
            "  XYZ 1.0000E+00 -2.0000E+00  3.0000E+04\n");
}

TEST_F(ReportWritersTest, LongLabelIsCutAndWideIntegerPrintsAsterisks) {
  // The label is cut to its first 12 characters. The number needs eleven characters with its sign,
  // one more than its field of ten, so the field is filled with ten asterisks instead of a
  // shortened number.
  report_int("  A LABEL LONGER THAN ITS FIELD", -1234567890, 12, 10);
  EXPECT_EQ(run_report(), "  A LABEL LO**********\n");
}

TEST_F(ReportWritersTest, SuppressionSilencesOnlyTheLabelWriters) {
  report_suppress = 1;
  report_int(label30, 1, 30, 10);
  report_real(label30, 1.0, 30);
  report_text(label30, "x", 30);
  report_blank_line();
  report_int_table(std::vector<int32_t>{5}, 1, 1, 0);
  attention_int(label30, 1, 30, 10);
  // What remains is the blank line and the table row. This call also closes the attention file, so
  // the next line can read it directly.
  EXPECT_EQ(run_report(), "\n         5\n");
  EXPECT_EQ(read_file("kestova.att"), "  DENSITY                     1         \n");
}

TEST_F(ReportWritersTest, NothingIsWrittenWhenOutputIsOff) {
  output_enabled = 0;
  report_blank_line();
  report_int(label30, 1, 30, 10);
  report_int_table(std::vector<int32_t>{5}, 1, 1, 0);
  report_id_ranges(std::vector<int32_t>{5}, 1, 1, 0);
  report_bin_ints(1, 2, std::vector<int32_t>{3});
  bool filled = false;
  // The callback only records that it was called. With output off it must not run at all, as
  // filling the values would be wasted work.
  report_bin_ints_in_pieces(1, 2, 3, [&filled](int64_t, std::span<int32_t>) { filled = true; });
  attention_text(label30, "x", 30, 5);
  close_report_files();
  EXPECT_FALSE(filled) << "no values are made for a record not written";
  EXPECT_EQ(read_file("kestova.info"), "");
  EXPECT_EQ(read_file("kestova.bnfo"), "");
  EXPECT_EQ(read_file("kestova.att"), "");
}

TEST_F(ReportWritersTest, IntegerTableRowsOfEight) {
  std::vector<int32_t> values(20);
  // Each entry equals its 1-based position, so the printed numbers show directly which entries
  // were read.
  for (int i = 0; i < 20; ++i) values[i] = i + 1;
  // First and last are 1-based and inclusive: 3 to 20 is 18 entries, printed as rows of 8, 8 and 2
  // in fields of ten columns. When first is greater than last, the table is read downwards, so 12
  // to 3 gives rows of 8 and 2.
  report_int_table(values, 3, 20, 0);
  report_int_table(values, 12, 3, 0);  // backwards
  report_int_table(values, 3, 20, 2);  // unknown mode: nothing
  EXPECT_EQ(run_report(),
            "         3         4         5         6         7         8         9        10\n"
            "        11        12        13        14        15        16        17        18\n"
            "        19        20\n"
            "        12        11        10         9         8         7         6         5\n"
            "         4         3\n");
}

// The line is the expected text without its indent and padding; backwards swaps the first and last
// positions passed to the writer.
struct RangeCase {
  std::vector<int32_t> values;
  bool backwards;
  const char* line;
  const char* reason;
};

// Only three or more ascending neighbours are joined with two dots; a run of two is listed entry
// by entry. Read backwards, 7, 8, 9 comes as 9, 8, 7, which never ascends, so nothing is joined.
TEST_F(ReportWritersTest, IdRangesCompactRuns) {
  const RangeCase cases[] = {
      {{1, 2, 3, 7}, false, "1..3, 7", "a run of three and a single entry"},
      {{5}, false, "5", "one entry"},
      {{4, 5}, false, "4, 5", "a run of two"},
      {{7, 8, 9}, true, "9, 8, 7", "read backwards: three runs of one"},
  };
  std::string expected;
  for (const RangeCase& c : cases) {
    const int32_t n = static_cast<int32_t>(c.values.size());
    report_id_ranges(c.values, c.backwards ? n : 1, c.backwards ? 1 : n, 0);
    // Each line is two blanks and the text padded to 100 characters: "1..3, 7" has 7 characters
    // and gets 93 blanks.
    expected += "  " + std::string(c.line) + std::string(100 - std::strlen(c.line), ' ') + "\n";
  }
  EXPECT_EQ(run_report(), expected);
}

TEST_F(ReportWritersTest, IdRangesStartANewLineAfter70Characters) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < 20; ++i) values.push_back(100000 + 2 * i);  // no runs
  report_id_ranges(values, 1, 20, 0);
  const std::string text = run_report();
  // Nine entries of six digits make 70 characters, so a tenth still joins
  // the line (78); the eleventh starts the next one.
  std::string first;
  for (int32_t i = 0; i < 10; ++i) first += (i ? ", " : "") + std::to_string(100000 + 2 * i);
  std::string second;
  // The separator is dropped at the line break: the first line does not end with a comma and the
  // second does not begin with one.
  for (int32_t i = 10; i < 20; ++i) second += (i > 10 ? ", " : "") + std::to_string(100000 + 2 * i);
  EXPECT_EQ(text, "  " + first + std::string(100 - first.size(), ' ') + "\n  " + second +
                      std::string(100 - second.size(), ' ') + "\n");
}

// The byte count stands before and after each record and covers the two leading integers and the
// values: 8 + 2 * 4 = 16 for the first, 8 + 4 = 12 for the single float, and 8 for the record
// without values.
TEST_F(ReportWritersTest, BinaryRecordsAreFramedByTheirByteCount) {
  report_bin_ints(2001, 4, std::vector<int32_t>{10, 11});
  report_bin_floats(4004, 1, std::vector<float>{1.5f});
  report_bin_doubles(3001, 2, {});
  close_report_files();
  const std::string bytes = read_file("kestova.bnfo");
  std::vector<int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  float half;
  // The first record takes words 0 to 5 and the second starts with its count and two integers in
  // words 6 to 8, so word 9 holds the float. Its bits are compared as a float below; in the list
  // of words it only stands for itself.
  std::memcpy(&half, &words[9], 4);
  EXPECT_EQ(words, (std::vector<int32_t>{16, 2001, 4, 10, 11, 16,  //
                                         12, 4004, 1, words[9], 12,  //
                                         8, 3001, 2, 8}));
  EXPECT_EQ(half, 1.5f);
}

// A record filled a piece at a time is the record of the whole array: here
// over two piece boundaries and a last short piece.
TEST_F(ReportWritersTest, RecordFilledInPiecesIsTheWholeRecord) {
  std::vector<int32_t> values(10000);
  // All values differ, so a piece written at the wrong offset or twice would show.
  for (size_t i = 0; i < values.size(); ++i) values[i] = 7 * static_cast<int32_t>(i) + 1;
  report_bin_ints(1001, 0, values);
  // The callback gets the 0-based index of the piece's first value and must fill the whole span.
  report_bin_ints_in_pieces(1001, 0, std::ssize(values), [&values](int64_t first, std::span<int32_t> piece) {
    std::copy_n(values.begin() + first, piece.size(), piece.begin());
  });
  close_report_files();
  const std::string bytes = read_file("kestova.bnfo");
  // Each record is 40000 bytes of values plus 16 for two integers and two byte counts. The size
  // must hold before the file can be halved at the record boundary.
  ASSERT_EQ(bytes.size(), 2 * (16 + 4 * values.size()));
  EXPECT_EQ(bytes.substr(bytes.size() / 2), bytes.substr(0, bytes.size() / 2));
}

// Unlike the run report, the value field is padded with blanks to its full width, and text beyond
// it is cut. A minus sign takes the label's last column, so -3 in a field of 4 gives 29 + 4
// characters. Reals are fixed with eight decimals for 0.5 and zero, but scientific for 2.0 and
// -0.5.
TEST_F(ReportWritersTest, AttentionWritersUseAValueField) {
  attention_int(label30, 12, 30, 6);
  attention_int(label30, -3, 30, 4);
  attention_real(label30, 0.5, 30, 12);
  attention_real(label30, 0.0, 30, 10);
  attention_real(label30, 2.0, 30, 12);
  attention_real(label30, -0.5, 30, 12);  // negative: scientific, narrower label
  attention_text(label30, "ab", 30, 4);
  attention_text(label30, "abcdef", 30, 3);
  attention_int("  TITLE", 0, 7, 0);
  attention_blank_line();
  EXPECT_EQ(attention_file(),
            "  DENSITY                     12    \n"
            "  DENSITY                    -3  \n"
            "  DENSITY                     0.50000000  \n"
            "  DENSITY                     0.00000000\n"
            "  DENSITY                     2.0000E+00  \n"
            "  DENSITY                    -5.0000E-01 \n"
            "  DENSITY                     ab  \n"
            "  DENSITY                     abc\n"
            "  TITLE\n"
            "\n");
}

}  // namespace
