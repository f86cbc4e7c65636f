// Input messages that tell the user what to do, through the kestova
// executable: a misspelled keyword names the word read and the nearest known
// keyword, fields apart by blanks say how fields are separated, a refused
// restart keyword is named with those a restart deck may hold, a data card
// before any keyword says so, and elements a mesh transformation folded onto
// each other are reported at the command that made them, and a keyword of a
// feature the build lacks is named as the deck wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/kestova_run.h"

namespace deck_messages_say_what_to_do_run_test {

namespace fs = std::filesystem;
using kestova_run::KestovaRun;
using kestova_run::RunResult;

// One elastic cube, complete but for what a case adds.
const std::string cube = R"(*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
)";

class DeckMessages : public KestovaRun {};

TEST_F(DeckMessages, EachNamesTheCauseAndTheRemedy) {
  const struct {
    std::string deck;
    const char* record;  // the whole kestova.err
    const char* screen;  // a line of the screen
    const char* why;
  } cases[] = {
      {cube + "*NODEE\n9, 0.0, 0.0, 2.0\n*END\n",
       "#E#NODEE#d.k#      16#Unknown keyword; the nearest known keyword is *NODE#\n",
       " The nearest known keyword is *NODE (docs/keywords.md lists them all)",
       "a misspelled keyword: the word and the nearest keyword, in a full record"},
      {cube + "*MAT_ELASTC\n2, 7850.0, 2.1e11, 0.3\n*END\n",
       "#E#MAT_ELASTC#d.k#      16#Unknown keyword; the nearest known keyword is *MAT_ELASTIC#\n",
       " Unknown keyword *MAT_ELASTC at line 16 in file d.k", "a misspelled material word"},
      {"*NODE\n1 0.0 0.0 0.0\n*END\n",
       "#E#NODE#d.k#2,1#Invalid number: blanks or tabs do not separate fields; separate them by "
       "commas, or place each field in its columns of the card layout (docs/keywords.md)#\n",
       " Invalid number: blanks or tabs do not separate fields; separate them by commas, or place "
       "each field in its columns of the card layout (docs/keywords.md)",
       "fields apart by blanks"},
      {"*NODE\n1\t0.0\t0.0\t0.0\n*END\n",
       "#E#NODE#d.k#2,1#Invalid number: blanks or tabs do not separate fields; separate them by "
       "commas, or place each field in its columns of the card layout (docs/keywords.md)#\n",
       " Error in command *NODE at line 2,1 in file d.k", "fields apart by tabs"},
      {"1, 0.0, 0.0, 0.0\n*NODE\n2, 0.0, 0.0, 0.0\n*END\n",
       "#E##d.k#       1#A data card before the first keyword: every data card belongs to the keyword "
       "line above it#\n",
       " A data card before the first keyword: every data card belongs to the keyword line above it",
       "a data card before any keyword"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write("d.k", c.deck);
    fs::remove(folder_ / "kestova.err");
    const RunResult r = run({"i=d.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_EQ(read(folder_ / "kestova.err"), c.record);
    EXPECT_NE(r.output.find(c.screen), std::string::npos) << r.output;
  }
}

// A restart deck may change only the run controls: a *NODE in it is refused
// by name, with the keywords it may hold, at its line.
TEST_F(DeckMessages, RestartDeckNamesTheRefusedKeyword) {
  write("cube.k", cube + "*TIME\n1.0e-6\n*OUTPUT\n1.0e-6, 1.0e-7, 0.0\n*END\n");
  RunResult r = run({"i=cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  write("more.k", "*TIME\n2.0e-6\n*NODE\n9, 0.0, 0.0, 2.0\n*END\n");
  r = run({"d=kestova_database1.bin", "i=more.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string message =
      "Command not allowed during restart: a restart deck (d=) may hold only *SET_PART, *TIME, *GPU, "
      "*OUTPUT, *SPRINGBACK, *TRANSFORM, *TRANSFORM_END and *GPU_ADVANCED";
  EXPECT_NE(r.output.find(" Error in command *NODE at line 3 in file more.k\n " + message), std::string::npos)
      << r.output;
  EXPECT_EQ(read(folder_ / "kestova.err"), "#E#NODE#more.k#       3#" + message + "#\n");
}

// A mesh transformation that folds a generated box onto itself: the
// overlapping elements have no card of their own, so the report stands at
// the component that generated them and names the transformation.
TEST_F(DeckMessages, FoldedComponentIsReportedAtItsCard) {
  write("d.k", R"(*COMPONENT_BOX
"Box"
1, 1, 2, 2, 2, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
*PART
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*FUNCTION
5
[-z]
*TRANSFORM_MESH_CARTESIAN
1, 6, 1, 0, 0, 0, 5
*END
)");
  const RunResult r = run({"i=d.k", "m=4"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error in command *COMPONENT_BOX at line 2 in file d.k"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("line 0"), std::string::npos) << r.output;
  EXPECT_EQ(read(folder_ / "kestova.err"),
            "#E#COMPONENT_BOX#d.k#2#Overlapping elements: 8 coincides with 4 after "
            "*TRANSFORM_MESH_CARTESIAN moved the nodes (elements generated by this entry)#\n");
}

// *PBLAST_DETONATION reports its input errors as *MAP_RESULTS; the stop for
// the missing particle blast names the keyword the deck holds.
TEST_F(DeckMessages, UnavailableFeatureNamesTheKeywordWritten) {
  write("d.k", cube + "*TIME\n1.0e-6\n*PBLAST_DETONATION\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n*END\n");
  const RunResult r = run({"i=d.k", "m=4"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: *PBLAST_DETONATION (particle blast) is not available in this build"),
            std::string::npos)
      << r.output;
}

// In fixed columns a number typed past its field leaves its last digits in
// the next field, and the reader takes them as that field's value: the run
// goes on (the card is legal) but the warning names the card, and a number
// that merely fills its field beside an ordinary one is not pointed out.
TEST_F(DeckMessages, NumberRunningOverIntoTheNextFieldIsPointedOut) {
  const std::string message =
      "A number seems to run over into the next field: the field is full and the next one holds only a "
      "few digits; check the columns of the card layout (docs/keywords.md)";
  const struct {
    const char* card;
    bool warned;
  } cases[] = {
      {"       90.1234567890123456                           2.0", true},
      {"       90.12345678901234             1.5             2.0", false},
      {"       9             0.5             1.5             2.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    write("d.k", cube + "*NODE\n" + c.card + "\n*TIME\n1.0e-6\n*END\n");
    fs::remove(folder_ / "kestova.err");
    fs::remove(folder_ / "kestova.att");
    const RunResult r = run({"i=d.k", "m=4"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string errors = fs::exists(folder_ / "kestova.err") ? read(folder_ / "kestova.err") : "";
    const std::string attention = fs::exists(folder_ / "kestova.att") ? read(folder_ / "kestova.att") : "";
    if (c.warned) {
      EXPECT_EQ(errors, "#W#NODE#d.k#17,2#" + message + "#\n");
      EXPECT_NE(attention.find("Warning in command *NODE at line 17,2 in file d.k\n" + message), std::string::npos)
          << attention;
      EXPECT_NE(r.output.find("A number seems to run over into the next field (fixed columns)"), std::string::npos)
          << r.output;
    } else {
      EXPECT_EQ(errors.find("#W#"), std::string::npos) << errors;
      EXPECT_EQ(attention.find("run over"), std::string::npos) << attention;
    }
  }
}

}  // namespace deck_messages_say_what_to_do_run_test
