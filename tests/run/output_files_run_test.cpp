// The output files of a run through the executable: the time-history files
// of an earlier run removed, the new ones headed, the launcher summary and
// the initial result state written before the first step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

TEST_F(KestovaRun, OutputFilesOfARunBeforeItsFirstStep) {
  copy_deck("output_lists.k");
  // The folder must exist before the files are planted: an ofstream creates no directories and
  // fails silently, and the checks for deleted files would then pass without testing anything.
  fs::create_directories(folder_ / "out");
  // The four planted leftovers have different fates: two have to go, glue_surface.out has to
  // survive, and the launcher file has to be written anew.
  for (const char* earlier : {"spring.out", "contact.out", "glue_surface.out", "kestova.launcher"})
    std::ofstream(folder_ / "out" / earlier) << "earlier run\n";
  const RunResult r = run({"i=output_lists.k", "o=out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const fs::path out = folder_ / "out";
  EXPECT_FALSE(fs::exists(out / "spring.out")) << "time-history files of an earlier run go";
  EXPECT_FALSE(fs::exists(out / "contact.out"));
  EXPECT_EQ(read(out / "glue_surface.out"), "earlier run\n") << "glue_surface.out is kept";
  EXPECT_EQ(read(out / "energy.out").rfind("#. Time {Time}\n#! Internal - elastic energy {Energy}\n", 0), 0u);
  EXPECT_EQ(read(out / "node.out").rfind("#. Time {Time}\n#$ Node id\n#! X-coordinate {Coordinate}\n", 0), 0u);
  EXPECT_EQ(read(out / "element.out").rfind("#. Time {Time}\n#$ Element id\n#$ Integration point id\n", 0), 0u);
  EXPECT_NE(read(out / "dt.out").find("#! Element time step size {Time step size}\n"), std::string::npos);
  EXPECT_NE(read(out / "part.out").find("#%Cube"), std::string::npos) << "the part title block";
  // The summary has to open the file, so the planted line must be gone and not merely appended to.
  // The counts are padded to ten characters.
  EXPECT_EQ(read(out / "kestova.launcher").rfind("[model_info]\n nodes  = 8         \n solids = 1         \n", 0), 0u);
  EXPECT_TRUE(fs::exists(out / "kestova.kes")) << "the initial result state";
}

TEST_F(KestovaRun, DeckCheckLeavesTheOutputOfAnEarlierRunAlone) {
  copy_deck("output_lists.k");
  fs::create_directories(folder_ / "out");
  // The normal run above writes a new header into energy.out; with m=1 the old text must survive,
  // neither deleted nor overwritten.
  std::ofstream(folder_ / "out" / "energy.out") << "earlier run\n";
  const RunResult r = run({"i=output_lists.k", "o=out", "m=1"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read(folder_ / "out" / "energy.out"), "earlier run\n") << "a run without output deletes nothing";
}

// No m argument is given, so the refusal is tested in a normal run, which ends with 1.
TEST_F(KestovaRun, UserCurveFileWithoutColumnsIsRefusedAtSetUp) {
  copy_deck("output_user.k");
  const RunResult r = run({"i=output_user.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("A user output file needs at least one column besides the abscissa"), std::string::npos)
      << r.output;
}

}  // namespace
