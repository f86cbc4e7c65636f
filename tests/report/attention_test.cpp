// The attention-file header and the "Attention:" summary of raised flags.
#include "report/attention.h"

#include <gtest/gtest.h>

#include <string>

#include "report/report_files.h"
#include "report/output_file_names.h"
#include "state/run_control.h"
#include "input/temp_folder.h"

namespace {

// Checks the report header and the warning summary by comparing whole texts, on screen and in
// files of a temporary folder. The fixture opens the report files before each test and closes them
// after it. The warning flags and the output switch are globals, so both are put back before and
// after each test. A test that reads a report file closes the reports first, so that buffered text
// has reached the disk.
class AttentionTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    output_prefix.clear();
    set_output_file_names();
    open_report_files(false);
    output_enabled = 1;
    warning_flags.fill(0);
  }
  void TearDown() override {
    close_report_files();
    warning_flags.fill(0);
    output_enabled = 1;
    TempFolderTest::TearDown();
  }
  static std::string summary() {
    testing::internal::CaptureStdout();
    attention_summary();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(AttentionTest, HeaderOpensTheAttentionFileScreenAndRunReport) {
  testing::internal::CaptureStdout();
  write_log_header("version 4.0.2614         ");
  const std::string screen = testing::internal::GetCapturedStdout();
  close_report_files();
  // The blanks that pad the version argument must not appear before the closing bracket.
  const std::string product = " KESTOVA Osna Solver (version 4.0.2614)";
  EXPECT_EQ(screen, "\n" + product + "\n\n");
  EXPECT_EQ(read_file("kestova.info"), screen);
  // The attention file pads its lines with blanks: the product line to 100 columns, the others to
  // 70. The screen gets the same product line without padding.
  const std::string blanks(70, ' ');
  const std::string intro = " This is a log file that reports suspicious input parameters";
  EXPECT_EQ(read_file("kestova.att"),
            blanks + "\n" + product + std::string(100 - product.size(), ' ') + "\n" + blanks +
                "\n" + intro + std::string(70 - intro.size(), ' ') + "\n" +
                std::string(70, '-') + "\n");
}

struct SummaryCase {
  std::vector<int> raised;
  int32_t value;
  const char* screen;
  const char* reason;
};

TEST_F(AttentionTest, SummaryListsRaisedFlagsInOrder) {
  const SummaryCase cases[] = {
      {{}, 1, "", "no flag: nothing, not even an empty line"},
      {{22, 5}, 1,
       " Attention:\n  There are elements with bad aspect ratio\n"
       "  There are unreferenced parameters (*PARAMETER) in the command file\n\n",
       "texts in flag order, one column right of the heading"},
      {{4}, 1, " Attention:\n\n", "a flag without text"},
      {{30}, 1, " Attention:\n\n", "a flag above 24 has no text"},
      {{5}, 2, "", "only the value 1 counts as raised"},
  };
  for (const SummaryCase& c : cases) {
    warning_flags.fill(0);
    // Case {22, 5} raises 22 first, yet expects the text of 5 first: the order comes from the flag
    // numbers, not from the order of raising.
    for (int flag : c.raised) warning_flags[flag] = c.value;
    EXPECT_EQ(summary(), c.screen) << c.reason;
  }
}

TEST_F(AttentionTest, NothingIsWrittenWhenOutputIsOff) {
  output_enabled = 0;
  // A raised flag makes the summary have something to say, so the empty screen is due to the
  // output switch.
  warning_flags[1] = 1;
  testing::internal::CaptureStdout();
  write_log_header("version 4.0.2614         ");
  attention_summary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  close_report_files();
  EXPECT_EQ(read_file("kestova.att"), "");
}

}  // namespace
