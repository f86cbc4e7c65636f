// Output file names follow the "o=" output folder.
#include "report/output_file_names.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "input/temp_folder.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

// Checks how the output prefix turns into the folder of the output names, and how files behind
// those names and behind numbered units are written, flushed and deleted. set_output_file_names
// trims output_prefix in place, adds a separator if needed and rebuilds the names from it. Tests
// therefore assign the prefix first and then call it. Both are global, so they are put back to the
// blank prefix at the end.
TEST(OutputFileNames, FolderIsPutBeforeEveryName) {
  const struct {
    const char* prefix;
    const char* error_file;
    const char* attention_file;
    const char* prefix_after;
    const char* why;
  } cases[] = {
      {"", "kestova.err", "kestova.att", "", "blank: the working folder"},
      {"  run1/ ", "run1/kestova.err", "run1/kestova.att", "run1/", "trimmed"},
      {"run1", "run1/kestova.err", "run1/kestova.att", "run1/", "separator added to the option"},
      {"/tmp/a/b", "/tmp/a/b/kestova.err", "/tmp/a/b/kestova.att", "/tmp/a/b/", "absolute folder"},
  };
  for (const auto& c : cases) {
    output_prefix = c.prefix;
    set_output_file_names();
    EXPECT_EQ(output_file_names.error_file, c.error_file) << c.why;
    EXPECT_EQ(output_file_names.attention_file, c.attention_file) << c.why;
    EXPECT_EQ(output_prefix, c.prefix_after) << c.why;
  }
  output_prefix.clear();
  set_output_file_names();
}

// Gives tests that create files a temporary folder to work in. The names are reset in TearDown, so
// this also happens when an assertion ends a test early.
class OutputFileTable : public TempFolderTest {
 protected:
  void TearDown() override {
    output_prefix.clear();
    set_output_file_names();
    TempFolderTest::TearDown();
  }
};

TEST_F(OutputFileTable, EntriesAreTheFolderAndTheFileName) {
  output_prefix.clear();
  set_output_file_names();
  EXPECT_EQ(output_folder_length, 0);
  EXPECT_EQ(output_file_path(1), "energy.out") << "no o=: bare names";
  EXPECT_EQ(output_file_path(13), "kestova.launcher");
  output_prefix = "res";
  set_output_file_names();
  // The length counts the added separator: "res" becomes "res/", four characters.
  EXPECT_EQ(output_folder_length, 4);
  EXPECT_EQ(output_file_path(15), "res/dt.out");
  EXPECT_EQ(output_file_path(34), "res/coordinate_system.out");
  EXPECT_EQ(output_file_path(65), "res/kestova_state_rebar0.k");
  output_prefix = "res/";
  set_output_file_names();
  EXPECT_EQ(output_file_path(15), "res/dt.out") << "one separator, also when the option has one";
  // Numbers without a file give an empty name, not the bare folder, although the prefix is still
  // set here.
  for (const int32_t unused : {0, 18, 19, 30, 66}) EXPECT_EQ(output_file_path(unused), "") << unused;
  EXPECT_EQ(output_file_names.error_file, output_file_path(37));
}

// Two runs set up in one process, each with its own output folder: the
// second one's error records must not go to the file the first one opened.
TEST_F(OutputFileTable, EachRunWritesItsErrorRecordsToItsOwnFolder) {
  // Nothing in the loop closes the error file, so the first run's file may still be open when the
  // second run starts. The change of folder alone must send the second record to the new file.
  for (const char* run : {"first", "second"}) {
    std::filesystem::create_directory(run);
    output_prefix = run;
    set_output_file_names();
    append_input_error_record(0, std::string(run) + " run");
  }
  // The file is closed before it is read so that both records are on disk. The error state is
  // global and is cleared so that later tests do not start with an error.
  close_error_file();
  input_error_state = 0;
  const std::string first = read_file("first/kestova.err"), second = read_file("second/kestova.err");
  EXPECT_NE(first.find("first run"), std::string::npos) << first;
  EXPECT_EQ(first.find("second run"), std::string::npos) << first;
  EXPECT_NE(second.find("second run"), std::string::npos) << second;
}

TEST_F(OutputFileTable, DeletePassRemovesTheThirtyNineHistoryFilesAndKeepsGlueSurfaces) {
  output_prefix = "run";
  set_output_file_names();
  std::filesystem::create_directories("run");
  const std::vector<int32_t> deleted = deleted_output_entries();
  ASSERT_EQ(deleted.size(), 39u);
  // Half of them exist beforehand.
  for (size_t k = 0; k < deleted.size(); k += 2) std::ofstream(output_file_path(deleted[k])) << "old";
  for (const int32_t kept : {10, 11, 13, 16, 37, 44, 60}) std::ofstream(output_file_path(kept)) << "old";
  delete_old_output_files();
  for (const int32_t entry : deleted)
    EXPECT_FALSE(std::filesystem::exists(output_file_path(entry))) << output_file_path(entry);
  for (const int32_t kept : {10, 11, 13, 16, 37, 44, 60})
    EXPECT_TRUE(std::filesystem::exists(output_file_path(kept))) << output_file_path(kept);
}

// The flag is passed by reference and serves as a request: 1 flushes and is set back to 0, while
// other values change nothing. The four bytes of "row" and its line break stay in the stream's
// buffer until then, so the file size shows whether a flush took place.
TEST(OutputFileFlush, OnlyFlagOneFlushesAndClearsIt) {
  // The process number in the name keeps test processes running side by side from sharing the
  // file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kestova_flush_" + std::to_string(::getpid()) + ".out")).string();
  ASSERT_TRUE(open_output_unit(108, path, "w"));
  std::fputs("row\n", output_units[108].file);
  for (int32_t flag : {0, 2}) {
    int32_t value = flag;
    flush_output_units(value);
    EXPECT_EQ(value, flag) << "flag left alone";
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "nothing flushed with flag " << flag;
  }
  int32_t flag = 1;
  flush_output_units(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(std::filesystem::file_size(path), 4u) << "the buffered row reached the file";
  close_output_unit(108, true);
}

// Text is left-aligned and padded to ten characters. -999999999 fills them exactly; -1000000000
// would need eleven, so the field is filled with asterisks instead of a cut number.
TEST(OutputFileText, IntegerToText10) {
  EXPECT_EQ(integer_to_text10(42), "42        ");
  EXPECT_EQ(integer_to_text10(0), "0         ");
  EXPECT_EQ(integer_to_text10(2147483647), "2147483647");
  EXPECT_EQ(integer_to_text10(-999999999), "-999999999");
  EXPECT_EQ(integer_to_text10(-1000000000), "**********");
}

}  // namespace
