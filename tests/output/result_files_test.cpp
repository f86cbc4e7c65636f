// Main file path and the deletion of an earlier run's result files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "input/temp_folder.h"
#include "output/result_files.h"

namespace {

// Plants files under chosen names, runs the deletion and compares the set of names left, so the
// order in which the directory is listed does not matter. Paths are relative, so the working
// directory must start empty, or leftover names would fail the last test. The return value is
// checked as well, as the number of files removed.
class ResultFilesTest : public TempFolderTest {
 protected:
  static void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
  static std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

}  // namespace

TEST(ResultFiles, MainFilePathKeepsTheFolderAsGiven) {
  EXPECT_EQ(result_main_file_path("", 0), "kestova.kes");
  // The name is joined straight to the folder text, and the dot in the folder is not taken for an
  // extension.
  EXPECT_EQ(result_main_file_path("run.1/", 0), "run.1/kestova.kes");
  EXPECT_EQ(result_main_file_path("run.1/", 1), "run.1/kestova.bm") << "benchmark mode";
}

TEST_F(ResultFilesTest, EarlierFilesAreDeletedOnlyWhenTheMainFileExists) {
  // A folder whose name would run a command if it went through a shell.
  const std::string folder = "out \"&touch hacked&\".d/";
  std::filesystem::create_directory(folder);
  const std::set<std::string> state_files = {"kestova_0000.kes", "kestova_0012.kes",
                                             "kestova_12345.kes"};
  // Near misses of the pattern: two digits instead of four or more, no digits, an extra suffix,
  // another extension or another stem.
  const std::set<std::string> kept = {"kestova.kes.bak", "kestova_old.kes", "kestova_12.kes",
                                      "kestova_0001.kes.orig", "kestova.bm", "kestova.err",
                                      "other.kes"};
  for (const auto& name : state_files) touch(folder + name);
  for (const auto& name : kept) touch(folder + name);

  EXPECT_EQ(delete_earlier_result_files(folder), 0) << "no kestova.kes: nothing is deleted";
  EXPECT_EQ(names_in(folder).size(), state_files.size() + kept.size());

  touch(folder + "kestova.kes");
  // Three state files and the main file itself: 3 + 1 = 4.
  EXPECT_EQ(delete_earlier_result_files(folder), 4);
  EXPECT_EQ(names_in(folder), kept) << "only the exact names go";
  EXPECT_FALSE(std::filesystem::exists("hacked")) << "no command ran";
}

TEST_F(ResultFilesTest, AnEmptyFolderTextMeansTheWorkingFolder) {
  touch("kestova.kes");
  touch("kestova_0003.kes");
  touch("kestova.info");
  EXPECT_EQ(delete_earlier_result_files(""), 2);
  EXPECT_EQ(names_in("."), std::set<std::string>{"kestova.info"});
}
