// Keyword cards to command codes, and the names that error reports print.
#include "report/command_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "state/run_control.h"
#include "input/temp_folder.h"

namespace {

// Checks how a keyword card becomes a command code, how a code becomes a printed name, and under
// which command a family code finds its positions. The first tests are tables run through
// functions that need no fixture, each row with a reason that is printed when it fails. The last
// tests need a temporary folder and global flags, because a refused card writes an error record
// and ends the process. Those cases run in a child process, and the parent then reads the record
// the child left.
struct CardCase {
  const char* card;
  KeywordKind kind;
  int32_t code, family, subtype, message;
  const char* reason;
};

// Short names for the kinds that fill most rows, to keep the table in columns; the rarer kinds are
// spelled out in their rows.
constexpr KeywordKind C = KeywordKind::command;
constexpr KeywordKind U = KeywordKind::unknown;
constexpr KeywordKind O = KeywordKind::obsolete;

// Where a command has a family, the family code carries the subtype: *MAT_METAL has subtype 3 and
// family code 1003, and *COORDINATE_SYSTEM_POINT has subtype 3 and 4004, since that family counts
// from 4001. Without a family the family code repeats the command code, as in *EOS_JWL with 61, 61
// and subtype 4. A subtype of -1 means none, which differs from subtype 0. Refused cards give
// 30000 twice and a message code that is not 0.
TEST(KeywordMatching, CardsGiveTheirCodes) {
  const CardCase cases[] = {
      {"*NODE", C, 1, 1, -1, 0, "whole keyword"},
      {"*NODE                                      ", C, 1, 1, -1, 0, "trailing blanks"},
      {"*node", C, 1, 1, -1, 0, "keywords are case-insensitive"},
      {"*NODES", U, 30000, 30000, -1, 133, "a whole keyword accepts nothing appended"},
      {"*TIMESTEP", C, 21, 21, -1, 0, "TIME is a prefix keyword"},
      {"*PART_X", U, 30000, 30000, -1, 133, "PART must be followed by blanks"},
      {"*SET_PART_LIST", U, 30000, 30000, -1, 133, "SET_PART is whole"},
      {"*SET_NODE_LIST", C, 12, 12, -1, 0, "SET_NODE is a prefix keyword"},
      {"*CONTACT", C, 110, 110, -1, 0, "plain contact"},
      {"*CONTACT_SUPER", C, 110, 110, -1, 0, "second keyword of the code"},
      {"*CONTACT_LEGACY", C, 25, 25, -1, 0, "legacy contact"},
      {"*CONTACT_PARTICLE", C, 58, 58, -1, 0, "particle contact"},
      {"*CONTACT_REBAR", C, 121, 121, -1, 0, "rebar contact"},
      {"*MAT_METAL", C, 9, 1003, 3, 0, "material keyword: code 9, type in the subtype"},
      {"*MAT-METAL", C, 9, 1003, 3, 0, "the separator column is not examined"},
      {"*MAT_METAL_X", U, 30000, 30000, -1, 133, "material words are whole by default"},
      {"*MAT_FLUID_X", C, 9, 1008, 8, 0, "MAT_FLUID is a prefix keyword"},
      {"*MAT_ORTHOTROPIC_2", C, 9, 1025, 25, 0, "the whole ORTHOTROPIC lets the longer word match"},
      {"*MAT_USER_JS", C, 9, 1019, 19, 0, "script material"},
      {"*MAT_NOSUCH", U, 30000, 30000, -1, 133, "unknown material word"},
      {"*COORDINATE_SYSTEM", U, 30000, 30000, -1, 133, "a subtype command needs its word"},
      {"*COORDINATE_SYSTEM_VECTOR", C, 38, 4001, 0, 0, "coordinate family starts at 4001"},
      {"*COORDINATE_SYSTEM_POINT", C, 38, 4004, 3, 0, "last coordinate kind"},
      {"*GEOMETRY_PIPE", C, 54, 3003, 3, 0, "PIPE and CYLINDER share a subtype"},
      {"*COMPONENT_BOX_IRREGULAR", C, 92, 2006, 6, 0, "BOX is whole, the longer word is its own"},
      {"*COMPONENT_REBAR", C, 117, 117, -1, 0, "REBAR is no component kind"},
      {"*PROP_DAMAGE_CL_0_45_90", C, 78, 6010, 10, 0, "damage family"},
      {"*MERGE_FAILURE_FUNCTION", C, 83, 8003, 3, 0, "merge failure family"},
      {"*MERGE", C, 35, 35, -1, 0, "plain merge"},
      {"*PARTICLE_HE", C, 133, 7002, 2, 0, "particle family"},
      {"*PARTICLE_DETONATION", C, 134, 134, -1, 0, "not a particle kind"},
      {"*INITIAL_MATERIAL_DIRECTION", C, 96, 96, -1, 0, "the command without a word"},
      {"*INITIAL_MATERIAL_DIRECTION_WRAP", C, 111, 5001, 1, 0, "direction family"},
      {"*INITIAL_MATERIAL_DIRECTION_OTHER", U, 30000, 30000, -1, 133, "unknown direction word"},
      {"*EOS_JWL", C, 61, 61, 4, 0, "subtype without a family"},
      {"*EOS_OTHER", U, 30000, 30000, -1, 133, "unknown equation of state"},
      {"*FUNCTION", C, 76, 76, 0, 0, "function without a word"},
      {"*FUNCTION_STATIC", C, 76, 76, 1, 0, "static function"},
      {"*DETONATION_POINT", C, 85, 85, -1, 0, "no word: no subtype"},
      {"*DETONATION_POINT_NODE", C, 85, 85, 1, 0, "node detonation"},
      {"*DETONATION_POINT_OTHER", U, 30000, 30000, -1, 133, "unknown detonation word"},
      {"*PROP_THERMAL", C, 80, 80, 1, 0, "thermal property subtype"},
      {"*INCLUDE_BINARY", C, 108, 108, 0, 0, "binary include is a command"},
      {"*SPRINGBACK", C, 40, 40, -1, 0, "tried before the prefix SPRING"},
      {"*SPRING", C, 64, 64, -1, 0, "spring"},
      {"*CONNECTOR_SPRING", C, 64, 64, -1, 0, "not the whole CONNECTOR_SPR"},
      {"*TRANSFORM_END", C, 142, 142, -1, 0, "TRANSFORM is whole"},
      {"*OUTPUT_SECTION", C, 157, 157, -1, 0, "section output keeps 157"},
      {"*ORLU_TEMBA", C, 158, 158, -1, 0, "stored apart from the section output"},
      {"*PBLAST", O, 30000, 30000, -1, 241, "obsolete"},
      {"*PBLAST_AIR", O, 30000, 30000, -1, 242, "obsolete"},
      {"*PSOIL", O, 30000, 30000, -1, 243, "obsolete"},
      {"*PBLAST_DETONATION", C, 57, 57, -1, 0, "not the obsolete PBLAST"},
      {"*PARAMETER", KeywordKind::parameter, 0, 0, -1, 0, "parameter block"},
      {"*PARAMETER_RANGE_BOOL", C, 137, 137, -1, 0, "not the parameter block"},
      {"*KEYWORD", KeywordKind::keyword, 0, 0, -1, 0, "skipped"},
      {"*KEYWORD 64MB", KeywordKind::keyword, 0, 0, -1, 0, "prefix"},
      {"*INCLUDE", KeywordKind::include, 0, 0, -1, 0, "skipped"},
      {"*INCLUDEX", U, 30000, 30000, -1, 133, "INCLUDE must be followed by a blank"},
      {"*END", KeywordKind::end, 0, 0, -1, 0, "end of deck"},
      {"*ENDING", U, 30000, 30000, -1, 133, "END must be followed by a blank"},
      {"*REPEAT_CYCLE      1         3", KeywordKind::repeat_cycle, 0, 0, -1, 0, "fields follow"},
      {"NODE", U, 30000, 30000, -1, 133, "no star in column 1"},
  };
  for (const CardCase& c : cases) {
    const KeywordMatch match = match_keyword(c.card);
    // The trace names the card in a failure of any of the five checks below, which by themselves
    // would show just two numbers.
    SCOPED_TRACE(std::string(c.card) + ": " + c.reason);
    EXPECT_EQ(match.kind, c.kind);
    EXPECT_EQ(match.command_code, c.code);
    EXPECT_EQ(match.family_code, c.family);
    EXPECT_EQ(match.subtype, c.subtype);
    EXPECT_EQ(match.message_code, c.message);
  }
}

TEST(KeywordMatching, WholeMatchLooksOnlyUpToColumn80) {
  std::string card = "*NODE";
  // The five characters of *NODE are filled up to 80 columns, so the appended letter has index 80
  // and lies just outside the range examined.
  card.resize(80, ' ');
  card += "X";  // column 81 of a wide card
  EXPECT_EQ(match_keyword(card).command_code, 1);
}

// The names are expected without the leading star of the card.
struct NameCase {
  int32_t code;
  const char* name;
  const char* reason;
};

// Printed names are not simply the keywords read backwards: 1025 keeps a spelling that differs
// from its card, and 57 prints another name altogether. Codes that have no keyword, such as 15 or
// 99999, must give an empty name and not the name of a neighbour.
TEST(ReportedNames, CodesPrintTheirKeyword) {
  const NameCase cases[] = {
      {1, "NODE", "plain keyword"},
      {3, "ELEMENT_LHEX", "first keyword of the code"},
      {9, "MAT", "the material command itself"},
      {1003, "MAT_METAL", "material family code"},
      {1025, "MAT_OTHOTROPIC_2", "name as reports have always printed it"},
      {1049, "MAT_MCC", "no printed name: the keyword"},
      {4001, "COORDINATE_SYSTEM_FIXED", "coordinate subtype 0"},
      {5001, "INITIAL_MATERIAL_DIRECTION_WRAP", "word after the command's own underscore"},
      {7003, "PARTICLE_SOIL", "particle family"},
      {57, "MAP_RESULTS", "printed name differs from the keyword"},
      {74, "INCLUDE", "transform entries are reported as includes"},
      {157, "OUTPUT_SECTION", "no printed name: the keyword"},
      {158, "ORLU_TEMBA", "the keyword stored under the free slot"},
      {10000, "PARAMETER", "parameter lines"},
      {30000, "", "no keyword"},
      {40002, "ELEMENT_SOLID", "deck pass 1"},
      {15, "", "code without a keyword"},
      {99999, "", "unknown code"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(reported_name(c.code), c.name) << c.code << ": " << c.reason;
  }
}

// Positions are stored once per command, so a family code has to be folded back before a lookup:
// 1003 and 1999 both lead to 9. The ranges are tight at the lower end, as 4001 leads to 38 while
// 4000 comes back unchanged. Codes outside the families, 0 and 10000 among them, are returned as
// they are.
TEST(PositionCodes, FamiliesKeepPositionsUnderTheirCommand) {
  const int32_t cases[][2] = {{1003, 9},  {1999, 9},  {2006, 92}, {3010, 54}, {4001, 38},
                              {5002, 111}, {6013, 78}, {7004, 133}, {8003, 83}, {4000, 4000},
                              {23, 23},   {0, 0},     {10000, 10000}};
  for (const auto& c : cases) EXPECT_EQ(position_code(c[0]), c[1]) << c[0];
}

// ---- refused cards are reported ---------------------------------------

class RefusedKeywordTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The name is relative, so the record lands in the temporary folder that the base class has
    // just set up.
    output_file_names.error_file = "kestova.err";
    // The flags are shared by the whole test process, so values left by another test are cleared
    // here and again in TearDown.
    for (int32_t& flag : check_mode_flags) flag = 0;
    check_mode_flags[9] = 1;  // refused cards are fatal also in pre-processing mode
  }
  void TearDown() override {
    // The file is closed before the base class clears up the folder it lies in.
    close_error_file();
    for (int32_t& flag : check_mode_flags) flag = 0;
    TempFolderTest::TearDown();
  }
};

TEST_F(RefusedKeywordTest, UnknownAndObsoleteKeywordsEndTheRun) {
  // The records differ in their name field: an unknown keyword is named there, while an obsolete
  // one leaves it empty and is named in the message. The line number 12 is right-aligned in 8
  // columns.
  const struct {
    const char* card;
    const char* record;
  } cases[] = {  // no input files are listed here, so the file field is empty
      {"*NOSUCH", "#E#NOSUCH##      12#Unknown keyword; the nearest known keyword is *NODE#\n"},
      {"*PSOIL", "#E###      12#*PSOIL is obsolete, please use *PARTICLE_DOMAIN#\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    // The exit happens in a child process, so this process goes on to the next card. The empty
    // pattern accepts whatever the child prints to the error stream.
    EXPECT_EXIT(identify_keyword(c.card, 1, 12), testing::ExitedWithCode(1), "");
    // An exact match also shows that the second card's record replaces the first one's file and is
    // not appended to it.
    EXPECT_EQ(read_file("kestova.err"), c.record);
  }
}

TEST_F(RefusedKeywordTest, KnownKeywordIsNotReported) {
  EXPECT_EQ(identify_keyword("*CURVE", 1, 3).command_code, 23);
  // The file must not even exist: it is created by a report, not by reading a card.
  EXPECT_FALSE(std::filesystem::exists("kestova.err"));
}

}  // namespace
