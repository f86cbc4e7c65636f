// The kestova executable run on small decks in a private folder: what it
// prints, the files it writes and its exit code.
#include <gtest/gtest.h>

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
TEST_F(KestovaRun, ExampleDeckSetsUpCleanly) {
  const fs::path example = fs::path(KESTOVA_DECKS) / ".." / ".." / "examples" / "one_hex.k";
  const RunResult r = run({"i=" + example.string(), "m=4", "o=out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "out" / "kestova.err")) << read(folder_ / "out" / "kestova.err");
}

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

TEST_F(KestovaRun, SimulationStopsClearlyAtTheFirstUnbuiltPhaseOfTheTimeLoop) {
  copy_deck("one_hex.k");
  const RunResult r = run({"i=one_hex.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find(" is not available in this build"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("result output"), std::string::npos) << "the result output is built\n" << r.output;
  EXPECT_TRUE(fs::exists(folder_ / "kestova.kes")) << "the initial result state is written first";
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
