// Hostile decks and command lines, run through the kestova executable: each
// ends with its exit code and a message that says what is wrong, never with
// a signal, a hang, a NaN or infinity in an output file, or an input file
// overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run/kestova_run.h"

namespace hostile_input_run_test {

using kestova_run::BackgroundRun;
using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One elastic hexahedron that runs cleanly for 1 ms.
const std::string cube =
    "*NODE\n"
    "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
    "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "*PART\n\"Cube\"\n1, 1\n"
    "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
    "*TIME\n1.0e-3\n"
    "*END\n";

// The cube deck with one text replaced.
std::string cube_with(const std::string& from, const std::string& to) {
  std::string deck = cube;
  const size_t at = deck.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) deck.replace(at, from.size(), to);
  return deck;
}

// True when a data row of a text output file holds a NaN or an infinity.
bool has_non_finite_row(const std::string& text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  size_t start = 0;
  while (start < lower.size()) {
    const size_t end = std::min(lower.find('\n', start), lower.size());
    const std::string_view line(lower.data() + start, end - start);
    if (!line.empty() && line[0] != '#' &&
        (line.find("nan") != std::string_view::npos || line.find("inf") != std::string_view::npos))
      return true;
    start = end + 1;
  }
  return false;
}

class HostileRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    seconds_allowed_ = 60;
  }

  // Every file of the folder (below the test's folder) by name, with its
  // bytes.
  std::map<std::string, std::string> files_in(const fs::path& where) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / where))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), folder_ / where).string()] = read(entry.path());
    return files;
  }

  // The output files of a run in the test's folder that hold a non-finite
  // data row.
  std::vector<std::string> non_finite_outputs() {
    std::vector<std::string> found;
    for (const auto& [name, text] : files_in("."))
      if (fs::path(name).extension() == ".out" && has_non_finite_row(text)) found.push_back(name);
    return found;
  }
};

struct HostileCase {
  const char* name;
  std::map<std::string, std::string> files;  // written before the run
  std::vector<std::string> arguments;
  int exit_code;
  const char* message;  // shown on the screen
};

// Every case: the exit code and message expected, no signal and no hang (a
// signal or the alarm would give -1), no NaN or infinity in a history file,
// and the input files as they were.
TEST_F(HostileRun, EachCaseEndsWithItsCodeAndMessage) {
  std::string zeros(2 << 20, '\0');
  const HostileCase cases[] = {
      {"an empty deck",
       {{"d.k", ""}},
       {"i=d.k"},
       1,
       "Error in command *ELEMENT_SOLID at line 0 in file d.k"},
      {"comments only", {{"d.k", "# a deck\n$ of comments only\n"}}, {"i=d.k"}, 1, "Missing input"},
      {"a deck cut off inside *NODE",
       {{"d.k", "*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0."}},
       {"i=d.k"},
       1,
       "The deck ends inside the cards of *NODE at line 3 of file d.k, without *END"},
      {"no *TIME",
       {{"d.k", cube_with("*TIME\n1.0e-3\n", "")}},
       {"i=d.k"},
       1,
       "Error in command *TIME\n Missing input"},
      {"carriage returns only as line ends",
       {{"d.k", "# a deck\r*NODE\r1, 0.0, 0.0, 0.0\r"}},
       {"i=d.k"},
       1,
       "Error: line 1 of file d.k has carriage returns without line feeds"},
      {"a device for a deck",
       {},
       {"i=/dev/zero"},
       1,
       "Error: input file /dev/zero is not a regular file"},
      {"a file of zero bytes without a line end",
       {{"d.k", zeros}},
       {"i=d.k"},
       1,
       "Error: line 1 of file d.k has no line end within 1048576 characters"},
      {"a density that makes the step 0",
       {{"d.k", cube_with("7850.0", "1.0e-300")}},
       {"i=d.k"},
       1,
       "Error: the time step 0 at time 0 is not a positive number"},
      {"a density that makes the step too small to reach the end time",
       {{"d.k", cube_with("7850.0", "1.0e-290")}},
       {"i=d.k"},
       1,
       "would need more than 2147483647 steps to reach the end time 0.001"},
      {"an infinite density",
       {{"d.k", cube_with("7850.0", "[7850/0]")}},
       {"i=d.k"},
       1,
       "Error in command *MAT_ELASTIC at line 17,2 in file d.k\n Invalid value"},
      {"a NaN velocity",
       {{"d.k", cube_with("6, 1, 1.0", "6, 1, [0/0]")}},
       {"i=d.k"},
       1,
       "Error in command *INITIAL_VELOCITY at line 19,3 in file d.k\n Invalid value"},
      {"a velocity whose kinetic energy overflows",
       {{"d.k", cube_with("6, 1, 1.0", "6, 1, 1.0e300")}},
       {"i=d.k"},
       1,
       "the position, velocity or kinetic energy of node 1 is not finite at time 0"},
      {"a Young's modulus of 1e300",
       {{"d.k", cube_with("2.1e11", "1.0e300")}},
       {"i=d.k"},
       1,
       "would need more than 2147483647 steps to reach the end time 0.001"},
      {"a negative end time",
       {{"d.k", cube_with("1.0e-3\n", "-1.0e-3\n")}},
       {"i=d.k"},
       1,
       "Error in command *TIME at line 22,1 in file d.k\n Invalid value"},
      {"a mistyped option",
       {{"d.k", cube}},
       {"i=d.k", "O=out"},
       1,
       " Error: unknown option O=out\n Usage: kestova"},
      {"a deck named like a result state",
       {{"kestova_0001.kes", cube}},
       {"i=kestova_0001.kes"},
       1,
       "Error: the input file kestova_0001.kes is also an output file of this run"},
      {"a deck named like an input archive",
       {{"kestova_database1.dat", cube}},
       {"i=kestova_database1.dat"},
       1,
       "Error: the input file kestova_database1.dat is also an output file of this run"},
      {"an include named like a curve tabulation",
       {{"d.k", cube_with("*TIME\n1.0e-3\n", "*INCLUDE\ncurve_000005.out\n")},
        {"curve_000005.out", "*TIME\n1.0e-3\n"}},
       {"i=d.k"},
       1,
       "Error: the input file curve_000005.out is also an output file of this run "
       "(curve_000005.out)"},
      {"an include named like a user curve file in the output folder",
       {{"d.k", cube_with("*TIME\n1.0e-3\n", "*INCLUDE\nout/Load_12.out\n")},
        {"out/Load_12.out", "*TIME\n1.0e-3\n"}},
       {"i=d.k", "o=out"},
       1,
       "is also an output file of this run (out/Load_12.out)"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& [name, text] : c.files) write(name, text);
    const std::map<std::string, std::string> inputs = files_in(".");
    const RunResult r = run(c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(non_finite_outputs(), std::vector<std::string>{});
    const std::map<std::string, std::string> after = files_in(".");
    for (const auto& [name, text] : inputs) {
      const auto kept = after.find(name);
      ASSERT_NE(kept, after.end()) << name << " was removed";
      EXPECT_TRUE(kept->second == text) << name << " was overwritten";
    }
  }
}

// A run that goes on for minutes unless stopped: the cube with a history
// row at about every step, result states every 100 s and restart dumps
// allowed (interval 1000 s).
const std::string long_cube =
    cube_with("*TIME\n1.0e-3\n", "*TIME\n1000.0\n*OUTPUT\n100.0, 1.0e-4, 1000.0\n");

// A terminate signal (kill, a job scheduler) ends the run as the command "t"
// does: at the next step start, every history file ends with whole rows, a
// restart dump is written, and the exit code says the run did not finish.
TEST_F(HostileRun, TerminateSignalEndsWithWholeRowsADumpAndCodeOne) {
  write("run/d.k", long_cube);
  BackgroundRun run(folder_ / "run", {"i=d.k"});
  ASSERT_TRUE(run.shows("Time, dt:")) << run.screen();
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(), 1) << run.screen();
  EXPECT_NE(run.screen().find("Terminate signal received: the run ends after this step"),
            std::string::npos)
      << run.screen();
  EXPECT_TRUE(fs::exists(folder_ / "run" / "kestova_database1.bin")) << "the dump of the command t";
  for (const char* file : {"energy.out", "part.out"}) {
    const std::string text = read(folder_ / "run" / file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_EQ(text.back(), '\n') << file << ": the last row is whole";
    const auto rows = kestova_run::number_rows(text);
    ASSERT_GE(rows.size(), 2u) << file;
    EXPECT_EQ(rows.back().size(), rows.front().size()) << file << ": the last row is whole";
  }
}

// A second run into the folder of a running one stops at once, naming the
// folder, and leaves the first run's files alone; a run into another
// folder is not held up.
TEST_F(HostileRun, SecondRunIntoALockedOutputFolderStops) {
  write("d.k", long_cube);
  write("short.k", cube);
  BackgroundRun first(folder_, {"i=d.k", "o=busy"});
  ASSERT_TRUE(first.shows("Time, dt:")) << first.screen();
  const std::string report = read(folder_ / "busy" / "kestova.info");
  RunResult r = run({"i=short.k", "o=busy"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error: the output folder busy/ is in use by another run of kestova"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(read(folder_ / "busy" / "kestova.info").rfind(report, 0), 0u)
      << "the first run's report goes on";
  r = run({"i=short.k", "o=free"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), 1) << first.screen();
  r = run({"i=short.k", "o=busy"});
  EXPECT_EQ(r.exit_code, 0) << "the lock ends with its run\n" << r.output;
}

// A restart continues the result database of its run: started in a folder
// that lacks the result states written before the dump, it stops and says
// which one; with them it runs.
TEST_F(HostileRun, RestartWithoutTheEarlierResultStatesStops) {
  write("whole/d.k",
        cube_with("*TIME\n1.0e-3\n", "*TIME\n1.0e-3\n*OUTPUT\n1.0e-4, 1.0e-5, 5.0e-4\n"));
  RunResult r = run_in("whole", {"i=d.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database1.bin"));
  fs::create_directories(folder_ / "elsewhere");
  r = run_in("elsewhere", {"d=../whole/kestova_database1.bin"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(
                "Error: the restart needs the result states written before the dump in its output "
                "folder; kestova_0001.kes is missing"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere" / "kestova_0006.kes"))
      << "no state written after the gap";
  bring_result_states("whole", "elsewhere");
  r = run_in("elsewhere", {"d=../whole/kestova_database1.bin"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read(folder_ / "elsewhere" / "energy.out"), read(folder_ / "whole" / "energy.out"));
}

}  // namespace hostile_input_run_test
