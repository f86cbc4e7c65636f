// User curve files in the model database: the file path of an entry and the
// reopen of a restart, which appends to the stored file's name in the
// restart's own output folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/model_fixture.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "output/user_curve_files.h"

namespace {

class UserCurveFilesTest : public ModelTest {
 protected:
  void TearDown() override {
    close_output_unit(user_curve_unit_base + 1, false);
    n_user_curve_files = 0;
    output_file_names.folder.clear();
    ModelTest::TearDown();
  }
};

TEST_F(UserCurveFilesTest, PathIsFolderTitleIdAndOut) {
  const struct {
    const char* folder;
    const char* title;
    int32_t id;
    const char* path;
  } cases[] = {
      {"", "force", 12, "force_12.out"},
      {"out/", "force", 12, "out/force_12.out"},
      {"out/", "  crush  ", -3, "out/crush_-3.out"},
  };
  for (const auto& c : cases) {
    output_file_names.folder = c.folder;
    EXPECT_EQ(user_curve_file_path(c.title, c.id), c.path);
  }
}

TEST_F(UserCurveFilesTest, RestartReopenAppendsInTheRestartsFolder) {
  // A name longer than 160 characters is kept whole; the dumped run wrote
  // it in another folder, whose file the restart's input archive put back
  // in the restart's folder.
  const std::string name = "a_user_output_file_" + std::string(150, 'x') + "_12.out";
  const std::string path = file(name).string();
  std::ofstream(path) << "#.Time {Time}\n  0.00000E+00\n";
  output_file_names.folder = path.substr(0, path.size() - name.size());
  n_user_curve_files = 1;
  room("ip_output_cdat", "c", user_curve_path_width);
  const std::string dumped = "dumped_run_folder/" + name;
  std::string stored = dumped + std::string(user_curve_path_width - dumped.size(), ' ');
  std::copy(stored.begin(), stored.end(), &ca[ip_output_cdat]);
  reopen_user_curve_files();
  std::FILE* f = output_units[user_curve_unit_base + 1].file;
  ASSERT_NE(f, nullptr);
  std::fputs("  0.10000E+00\n", f);
  close_output_unit(user_curve_unit_base + 1, false);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "#.Time {Time}\n  0.00000E+00\n  0.10000E+00\n");
}

}  // namespace
