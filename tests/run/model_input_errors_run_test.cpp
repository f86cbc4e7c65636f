// Decks that used to give a silently wrong model, or a stop that named no
// card, through the kestova executable: each is an input error naming its
// keyword, file and line in the error file.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One steel cube (element 1 on nodes 1-8, lines 10-11), part 1, material 1;
// the case's cards follow from line 18.
constexpr const char* steel_cube_cards =
    "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n1, 1\n"
    "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-5\n";

TEST_F(KestovaRun, SilentlyWrongModelsAreInputErrorsAtTheirCard) {
  const struct {
    std::string cards;
    // Searched for literally, so the spacing of the position counts: it is "line,field" where a
    // field is at fault, and otherwise either the bare line ("19") or the line right-aligned in
    // eight columns ("      21"). Cards written as *ELEMENT_SOLID are reported as ELEMENT_LHEX.
    std::string record;  // in kestova.err
    std::string screen;
    const char* why;
  } cases[] = {
      {"*SET_NODE\n1\n1, 2, -14378, 3\n", "#E#SET_NODE#deck.k#20,3#Invalid input format#",
       "Error in command *SET_NODE at line 20,3",
       "a node set member equal to the end marker would end the set there"},
      {"*SET_ELEMENT\n1\n-14378, 1\n", "#E#SET_ELEMENT#deck.k#20,1#Invalid input format#", "",
       "an element set member equal to the end marker"},
      {"*SET_GEOMETRY\n1, 0\n5, -14378, 6\n", "#E#SET_GEOMETRY#deck.k#20,2#Invalid input format#",
       "", "a geometry set member equal to the end marker"},
      {"*ELEMENT_SOLID\n2, 1, 2, 3, 4, 1, 6, 7, 8, 5\n",
       "#E#ELEMENT_LHEX#deck.k#19#Overlapping elements: 2 coincides with 1#",
       "Error in command *ELEMENT_LHEX at line 19 in file deck.k",
       "the overlapping-elements stop names the second element's card"},
      {"*ELEMENT_SOLID\n2, 1, 1, 2, 3, 4, 5, 6, 7, 8\n3, 1, 1, 2, 3, 4, 5, 6, 7, 8\n",
       "#E#ELEMENT_LHEX#deck.k#20#Two identical overlapping elements: 3 and 1#",
       "Error in command *ELEMENT_LHEX at line 20 in file deck.k",
       "the topology's identical-elements stop names the second element's card"},
      {"*EXPORT_PRESSURE\n1, 1, 1, 1, 1.0, 1.0\n*EXPORT_PRESSURE\n1, 1, 1, 1, 1.0, 1.0\n",
       "#E#EXPORT_PRESSURE#deck.k#      21#Multiple commands not allowed#",
       "Error in command *EXPORT_PRESSURE at line 21",
       "a command whose name the reports used to leave blank is named by its keyword"},
      {"*UNIT_SYSTEM\nSI\n~CONVERT_FROM_FOO\n*NODE\n9, 0, 0, 2\n~END_CONVERT\n",
       "#E#PARAMETER#deck.k#      20#Invalid unit system#", "",
       "an unknown unit system would convert nothing"},
      {"*UNIT_SYSTEM\nSI\n~CONVERT_FROM_MMTONS\n*NODE\n9, 0, 0, 2000\n",
       "#E#PARAMETER#deck.k#      20#Invalid input format#", "",
       "a block never closed would convert the rest of the deck: named at its opening line"},
      {"*UNIT_SYSTEM\n9\n", "#E#UNIT_SYSTEM#deck.k#19,1#Invalid unit system#", "",
       "unit systems are 1 to 7 (0 none)"},
      {"~CONVERT_FROM_MMTONS\n*NODE\n9, 0, 0, 2000\n~END_CONVERT\n",
       "#E#PARAMETER#deck.k#      18#Unit system must be specified (see *UNIT_SYSTEM)#", "",
       "a block in a deck that declares no unit system would convert into SI without a word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this, an error file left by the previous case could be read as this one's when a run
    // writes none.
    fs::remove_all(folder_ / "out");
    write("deck.k", std::string(steel_cube_cards) + c.cards + "*END\n");
    const RunResult r = run({"i=deck.k", "o=out", "m=4"});
    // Exit code 1 means the run stopped at the error; 2 would mean it was reported without a stop.
    // A mismatch does not end the loop, so the record, the screen text and the later cases are
    // still checked.
    EXPECT_EQ(r.exit_code, 1) << r.output;
    const std::string errors = read(folder_ / "out" / "kestova.err");
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
    EXPECT_NE(r.output.find(c.screen), std::string::npos) << r.output;
  }
}

TEST_F(KestovaRun, AUnitBlockOfADeclaredSystemConvertsWhereverItStands) {
  // The block comes before the declaration; its millimetres become metres.
  write("deck.k", std::string(steel_cube_cards) +
                      "~CONVERT_FROM_MMTONS\n*NODE\n9, 0, 0, 2000\n~END_CONVERT\n"
                      "*UNIT_SYSTEM\nSI\n*OUTPUT\n1.0e-5, 1.0e-5, 1.0\n*OUTPUT_NODE\n0, 9\n*END\n");
  // No "m=" here, unlike the cases above: the check needs the node output of a full run, not only
  // the set-up.
  const RunResult r = run({"i=deck.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = kestova_run::number_rows(read(folder_ / "out" / "node.out"));
  // Guards the indexing below, which would read past the end of an empty table.
  ASSERT_FALSE(rows.empty());
  // Node 9 is the only node requested, so the first row is its own, with z at index 4: 2000 mm
  // becomes 2.0 m. Left unconverted, it would read 2000.
  EXPECT_DOUBLE_EQ(rows[0][4], 2.0) << "z of node 9 in metres";
}

}  // namespace
