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

// One element of each of the nine families, every higher-order node given:
// the model sets up, each family in its part, and each part's mass is
// density x volume to the six digits the report prints (masses take the
// full-precision point weights, not the four-digit stored ones).
TEST_F(KestovaRun, ANineFamilyModelSetsUp) {
  copy_deck("nine_families.k", "model");
  const RunResult r = run({"i=nine_families.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
  const std::string info = read(folder_ / "kestova.info");
  for (const char* line : {"  Linear tetrahedra           1\n", "  Linear pentahedra           1\n",
                           "  Linear hexahedra            1\n", "  Quadratic tetrahedra        1\n",
                           "  Quadratic pentahedra        1\n", "  Quadratic hexahedra         1\n",
                           "  Cubic tetrahedra            1\n", "  Cubic pentahedra            1\n",
                           "  Cubic hexahedra             1\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line;
  }
  // Parts 1 to 9 are the families in family-code order.
  const double volume[10] = {0, 1.0 / 6, 1, 1.0 / 6, 1, 1.0 / 6, 1, 0.5, 0.5, 0.5};
  const std::string label = "  Mass                        ";
  size_t at = 0;
  for (int32_t f = 1; f <= 9; ++f) {
    at = info.find(label, at);
    ASSERT_NE(at, std::string::npos) << "part " << f;
    at += label.size();
    const double mass = std::stod(info.substr(at, info.find('\n', at) - at));
    EXPECT_NEAR(mass, 1000.0 * volume[f], 5e-6 * 1000.0 * volume[f]) << "family " << f;
  }
  EXPECT_EQ(read(folder_ / "kestova.att").find("bad aspect ratio"), std::string::npos);
}

// Hexahedra, pyramids written as old-style hexahedron cards with a repeated
// apex, and tetrahedra: the row builds, and every part's mass is density x
// volume (2, 2/3 and 1/3 at density 1000). No element is badly shaped.
TEST_F(KestovaRun, APyramidRowJoinsHexahedraToTetrahedra) {
  copy_deck("pyramid_row.k", "model");
  const RunResult r = run({"i=pyramid_row.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  for (const char* line : {"  TITLE                       Hexahedra\n", "  Mass                        2000.0\n",
                           "  TITLE                       Pyramids\n", "  Mass                        666.667\n",
                           "  TITLE                       Tetrahedra\n", "  Mass                        333.333\n",
                           "  Linear tetrahedra           2\n", "  Linear pentahedra           2\n",
                           "  Linear hexahedra            2\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << info;
  }
  EXPECT_EQ(read(folder_ / "kestova.att").find("bad aspect ratio"), std::string::npos);
}

// Elements of one family and part whose corner centroids coincide stop the
// run with the pair count and at most ten pairs, the last recorded first.
// (Elements on the very same nodes are refused earlier, by the connectivity
// check; these repeat an element on copies of its nodes.)
TEST_F(KestovaRun, OverlappingElementsStopWithTheirPairs) {
  // A column of twelve unit hexahedra along z (every centroid at x = 0.5);
  // element k + 100 repeats element k on the nodes numbered 1000 higher.
  std::string column = "*NODE\n";
  for (const int32_t copy : {0, 1000}) {
    for (int32_t level = 0; level <= 12; ++level) {
      const int32_t b = copy + 4 * level;
      const std::string z = std::to_string(level) + "\n";
      column += std::to_string(b + 1) + ",0,0," + z + std::to_string(b + 2) + ",1,0," + z +
                std::to_string(b + 3) + ",1,1," + z + std::to_string(b + 4) + ",0,1," + z;
    }
  }
  column += "*ELEMENT_LHEX\n";
  for (int32_t k = 1; k <= 12; ++k) {
    std::string nodes, copies;
    for (int32_t i = 1; i <= 8; ++i) {
      nodes += "," + std::to_string(4 * (k - 1) + i);
      copies += "," + std::to_string(1000 + 4 * (k - 1) + i);
    }
    column += std::to_string(k) + ",1" + nodes + "\n" + std::to_string(k + 100) + ",1" + copies + "\n";
  }
  const std::string nodes =
      "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
      "11,0,0,0\n12,1,0,0\n13,1,1,0\n14,0,1,0\n15,0,0,1\n16,1,0,1\n17,1,1,1\n18,0,1,1\n";
  const std::string parts = "*PART\n1,1\n*PART\n2,1\n*MAT_ELASTIC\n1,1000,2.1e11,0.3\n*TIME\n1e-3\n";
  const struct {
    std::string deck;
    int exit_code;
    std::vector<std::string> shown;
    const char* why;
  } cases[] = {
      {nodes + "*ELEMENT_LHEX\n7,1,1,2,3,4,5,6,7,8\n3,1,11,12,13,14,15,16,17,18\n" + parts, 1,
       {"Error: Overlapping elements", "Number of overlapping element pairs: 1\n",
        " First 10 element pairs:\n            3           7\n"},
       "one hexahedron twice in one part: one pair"},
      {nodes + "*ELEMENT_LHEX\n7,1,1,2,3,4,5,6,7,8\n3,2,11,12,13,14,15,16,17,18\n" + parts, 0, {},
       "elements of two parts may coincide"},
      {nodes + "21,5,0,0\n22,6,0,0\n23,6,1,0\n24,5,0,1\n31,5,0,0\n32,6,0,0\n33,6,1,0\n34,5,0,1\n" +
           "*ELEMENT_LHEX\n7,1,1,2,3,4,5,6,7,8\n3,1,11,12,13,14,15,16,17,18\n"
           "*ELEMENT_LTET\n21,1,31,32,33,34\n20,1,21,22,23,24\n" + parts,
       1,
       {"Number of overlapping element pairs: 2\n",
        " First 10 element pairs:\n            3           7\n           20          21\n"},
       "a pair in each of two families: the tetrahedra recorded first, so listed last"},
      {column + parts, 1,
       {"Number of overlapping element pairs: 12\n",
        " First 10 element pairs:\n           10         110\n            9         109\n"},
       "twelve pairs whose centroids share one x: ten listed, the last recorded first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write("deck.k", c.deck + "*END\n");
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    for (const std::string& text : c.shown) EXPECT_NE(r.output.find(text), std::string::npos) << text << r.output;
    if (c.exit_code == 1) {
      EXPECT_NE(read(folder_ / "kestova.info").find(c.shown.front()), std::string::npos);
      // Only the ten recorded pairs are listed.
      EXPECT_EQ(r.output.find("         111\n"), std::string::npos) << r.output;
    }
  }
}

// The two stops of a pre-processing run: "m=" with bit 1 and without bit 2
// ends after the mesh with a result output and exit code 0; otherwise the
// set-up goes on. A run with an input error reported without a stop ends
// with 2, after a result output of the mesh only when bit 1 asks for it.
TEST_F(KestovaRun, PreprocessingStopsAfterTheMeshOrOnReportedErrors) {
  const struct {
    const char* deck;
    const char* mode;
    int exit_code;
    bool result_output;
    bool part_data;
    const char* why;
  } cases[] = {
      {"one_part.k", "m=2", 0, true, false, "bit 1 without bit 2: the mesh only"},
      {"one_part.k", "m=4", 0, false, true, "bit 2 alone: the whole set-up"},
      {"unknown_part.k", "m=2", 2, true, false, "an unknown part with bit 1: the mesh, then 2"},
      {"unknown_part.k", "m=4", 2, false, false, "an unknown part without bit 1: no result output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    copy_deck(c.deck, "setup");
    const RunResult r = run({std::string("i=") + c.deck, c.mode});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_EQ(fs::exists(folder_ / "kestova.kes"), c.result_output);
    EXPECT_EQ(read(folder_ / "kestova.info").find("[ PART DATA ]") != std::string::npos, c.part_data);
  }
}

// *CHANGE_P-ORDER: the requested family of a part's, a part set's or all
// parts' elements changes; its report block counts the converted elements.
TEST_F(KestovaRun, PolynomialOrderChangesMoveElementsToTheirNewFamily) {
  const std::string mesh =
      "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
      "11,3,0,0\n12,4,0,0\n13,3,1,0\n14,3,0,1\n"
      "*ELEMENT_QTET\n1,2\n11,12,13,14,0,0,0,0,0,0\n*ELEMENT_LHEX\n2,1,1,2,3,4,5,6,7,8\n"
      "*PART\n1,1\n*PART\n2,1\n*MAT_ELASTIC\n1,1000,2.1e11,0.3\n*TIME\n1e-3\n";
  const struct {
    const char* command;
    int exit_code;
    std::vector<std::string> shown;
    const char* why;
  } cases[] = {
      {"*CHANGE_P-ORDER\n\"to linear\"\n6,2,1\n", 0,
       {"  TITLE                       to linear\n  Entity type                 Part",
        "  Entity ID                   2\n  Polynomial order            1\n"
        "  Geometry ID                 0\n  Converted elements          1\n",
        "  Linear tetrahedra           1\n", "  Quadratic tetrahedra        0\n"},
       "order 1 on a part of quadratic tetrahedra (open nodes need no placing then)"},
      {"*CHANGE_P-ORDER\n100,0,1\n", 0,
       {"  TITLE                       -no title-", "  Entity ID                   0\n",
        "  Converted elements          2\n", "  Linear hexahedra            1\n"},
       "all parts: every linear and quadratic element counts"},
      {"*CHANGE_P-ORDER\n6,1,2\n", 0,
       {"  Converted elements          1\n", "  Quadratic hexahedra         1\n"},
       "order 2 on a part of linear hexahedra: their new nodes are generated"},
      {"*CHANGE_P-ORDER\n6,1,4\n", 1, {"Invalid polynomial order"}, "order 4"},
      {"*CHANGE_P-ORDER\n3,1,1\n", 1, {"Invalid entity type"}, "a face set is no entity here"},
      {"*CHANGE_P-ORDER\n7,9,1\n", 1, {"Invalid part set ID"}, "an unknown part set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write("deck.k", mesh + c.command + "*END\n");
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    const std::string text = r.output + read(folder_ / "kestova.info");
    for (const std::string& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown << text;
  }
}

}  // namespace
