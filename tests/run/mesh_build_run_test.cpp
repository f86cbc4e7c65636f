// The mesh build through the kestova executable: a model of several
// families sets up, and bad meshes stop with their keyword, file and line.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

TEST_F(KestovaRun, AModelOfThreeFamiliesSetsUp) {
  copy_deck("mesh_families.k", "model");
  const RunResult r = run({"i=mesh_families.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  for (const char* line : {"  Linear tetrahedra           1\n", "  Linear pentahedra           1\n",
                           "  Linear hexahedra            2\n", "[ NUMBER OF NODES ]\n\n  22\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << info;
  }
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
}

TEST_F(KestovaRun, BadMeshesStopWithTheirKeywordFileAndLine) {
  const std::string nodes =
      "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n";
  const std::string part = "*PART\n1,1\n*MAT_ELASTIC\n1,1000,2.1e11,0.3\n*TIME\n1e-3\n";
  const struct {
    std::string deck;
    std::string record;
    std::string screen;
    const char* why;
  } cases[] = {
      {nodes + "*ELEMENT_LHEX\n5,1,1,2,3,4,5,6,7,8\n6,1,1,2,3,4,5,6,7,8\n"
               "7,1,1,2,3,4,5,6,7,8\n12,1,1,2,3,4,5,6,7,8\n*ELEMENT_LTET\n"
               "5,1,1,2,3,5\n6,1,1,2,3,5\n7,1,1,2,3,5\n12,1,1,2,3,5\n" + part,
       "#E#ELEMENT_LHEX#deck.k#11,1#The model contains duplicated element ID's#",
       "Error in command *ELEMENT_LHEX",
       "the tetrahedra keep the IDs (keyword order); the first hexahedron is the duplicate"},
      {"*NODE\n1,0,0,0,9\n" + part, "#E#NODE#deck.k#2,5#Invalid translational constraint (9)#",
       "", "a boundary code outside 0..7"},
      {nodes + "*ELEMENT_LHEX\n-3,1,1,2,3,4,5,6,7,8\n" + part,
       "#E#ELEMENT_LHEX#deck.k#11,1#Invalid element ID (-3)#", "", "an element ID below 1"},
      {nodes + "*ELEMENT_QTET\n1,1\n1,2,3,5,0,0,0,0,0,0\n" + part, "",
       "Error: generation of higher-order nodes is not available in this build",
       "open higher-order nodes are not placed yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(folder_ / "kestova.err");
    write("deck.k", c.deck + "*END\n");
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    if (!c.record.empty()) {
      EXPECT_NE(read(folder_ / "kestova.err").find(c.record), std::string::npos)
          << read(folder_ / "kestova.err");
    }
    EXPECT_NE(r.output.find(c.screen), std::string::npos) << r.output;
  }
  // The duplicated IDs of the first case, listed as ranges.
  write("deck.k", cases[0].deck + "*END\n");
  run({"i=deck.k", "m=4"});
  EXPECT_NE(read(folder_ / "kestova.info").find("  5..7, 12 "), std::string::npos);
}

}  // namespace
