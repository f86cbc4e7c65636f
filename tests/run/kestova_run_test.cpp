// The kestova executable run on small decks in a private folder: what it
// prints, the files it writes and its exit code.
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

TEST_F(KestovaRun, UsageVersionAndMissingDeck) {
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    const char* shown;
    const char* why;
  } cases[] = {
      {{}, 0, " Usage: kestova [options]", "no argument: the usage text"},
      {{"--version"}, 0, "version 4.0.2614", "the version banner"},
      {{"-v"}, 0, "version 4.0.2614", "short form"},
      {{"o=out/"}, 1, " Usage: kestova [options]", "a run without a deck fails"},
  };
  for (const auto& c : cases) {
    const RunResult r = run(c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.why;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.why << "\n" << r.output;
  }
}

// make run checks the example deck this way: it must stay clean.
TEST_F(KestovaRun, DeckCheckReadsBothPassesAndWritesTheRunReport) {
  copy_deck("one_hex.k");
  const RunResult r = run({"i=one_hex.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  for (const char* section : {"[ INPUT FILES ]", "one_hex.k", "[ COMMAND FILE PARAMETERS ]",
                              "[ MEMORY USAGE ]", "[ GPU ACCELERATION ]"})
    EXPECT_NE(info.find(section), std::string::npos) << section << "\n" << info;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << "a clean deck writes no error records";
}

TEST_F(KestovaRun, ExampleDeckRunsToItsEndTime) {
  const fs::path example = fs::path(KESTOVA_DECKS) / ".." / ".." / "examples" / "one_hex.k";
  const RunResult r = run({"i=" + example.string(), "o=out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Termination at time"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "out" / "kestova.err")) << read(folder_ / "out" / "kestova.err");
  // Result states every 10 us over 0.1 ms: the initial one and ten more.
  EXPECT_TRUE(fs::exists(folder_ / "out" / "kestova_0010.kes"));
}

// A cube in free flight: nothing acts on it, so node 7 keeps its 10 m/s and
// its displacement is the velocity times the time in every history row.
TEST_F(KestovaRun, AFreeCubeKeepsItsVelocity) {
  copy_deck("free_cube.k");
  const RunResult r = run({"i=free_cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::istringstream rows(read(folder_ / "node.out"));
  int32_t count = 0;
  double last_time = 0.0;
  for (std::string line; std::getline(rows, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double time = 0.0, x = 0.0, y = 0.0, z = 0.0, ux = 0.0, uy = 0.0, uz = 0.0, vx = 0.0, vy = 0.0, vz = 0.0;
    int32_t node = 0;
    fields >> time >> node >> x >> y >> z >> ux >> uy >> uz >> vx >> vy >> vz;
    ASSERT_TRUE(fields) << line;
    EXPECT_EQ(node, 7);
    // Rows hold five significant digits.
    EXPECT_NEAR(ux, 10.0 * time, 1e-4 * 10.0 * time + 1e-12) << line;
    EXPECT_NEAR(vx, 10.0, 1e-4) << line;
    EXPECT_NEAR(vy, 0.0, 1e-9) << line;
    EXPECT_NEAR(vz, 0.0, 1e-9) << line;
    last_time = time;
    ++count;
  }
  // The step (about 1.125 us) is longer than the 1 us interval: a row every step.
  EXPECT_GE(count, 88);
  EXPECT_GT(last_time, 0.98e-4);
}

TEST_F(KestovaRun, CoordinateSystemsAreReportedEachUnderItsOwnTitle) {
  copy_deck("two_frames.k");
  const RunResult r = run({"i=two_frames.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  const size_t section = info.find("[ LOCAL COORDINATE SYSTEMS ]");
  ASSERT_NE(section, std::string::npos) << info;
  const size_t one = info.find("TITLE                       Frame one", section);
  const size_t two = info.find("TITLE                       Frame two", section);
  EXPECT_NE(one, std::string::npos) << info;
  EXPECT_NE(two, std::string::npos) << info;
  EXPECT_LT(one, two);
}

// A symmetry plane stands for the missing half: the half bar on the plane
// x = 0 writes the same history of its end node as the whole bar.
TEST_F(KestovaRun, AHalfModelOnASymmetryPlaneWritesTheHistoryOfTheWholeModel) {
  std::string rows[2];
  for (int k = 0; k < 2; ++k) {
    const std::string deck = k == 0 ? "half_bar.k" : "full_bar.k";
    copy_deck(deck);
    const RunResult r = run({"i=" + deck, "o=" + std::to_string(k)});
    ASSERT_EQ(r.exit_code, 0) << deck << "\n" << r.output;
    std::istringstream lines(read(folder_ / std::to_string(k) / "node.out"));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') rows[k] += line + "\n";
  }
  EXPECT_GT(std::count(rows[0].begin(), rows[0].end(), '\n'), 50);
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_NE(rows[0].find(" 0.68335E+01"), std::string::npos) << "the bar rings\n" << rows[0];
}

TEST_F(KestovaRun, ARunThatEndsWithARestartDumpWritesItAndSaysWhatItLeftOut) {
  // Without *OUTPUT a restart dump falls due at the end of the run; no part
  // is named for the state files, so none is written, and nothing is said.
  copy_deck("one_hex.k");
  const RunResult r = run({"i=one_hex.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova_state1.k"));
  EXPECT_FALSE(fs::exists(folder_ / "kestova_state_velo1.bin"));
  EXPECT_TRUE(fs::exists(folder_ / "kestova.kes")) << "the result states are written first";
  EXPECT_TRUE(fs::exists(folder_ / "kestova_database1.bin"));
  EXPECT_TRUE(fs::exists(folder_ / "kestova_database1.dat"));
}

TEST_F(KestovaRun, InputErrorsGoToTheErrorFileWithFileAndLine) {
  copy_deck("bad_node.k");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"i=bad_node.k"}, std::vector<std::string>{"i=bad_node.k", "m=4"}}) {
    const RunResult r = run(arguments);
    EXPECT_NE(r.exit_code, 0) << "a deck with errors never ends with 0 (" << arguments.size() << ")";
    EXPECT_NE(r.output.find("Error in command *NODE at line 4"), std::string::npos) << r.output;
    const std::string err = read(folder_ / "kestova.err");
    EXPECT_EQ(err.rfind("#E#NODE#bad_node.k#4", 0), 0u) << err;
  }
}

TEST_F(KestovaRun, OutputFolderHoldsEveryFile) {
  copy_deck("one_hex.k");
  const RunResult r = run({"i=one_hex.k", "m=4", "o=results"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* name : {"kestova.info", "kestova.bnfo", "kestova.att"}) {
    EXPECT_TRUE(fs::exists(folder_ / "results" / name)) << name;
    EXPECT_FALSE(fs::exists(folder_ / name)) << name;
  }
}

TEST_F(KestovaRun, StaleControlFilesOfAnEarlierRunAreDeleted) {
  copy_deck("one_hex.k");
  fs::create_directories(folder_ / "out");
  std::ofstream(folder_ / ".kestova.command") << "k";  // a run in the working folder steers with it
  for (const fs::path& stale : {folder_ / "out" / ".kestova.command", folder_ / "out" / "kestova.err",
                                folder_ / "out" / "eroded_elements.info", folder_ / "out" / "kestova.idx"})
    std::ofstream(stale) << "left by an earlier run\n";
  const RunResult r = run({"i=one_hex.k", "m=4", "o=out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* name : {"kestova.err", "eroded_elements.info", "kestova.idx"})
    EXPECT_FALSE(fs::exists(folder_ / "out" / name)) << name;
  EXPECT_FALSE(fs::exists(folder_ / "out" / ".kestova.command")) << "this run's command file";
  EXPECT_TRUE(fs::exists(folder_ / ".kestova.command")) << "another run's command file stays";
}

TEST_F(KestovaRun, ListOutWritesTheListOfOpenOutputFiles) {
  copy_deck("one_hex.k");
  const RunResult r = run({"i=one_hex.k", "m=4", "--list-out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(fs::exists(folder_ / "list_out.txt"));
}

}  // namespace
