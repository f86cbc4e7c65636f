// The table of numbered output units.
#include "report/output_units.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Takes numbered units through opening, appending, flushing, listing and closing, all inside a
// temporary folder of its own. The units are global, so each one opened here is closed before the
// test ends.
TEST(OutputUnits, OpenAppendCloseDeleteAndList) {
  const fs::path folder = fs::temp_directory_path() / ("kestova_output_units_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The names used here and list_out.txt are relative, so the working folder is switched. It must
  // be restored before the temporary folder is removed.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);

  ASSERT_TRUE(open_output_unit(100, "energy.out", "w"));
  ASSERT_TRUE(open_output_unit(150, std::string(50, 'n') + ".out", "w"));
  ASSERT_TRUE(open_output_unit(7, "kestova.info", "w"));
  std::fputs("first\n", output_units[100].file);
  close_output_unit(100, false);
  ASSERT_TRUE(open_output_unit(100, "energy.out", "a"));
  std::fputs("second\n", output_units[100].file);
  // Unit 100 is still open when the file is read back, so "second" has to be flushed first. The
  // range 99 to 134 includes it.
  flush_output_units(99, 134);
  {
    std::ifstream energy("energy.out");
    std::string a, b;
    std::getline(energy, a);
    std::getline(energy, b);
    EXPECT_EQ(a + "|" + b, "first|second") << "append continues the file";
  }

  list_open_output_files();
  std::ifstream list("list_out.txt");
  std::string line1, line2, line3;
  std::getline(list, line1);
  std::getline(list, line2);
  EXPECT_EQ(line1, "energy.out");
  EXPECT_EQ(line2, std::string(40, 'n')) << "names cut to 40 characters";
  EXPECT_FALSE(std::getline(list, line3)) << "units outside 100..199 are not listed";

  close_output_unit(150, true);
  EXPECT_FALSE(fs::exists(std::string(50, 'n') + ".out")) << "closed with deletion";
  EXPECT_EQ(output_units[150].file, nullptr);
  // A failed open returns false and leaves the unit's file pointer null.
  EXPECT_FALSE(open_output_unit(151, "no_such_folder/x.out", "w"));
  EXPECT_EQ(output_units[151].file, nullptr);

  close_output_unit(100, false);
  close_output_unit(7, false);
  fs::current_path(previous);
  fs::remove_all(folder);
}

}  // namespace
