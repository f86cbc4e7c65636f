// User curve files through whole runs: the file name in the output folder,
// the header lines, the rows, and the entries refused at set-up.
#include <cmath>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// The rows are checked against the input they come from: curve 7 is 2 + 3t and function 8 is 10t,
// so the row at t = 0 must read 0, 2, 0.
TEST_F(KestovaRun, UserCurveFileIsNamedFromTitleAndIdInTheOutputFolder) {
  copy_deck("user_curves.k", "output");
  fs::create_directories(folder_ / "out");
  const RunResult r = run({"i=user_curves.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(fs::exists(folder_ / "out" / "force_12.out"));
  std::istringstream in(read(folder_ / "out" / "force_12.out"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Three header lines and at least three rows, so the fixed indices below stay in range.
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[0], "#.Time {Time}");
  EXPECT_EQ(lines[1], "#!load {Force}");
  EXPECT_EQ(lines[2], "#!work");
  EXPECT_EQ(lines[3], "  0.00000E+00  0.20000E+01  0.00000E+00");
  for (size_t k = 3; k < lines.size(); ++k) {
    // The fields are cut by position, 13 characters each. A shorter line must end the test here,
    // since substr throws when its start lies past the end.
    ASSERT_EQ(lines[k].size(), 39u) << "three fields E13.5: " << lines[k];
    const double t = std::stod(lines[k].substr(0, 13));
    // Five digits put the last place of 0.20000E+01 at 1e-4, so rounding moves it by up to 5e-5,
    // within the tolerance.
    EXPECT_NEAR(std::stod(lines[k].substr(13, 13)), 2.0 + 3.0 * t, 1e-4) << "curve 7 at the row's time";
    EXPECT_NEAR(std::stod(lines[k].substr(26, 13)), 10.0 * t, 1e-5) << "function 8 at the row's time";
  }
}

// One refused entry. The pointers are not owned, so their texts must outlive the tests; message
// need only be part of the output.
struct UserCurveFault {
  const char* name;
  const char* entry;
  const char* message;
};

class UserCurveFaults : public KestovaRun, public testing::WithParamInterface<UserCurveFault> {};

TEST_P(UserCurveFaults, StopTheRunAtSetUp) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "output" / "user_curves.k");
  const size_t from = deck.find("*OUTPUT_USER");
  // The line end keeps this from matching *OUTPUT_USER. Everything between the two keywords is
  // replaced, so *OUTPUT must follow the user entry in the deck.
  const size_t to = deck.find("*OUTPUT\n");
  deck.replace(from, to - from, GetParam().entry);
  write("fault.k", deck);
  const RunResult r = run({"i=fault.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "evil_1.out"));
}

// Every column names curve 7, which the deck defines, so only the count can be at fault.
std::string many_columns(int count) {
  std::string entry = "*OUTPUT_USER\n\"wide\"\n1, \"time\", 0, 3\n";
  for (int k = 0; k < count; ++k) entry += "\"c\", 7, 0\n";
  return entry;
}

// With the abscissa this makes 101 columns. The string lives at namespace scope because its case
// keeps only the c_str() pointer.
const std::string wide_100 = many_columns(100);

// Each entry departs from a valid one in a single point; ID 9, for instance, stands once in the
// column and once in the abscissa. The names become test name suffixes, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Keyword, UserCurveFaults,
    testing::Values(
        UserCurveFault{"Separator", "*OUTPUT_USER\n\"../evil\"\n1, \"time\", 0, 3\n\"c\", 7, 0\n",
                       "The title of a user output file must be a plain file name: ../evil"},
        UserCurveFault{"AbsoluteName", "*OUTPUT_USER\n\"/tmp/evil\"\n1, \"time\", 0, 3\n\"c\", 7, 0\n",
                       "must be a plain file name: /tmp/evil"},
        UserCurveFault{"ParentFolder", "*OUTPUT_USER\n\"evil..\"\n1, \"time\", 0, 3\n\"c\", 7, 0\n",
                       "must be a plain file name: evil.."},
        UserCurveFault{"NoColumn", "*OUTPUT_USER\n\"evil\"\n1, \"time\", 0, 3\n",
                       "A user output file needs at least one column besides the abscissa"},
        UserCurveFault{"TooManyColumns", wide_100.c_str(), "A user output file holds at most 100 columns"},
        UserCurveFault{"UnknownColumnCurve", "*OUTPUT_USER\n\"evil\"\n1, \"time\", 0, 3\n\"c\", 9, 0\n",
                       "Invalid curve/function ID"},
        UserCurveFault{"UnknownAbscissaCurve", "*OUTPUT_USER\n\"evil\"\n1, \"time\", 9, 3\n\"c\", 7, 0\n",
                       "Invalid curve/function ID"}),
    [](const testing::TestParamInfo<UserCurveFault>& info) { return std::string(info.param.name); });

}  // namespace
