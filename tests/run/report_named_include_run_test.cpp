// A deck that includes a file named like one the run writes or clears at
// start-up (the run report, the attention file, the binary report, a stale
// control file) is stopped, naming it, and the file keeps what the user
// wrote: the reports are held in memory until the decks are read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run/kestova_run.h"

namespace report_named_include_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One elastic hexahedron; its *TIME comes from the include.
const std::string cube_without_time = kestova_run::unit_cube_deck(false, "");

class ReportNamedInclude : public KestovaRun {};

TEST_F(ReportNamedInclude, IncludeIsRefusedAndKept) {
  struct Case {
    const char* include;  // the include card, the file as the deck names it
    const char* file;     // its path below the test's folder
    const char* output;   // the output folder option, or ""
  };
  const Case cases[] = {
      {"*INCLUDE\nkestova.info\n", "kestova.info", ""},
      {"*INCLUDE\nkestova.att\n", "kestova.att", ""},
      {"*INCLUDE\neroded_elements.info\n", "eroded_elements.info", ""},
      {"*INCLUDE\nkestova.err\n", "kestova.err", ""},
      {"*INCLUDE\nout/kestova.info\n", "out/kestova.info", "o=out"},
      {"*TIME\n1.0e-3\n*INCLUDE_BINARY\nkestova.bnfo\n", "kestova.bnfo", ""},
  };
  const std::string users = "*TIME\n1.0e-3\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write("d.k", cube_without_time + c.include + "*END\n");
    write(c.file, users);
    std::vector<std::string> arguments{"i=d.k"};
    if (*c.output != '\0') arguments.push_back(c.output);
    const RunResult r = run(arguments);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(std::string("Error: the input file ") + c.file + " is also an output file of this run"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(read(folder_ / c.file), users) << "the include keeps what the user wrote";
  }
}

// A run stopped by an error in its deck still leaves its run report.
TEST_F(ReportNamedInclude, ReportOfADeckErrorIsWritten) {
  write("d.k", cube_without_time + "*INCLUDE\nmissing.k\n*END\n");
  const RunResult r = run({"i=d.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("Error in command *INCLUDE at line 19 in file d.k"), std::string::npos);
  EXPECT_NE(read(folder_ / "kestova.att").find("KESTOVA Osna Solver"), std::string::npos);
}

}  // namespace report_named_include_run_test
