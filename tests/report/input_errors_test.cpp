// The input error reporter: screen and run-report text, error-file records,
// the error state, and when a report ends the run.
#include "report/input_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/report_files.h"
#include "report/output_file_names.h"
#include "run/check_mode.h"
#include "state/run_control.h"
#include "input/temp_folder.h"

namespace {

// A deck with three *MAT entries (lines 10, 50, 120 of deck.k) and two input
// files, laid out in the work arrays as deck passes 1 and 2 leave them.
class ReporterTest : public TempFolderTest {
 protected:
  // The reporter works on globals, so each one a report reads or changes gets a known value here.
  // The folder comes first, because the files below are opened by relative names.
  void SetUp() override {
    TempFolderTest::SetUp();
    db_reset();
    const int32_t positions[] = {1, 10, 1, 50, 1, 120};
    // Stored under command 9, where reports with the family code 1003 look for their positions
    // too.
    db_reserve_ia("ip_ipos", 9, positions, 6);
    // Each file name fills a field of 100 characters, so the name at offset 100 is file 2.
    std::string names(200, ' ');
    names.replace(0, 6, "deck.k");
    names.replace(100, 5, "inc.k");
    db_reserve_ca("ip_file_list", 1, names.data(), 200);

    error_context = ErrorContext{};
    message_value = -12345;
    input_error_state = 0;
    for (int32_t& flag : check_mode_flags) flag = 0;
    check_mode_flags[9] = 1;  // pre-processing: errors report and return
    output_enabled = 1;
    output_file_names.error_file = "kestova.err";
    report_files.run_report = std::fopen("kestova.info", "w");
  }

  // Both files are closed before the folder is cleared up. The recorded worker stop is also wiped,
  // since a value left behind would end a later test that calls stop_after_worker_errors.
  void TearDown() override {
    close_error_file();
    close_report_files();
    db_reset();
    for (int32_t& flag : check_mode_flags) flag = 0;
    worker_fatal_exit_code = 0;
    TempFolderTest::TearDown();
  }

  // Runs a report and returns what it wrote to the screen.
  template <typename Report>
  std::string screen_of(Report report) {
    testing::internal::CaptureStdout();
    report();
    return testing::internal::GetCapturedStdout();
  }

  // Closing puts the records on disk and also starts afresh: the next report opens the file empty,
  // so a later call returns just the records written since this one.
  std::string error_records() {
    close_error_file();
    return read_file("kestova.err");
  }

  // Flushed and not closed, so the test can go on reporting into the same file.
  std::string run_report() {
    std::fflush(report_files.run_report);
    return read_file("kestova.info");
  }

 private:
};

// The four numbers after the reason are the fields of the error context, in its order; the message
// code follows them.
struct DeckErrorCase {
  const char* reason;
  int32_t code, entry, offset, extra, message;
  const char* heading;  // screen line after the two empty lines
  const char* message_line;
  const char* record;
};

TEST_F(ReporterTest, DeckErrorsNameKeywordFileAndLine) {
  const DeckErrorCase cases[] = {
      {"family code prints the subtype keyword; offset 2 is the next line", 1003, 3, 2, 0, 3,
       "Error in command *MAT_METAL at line 121 in file deck.k", "Invalid material ID",
       "#E#MAT_METAL#deck.k#     121#Invalid material ID#"},
      {"an extra value follows the line behind a comma", 1003, 3, 2, 4, 3,
       "Error in command *MAT_METAL at line 121,4 in file deck.k", "Invalid material ID",
       "#E#MAT_METAL#deck.k#121,4#Invalid material ID#"},
      {"negative offset counts lines upward", 9, 3, -2, 0, 36,
       "Error in command *MAT at line 118 in file deck.k", "Invalid density",
       "#E#MAT#deck.k#     118#Invalid density#"},
      {"offset 1 is the recorded line", 9, 2, 1, 0, 36,
       "Error in command *MAT at line 50 in file deck.k", "Invalid density",
       "#E#MAT#deck.k#      50#Invalid density#"},
      {"entry 0 has no position", 1003, 0, 0, 0, 3, "Error in command *MAT_METAL",
       "Invalid material ID", "#E#MAT_METAL# # #Invalid material ID#"},
      {"parameter lines are named by file index and line", 10000, 0, 2, 57, 49,
       "Error in command *PARAMETER at line 57 in file inc.k", "Invalid expression",
       "#E#PARAMETER#inc.k#      57#Invalid expression#"},
      {"a card that is no keyword: empty name and message", 30000, 1, 1, 12, 133,
       "Invalid command at line 12 in file deck.k", "", "#E##deck.k#      12##"},
      {"an unknown message code gives an empty message", 9, 1, 0, 0, 183,
       "Error in command *MAT at line 10 in file deck.k", "", "#E#MAT#deck.k#      10##"},
  };
  for (const DeckErrorCase& c : cases) {
    SCOPED_TRACE(c.reason);
    // Without this a case would append to the records of the case before, and the comparison with
    // a single record would fail.
    close_error_file();
    // The blank before the message belongs to the message, so an empty one leaves a wholly empty
    // line.
    const std::string message_part = *c.message_line ? std::string(" ") + c.message_line : "";
    const std::string expected =
        std::string("\n\n ") + c.heading + "\n" + message_part + "\n\n";
    // Stored directly: a negative offset cannot pass through set_error_context.
    error_context = {c.code, c.entry, c.offset, c.extra};
    // Four times -1 keeps the context stored just above, so the report is made from the fields of
    // the case.
    EXPECT_EQ(screen_of([&] { input_error(-1, -1, -1, -1, c.message, 0); }), expected);
    EXPECT_EQ(error_records(), std::string(c.record) + "\n");
    EXPECT_EQ(input_error_state, 1);
  }
}

TEST_F(ReporterTest, RunReportGetsTheScreenLines) {
  const std::string screen = screen_of([] { input_error(1003, 3, 0, 0, 3, 0); });
  EXPECT_EQ(run_report(), screen);
  EXPECT_EQ(screen, "\n\n Error in command *MAT_METAL at line 120 in file deck.k\n"
                    " Invalid material ID\n\n");
}

TEST_F(ReporterTest, CompactScreenFormDropsTheEmptyLinesBefore) {
  // Flag 0 selects the compact form; the empty line after the message stays.
  check_mode_flags[0] = 1;
  EXPECT_EQ(screen_of([] { input_error(9, 1, 0, 0, 36, 0); }),
            " Error in command *MAT at line 10 in file deck.k\n Invalid density\n\n");
}

TEST_F(ReporterTest, NothingGoesToTheRunReportWhenOutputIsOff) {
  output_enabled = 0;
  const std::string screen = screen_of([] { input_error(9, 1, 0, 0, 36, 0); });
  output_enabled = 1;
  // The switch silences the run report alone: an input error must still reach the screen.
  EXPECT_NE(screen, "");
  EXPECT_EQ(run_report(), "");
}

// The value 7 is used up by the first report. The second has the same message code and must print
// it without brackets.
TEST_F(ReporterTest, MessageValueBelongsToOneReport) {
  const std::string first = screen_of([] { input_error_value(9, 1, 0, 0, 215, 0, 7); });
  const std::string second = screen_of([] { input_error(9, 1, 0, 0, 215, 0); });
  EXPECT_NE(first.find(" Invalid number of data columns (7)\n"), std::string::npos);
  EXPECT_NE(second.find(" Invalid number of data columns\n"), std::string::npos);
  EXPECT_EQ(error_records(),
            "#E#MAT#deck.k#      10#Invalid number of data columns (7)#\n"
            "#E#MAT#deck.k#      10#Invalid number of data columns#\n");
}

// Code 20000 writes nothing, yet it must still use up the value. Otherwise the next report with
// message 215 would end in (7).
TEST_F(ReporterTest, ValueOfASilentReportDoesNotLeakIntoTheNext) {
  input_error_value(20000, 0, 0, 0, 215, 0, 7);
  screen_of([] { input_error(9, 1, 0, 0, 215, 0); });
  EXPECT_EQ(error_records(), "#E#MAT#deck.k#      10#Invalid number of data columns#\n");
}

TEST_F(ReporterTest, WarningWritesOnlyAWRecord) {
  check_mode_flags[9] = 0;  // warnings never stop, also in a normal run
  EXPECT_EQ(screen_of([] { input_warning(1003, 2, 0, 0, 36); }), "");
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(error_records(), "#W#MAT_METAL#deck.k#      50#Invalid density#\n");
  EXPECT_EQ(run_report(), "");
}

// The position fields are filled on purpose: the command code alone decides the silence. This
// holds for a report that is not fatal; a fatal one under the same code does write.
TEST_F(ReporterTest, SilentCodeWritesNothing) {
  error_context = {20000, 3, 4, 5};
  EXPECT_EQ(screen_of([] { input_error(-1, -1, -1, -1, 3, 0); }), "");
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(error_records(), "");
}

// A negative argument means keep the field, so the second call changes just the extra value. Zero
// is a value like any other and is stored.
TEST_F(ReporterTest, ContextKeepsFieldsForNegativeArguments) {
  set_error_context(1003, 3, 2, 0);
  set_error_context(-1, -1, -1, 4);
  EXPECT_EQ(error_context.command_code, 1003);
  EXPECT_EQ(error_context.entry_index, 3);
  EXPECT_EQ(error_context.line_offset, 2);
  EXPECT_EQ(error_context.extra_value, 4);
}

// The value is an ID that completes the text of some messages; the others ignore it.
struct RunTimeCase {
  const char* reason;
  int32_t message, value;
  const char* text;
};

// These reports have no command, entry or file, so the record holds single blanks in those fields
// and the screen shows no heading. The ID field is 8 columns wide: 1234 fits, while the nine
// digits of 123456789 turn into eight asterisks.
TEST_F(ReporterTest, RunTimeErrorsHaveNoPosition) {
  const RunTimeCase cases[] = {
      {"fixed text", 101, 0,
       "Error: Automatic termination of simulation due to infinite internal energy"},
      {"element ID completes the text", 100, 1234, "Error: Badly shaped element with ID = 1234"},
      {"node ID completes the text", 102, 77,
       "Error: Badly shaped element face connected to node with ID = 77"},
      {"an ID wider than 8 columns prints as asterisks", 100, 123456789,
       "Error: Badly shaped element with ID = ********"},
      {"a code outside the run-time table gives an empty message", 110, 0, ""},
  };
  check_mode_flags[0] = 1;  // pre-processing mode shows run-time errors only with flag 0
  for (const RunTimeCase& c : cases) {
    SCOPED_TRACE(c.reason);
    close_error_file();
    // Command code 0 marks a report that belongs to no command.
    error_context.command_code = 0;
    const std::string shown = *c.text ? std::string(" ") + c.text : "";
    EXPECT_EQ(screen_of([&] { report_input_error(0, c.message, c.value, 0); }),
              "\n" + shown + "\n\n");
    EXPECT_EQ(error_records(), std::string("#E# # # #") + c.text + "#\n");
  }
}

TEST_F(ReporterTest, RunTimeErrorInPreprocessingModeIsOnlyRecordedWithoutFlag0) {
  EXPECT_EQ(screen_of([] {
              report_run_time_error(RunTimeMessage::infinite_internal_energy, 0);
            }),
            "");
  // The error counts although nothing was shown, so the run can still end with a failure code.
  EXPECT_EQ(input_error_state, 1);
  EXPECT_EQ(error_records(),
            "#E# # # #Error: Automatic termination of simulation due to infinite internal "
            "energy#\n");
}

// The first report empties the stale file and the second one appends, so the old record is gone
// and both new ones remain.
TEST_F(ReporterTest, ErrorFileStartsEmptyForEachRun) {
  { std::FILE* stale = std::fopen("kestova.err", "w"); std::fputs("#E#OLD#\n", stale); std::fclose(stale); }
  screen_of([] { input_error(9, 1, 0, 0, 36, 0); });
  screen_of([] { input_error(9, 2, 0, 0, 36, 0); });
  EXPECT_EQ(error_records(),
            "#E#MAT#deck.k#      10#Invalid density#\n#E#MAT#deck.k#      50#Invalid density#\n");
}

// ---- when a report ends the run ----------------------------------------

using ReporterDeathTest = ReporterTest;

// The last argument is 0, so the report is not fatal by itself; the cleared flag 9 is what makes
// it end the run. The exit after it has another code, so a report that returned would fail the
// test. The child process leaves its record in the folder, where this process reads it.
TEST_F(ReporterDeathTest, ErrorOutsidePreprocessingEndsTheRunWhateverTheFatalFlag) {
  check_mode_flags[9] = 0;
  EXPECT_EXIT(
      {
        input_error(9, 1, 0, 0, 36, 0);
        std::exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file("kestova.err"), "#E#MAT#deck.k#      10#Invalid density#\n");
}

// Flag 9 is still 1 from SetUp, so the fatal argument alone ends the run here.
TEST_F(ReporterDeathTest, FatalErrorEndsAPreprocessingRun) {
  EXPECT_EXIT(
      {
        input_error(9, 1, 0, 0, 36, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
}

TEST_F(ReporterDeathTest, RunTimeErrorEndsANormalRun) {
  check_mode_flags[9] = 0;
  EXPECT_EXIT(report_run_time_error(RunTimeMessage::result_database_missing, 0),
              testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file("kestova.err"), "#E# # # #Error: Can not find kestova.kes#\n");
}

// Silence must not hide the cause of a stop. The same code with a fatal argument of 0 writes
// nothing, but here the message goes to the record and the run report, without a command or
// position.
TEST_F(ReporterDeathTest, FatalReportUnderTheSilentCodeSaysWhyTheRunEnds) {
  check_mode_flags[9] = 0;
  error_context = {20000, 0, 0, 0};
  EXPECT_EXIT(
      {
        input_error(-1, -1, -1, -1, 49, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file("kestova.err"), "#E# # # #Invalid expression#\n");
  std::fflush(report_files.run_report);
  EXPECT_EQ(read_file("kestova.info"), "\n Invalid expression\n\n");
}

// In pre-processing the report returns and leaves its mark in the error state, which the child
// process inherits. Code 2 tells a run that went through with errors from one that a report
// stopped with code 1.
TEST_F(ReporterDeathTest, PreprocessingRunWithErrorsDoesNotEndWithCode0) {
  screen_of([] { input_error(9, 1, 0, 0, 36, 0); });
  EXPECT_EXIT(end_preprocessing_run(), testing::ExitedWithCode(2), "");
  // With the state cleared the same call must end with 0, so the code depends on this state.
  input_error_state = 0;
  EXPECT_EXIT(end_preprocessing_run(), testing::ExitedWithCode(0), "");
}

// A fatal report on a worker does not end the process itself; it stores the exit code and returns.
// The three codes tell the outcomes apart: 3 if no stop was recorded, 0 if the main thread went on
// in spite of it, 1 if it stopped as required.
TEST_F(ReporterDeathTest, WorkerThreadRecordsTheStopForTheMainThread) {
  check_mode_flags[9] = 0;
  EXPECT_EXIT(
      {
        std::thread worker([] { input_error(76, 0, 0, 0, 49, 1); });
        worker.join();
        // The worker came back: the process still runs until the main thread stops it.
        if (worker_fatal_exit_code.load() != 1) std::exit(3);
        stop_after_worker_errors();
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file("kestova.err"), "#E#FUNCTION# # #Invalid expression#\n");
}

// The proof is that the call returns. It relies on the stored exit code being 0, which TearDown
// restores after each test.
TEST_F(ReporterTest, NoWorkerStopRecordedLetsTheMainThreadGoOn) {
  stop_after_worker_errors();
  SUCCEED();
}

}  // namespace

namespace {

// An entry beyond the positions stored for its command never reads the
// positions of the next command's segment.
TEST_F(ReporterTest, PositionsAreReadOnlyFromTheirOwnCommand) {
  const int32_t next_command[] = {2, 77};
  db_reserve_ia("ip_ipos", 10, next_command, 2);
  input_error(9, 4, 0, 0, 36, 0);
  const std::string records = error_records();
  EXPECT_EQ(records.find("inc.k"), std::string::npos) << records;
  EXPECT_EQ(records.find("77"), std::string::npos) << records;
  // The search from position 0 tests how the record begins: the file and line fields are blank, as
  // for entry 0.
  EXPECT_EQ(records.rfind("#E#MAT# # #", 0), 0u) << records;
}

}  // namespace

namespace {

// A worker names its own entry (a contact thread evaluating a function): its
// report carries its position, and the main thread's context is untouched.
TEST_F(ReporterTest, EachThreadReportsAgainstItsOwnContext) {
  // The two threads use different entries of one command, so the line tells whose context was
  // used: 120 for this thread, 50 for the worker.
  set_error_context(9, 3, 0, 0);
  std::thread worker([] { input_warning(9, 2, 0, 0, 36); });
  worker.join();
  EXPECT_EQ(error_context.command_code, 9);
  EXPECT_EQ(error_context.entry_index, 3);
  EXPECT_EQ(error_records(), "#W#MAT#deck.k#      50#Invalid density#\n");
}

}  // namespace
