// *CONTACT_LEGACY at set-up (m=4) on two unit cubes: the stored forms of
// the penalty, friction function, death time and damping in the echo, the
// doubled slave entries of eroding option 2, the input errors with their
// card and field, the IDs given to entries without one, and the orientation
// warning of master faces of opposite node order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

using kestova_run::KestovaRun;
using kestova_run::RunResult;

namespace {

// Fixture that runs a short deck through the program and lets the tests check its text output.
// set_up writes deck.k around the given contact commands and runs it, interface builds one such
// command, and echo_values picks values out of kestova.info. A test must therefore call set_up, or
// run a deck itself, before it reads the echo, and the values read belong to the deck run last.
class LegacySetup : public KestovaRun {
 protected:
  RunResult set_up(const std::string& contact_commands) {
    // Tests with a table of cases call set_up once per case in the same folder, so the base deck
    // is copied on the first call only, while deck.k is rewritten each time.
    if (!std::filesystem::exists(folder_ / "two_cubes_base.inc")) copy_deck("two_cubes_base.inc", "contact");
    write("deck.k", "*INCLUDE\ntwo_cubes_base.inc\n" + contact_commands + "*END\n");
    return run({"i=deck.k", "m=4"});
  }
  // Values of the echo lines with this label, in order.
  std::vector<std::string> echo_values(const std::string& label) {
    std::vector<std::string> values;
    std::istringstream lines(read(folder_ / "kestova.info"));
    std::string line;
    while (std::getline(lines, line)) {
      // rfind with position 0 is a prefix test, so a label also matches longer labels that begin
      // with it. The length check keeps substr(28) within the line.
      if (line.rfind("  " + label, 0) != 0 || line.size() < 30) continue;
      // A sign may stand in the last column of the label field.
      std::string value = line.substr(28);
      // If the field holds nothing but blanks, find_first_not_of returns npos and erase clears the
      // string, so an empty value is still listed.
      value.erase(0, value.find_first_not_of(' '));
      values.push_back(value);
    }
    return values;
  }
  // The id argument brings its own line break: "1\n" adds an ID line, whereas an empty string adds
  // no line at all and gives an entry without an ID.
  static std::string interface(const std::string& id, const std::string& card1, const std::string& card2 = "0",
                               const std::string& card3 = "0") {
    return "*CONTACT_LEGACY\n" + id + card1 + "\n" + card2 + "\n" + card3 + "\n";
  }
};

TEST_F(LegacySetup, StoredFormsOfThePenaltyDeathTimeAndDamping) {
  // The four interfaces differ only in field 6 of card 1, the penalty: 0.0 and 0.1 are both echoed
  // as 0.1, 0.2 and -0.2 both as -0.2. The death time and damping are not given, so their defaults
  // are expected.
  const RunResult r = set_up(interface("1\n", "6, 2, 6, 1, 0.0, 0.0") + interface("2\n", "6, 2, 6, 1, 0.0, 0.1") +
                             interface("3\n", "6, 2, 6, 1, 0.0, 0.2") + interface("4\n", "6, 2, 6, 1, 0.0, -0.2"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The extra parentheses are needed because the preprocessor would otherwise split the braced
  // list at its commas into further macro arguments.
  EXPECT_EQ(echo_values("Penalty coefficient"), (std::vector<std::string>{"0.1", "0.1", "-0.2", "-0.2"}));
  EXPECT_EQ(echo_values("Death time"), std::vector<std::string>(4, "1.0000E+10"));
  EXPECT_EQ(echo_values("Damping"), std::vector<std::string>(4, "0.05"));
  EXPECT_EQ(echo_values("Number of slave nodes"), std::vector<std::string>(4, "8"));
  EXPECT_EQ(echo_values("Number of master faces"), std::vector<std::string>(4, "6"));
  EXPECT_EQ(echo_values("Number of slave edges"), std::vector<std::string>(4, "0"));
  const std::string contact_out = read(folder_ / "contact.out");
  // An interface without a title is listed under its two sides, slave part first, followed by its
  // ID.
  EXPECT_NE(contact_out.find("#%part 2 / part 1                                  4"), std::string::npos) << contact_out;
}

TEST_F(LegacySetup, FrictionFunctionAndEroding) {
  const RunResult r = set_up("*FUNCTION\n7\n0.3\n" + interface("1\n", "6, 2, 6, 1, crv(7), 0.0", "2, 0.0"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(echo_values("Friction function ID"), std::vector<std::string>{"7"});
  // The two trailing blanks matter: "Friction" alone would also match the "Friction function ID"
  // line. No plain coefficient may be echoed when a function is given.
  EXPECT_TRUE(echo_values("Friction  ").empty());
  EXPECT_EQ(echo_values("Eroding contact"), std::vector<std::string>{"yes"});
  // Option 2 lists each of the upper cube's 8 nodes twice.
  EXPECT_EQ(echo_values("Number of slave nodes"), std::vector<std::string>{"16"});
}

TEST_F(LegacySetup, InputErrorsNameTheirCardAndField) {
  const struct Case {
    std::string commands;
    std::string message;
  } cases[] = {
      {interface("1\n", "6, 9, 6, 1"), "at line 5,2 in file deck.k\n Invalid part ID"},
      {interface("1\n", "7, 9, 6, 1"), "Invalid part set ID"},
      {interface("1\n", "6, 2, 6, 1", "0", "9"), "Invalid curve/function ID"},
      {interface("1\n", "6, 2, 6, 1, crv(9)"), "Invalid curve/function ID"},
      {interface("1\n", "3, 2, 6, 1"), "Invalid entity type"},
      {interface("1\n", "6, 2, 6, 1, -0.1"), "at line 5,5 in file deck.k\n A negative coefficient of friction"},
      {interface("", "6, 2, 6, 1") + interface("2\n", "6, 1, 6, 2"),
       "ID's must either be defined for all commands or for none of the commands"},
      {"*PART\n\"Empty\"\n3, 1\n" + interface("1\n", "6, 3, 6, 1"), "There are no slave nodes"},
      {"*PART\n\"Empty\"\n3, 1\n" + interface("1\n", "6, 2, 6, 3"), "There are no master faces"},
      // A part set without parts gives a side without parts: no nodes either.
      {"*SET_PART\n5\n" + interface("1\n", "7, 5, 6, 1"), "at line 7,2 in file deck.k\n There are no slave nodes"},
      {"*SET_PART\n5\n" + interface("1\n", "6, 2, 7, 5"), "at line 7,4 in file deck.k\n There are no master faces"},
      // A part set the side cannot name: its own error and the empty side.
      {interface("1\n", "7, 9, 6, 1"), "There are no slave nodes"},
      {interface("1\n", "6, 2, 6, 1") + "*CONTACT_PARTICLE\n9\n", "Invalid geometry type"},
  };
  for (const Case& c : cases) {
    const RunResult r = set_up(c.commands);
    EXPECT_NE(r.exit_code, 0) << c.commands << r.output;
    // The message may appear in the error file or on the screen, so both are searched as one text.
    const std::string errors = read(folder_ / "kestova.err") + r.output;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.commands << errors;
  }
}

TEST_F(LegacySetup, EdgeAngleThresholdCollectsTheSharpEdgesOfBothSides) {
  // A cube's 12 edges are all sharp (90 degrees); a threshold above that,
  // or none, collects no edge.
  const struct Case {
    std::string threshold;
    std::string edges;
  } cases[] = {{"10.0", "12"}, {"95.0", "0"}, {"0.0", "0"}};
  for (const Case& c : cases) {
    // The threshold is field 7 of card 2, so the six fields before it have to be filled in.
    const RunResult r = set_up(interface("1\n", "6, 2, 6, 1", "0, 0.0, 0, 0, 0.0, 0.0, " + c.threshold + ", 0"));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(echo_values("Number of slave edges"), std::vector<std::string>{c.edges}) << c.threshold;
    EXPECT_EQ(echo_values("Number of master edges"), std::vector<std::string>{c.edges}) << c.threshold;
  }
}

TEST_F(LegacySetup, GoldenEchoAndContactOutList) {
  // Here the title line precedes the ID. Card 1 ends with penalty, birth time and death time; card
  // 2 gives eroding option 1, damping 0.01, the two penetration values and the edge threshold 30.
  // Option 1 leaves the slave nodes at 8, where option 2 would list 16, and 90 degree edges exceed
  // 30, so each side has 12.
  const RunResult r = set_up("*FUNCTION\n7\n0.3\n*CONTACT_LEGACY\n\"Upper on lower\"\n5\n"
                             "6, 2, 6, 1, crv(7), 0.2, 0.001, 0.5\n1, 0.01, 0, 0, 0.002, 0.003, 30.0, 0\n0, 0, 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Compared as one block, this also fixes the order of the lines, their column alignment and the
  // absence of any line in between.
  const std::string golden =
      "[ CONTACT DEFINITIONS ]\n"
      "\n"
      "  CONTACT ID                  5\n"
      "  TITLE                       Upper on lower\n"
      "  Penalty coefficient        -0.2\n"
      "  Friction function ID        7\n"
      "  Damping                     0.01\n"
      "  Eroding contact             yes\n"
      "  Initial penetration offset  0.002\n"
      "  Max initial penetration     0.003\n"
      "  Birth time                  0.001\n"
      "  Death time                  0.5\n"
      "  Number of slave nodes       8\n"
      "  Number of slave faces       6\n"
      "  Number of slave edges       12\n"
      "  Number of master nodes      8\n"
      "  Number of master faces      6\n"
      "  Number of master edges      12\n"
      "\n";
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find(golden), std::string::npos) << info;
  const std::string list =
      "#------------------------------------------|--------|\n"
      "#                  title                   |   id   |\n"
      "#------------------------------------------|--------|\n"
      "#%Upper on lower (5)                               5\n"
      "#\n";
  const std::string contact_out = read(folder_ / "contact.out");
  // The list has to open contact.out. If the file is shorter, substr returns what there is and the
  // comparison fails without an exception.
  EXPECT_EQ(contact_out.substr(0, list.size()), list) << contact_out;
}

TEST_F(LegacySetup, ErodingOptionTakesInteriorFacesAndEveryNodeOfTheSlaveParts) {
  // A block of 2 x 2 x 2 hexahedra (part 3): 27 nodes, one of them inside;
  // 24 exterior and 12 interior faces.
  std::string block = "*NODE\n";
  // Node IDs run from 101 to 127, with steps of 1 along x, 3 along y and 9 along z. The inside
  // node is i = j = k = 1, which is 114.
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 2; ++i)
        block += std::to_string(101 + i + 3 * j + 9 * k) + ", " + std::to_string(i) + ", " + std::to_string(j) +
                 ", " + std::to_string(k + 5) + "\n";
  block += "*ELEMENT_SOLID\n";
  int id = 10;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        // n is the element's lowest corner. The corners go round the bottom face and then round
        // the top one, 9 higher: the first element is 101, 102, 105, 104, 110, 111, 114, 113. The
        // order must stay cyclic for a valid hexahedron.
        const int n = 101 + i + 3 * j + 9 * k;
        block += std::to_string(++id) + ", 3, " + std::to_string(n) + ", " + std::to_string(n + 1) + ", " +
                 std::to_string(n + 4) + ", " + std::to_string(n + 3) + ", " + std::to_string(n + 9) + ", " +
                 std::to_string(n + 10) + ", " + std::to_string(n + 13) + ", " + std::to_string(n + 12) + "\n";
      }
  block += "*PART\n\"Block\"\n3, 1\n";
  // Option 0 takes the surface only: 6 sides of 4 faces are 24, and 27 nodes less the inside one
  // are 26. Option 1 adds the inside node and the 12 interior faces, each counted once although
  // two elements share it: 24 + 12 = 36.
  const struct Case {
    std::string option, nodes, faces;
  } cases[] = {{"0", "26", "24"}, {"1", "27", "36"}};
  for (const Case& c : cases) {
    const RunResult r = set_up(block + interface("1\n", "6, 3, 6, 1", c.option));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(echo_values("Number of slave nodes"), std::vector<std::string>{c.nodes}) << c.option;
    EXPECT_EQ(echo_values("Number of slave faces"), std::vector<std::string>{c.faces}) << c.option;
  }
}

TEST_F(LegacySetup, EntriesWithoutIdsAreNumberedAndAskedForIds) {
  // This test bypasses set_up because the run must go on to its end, without m=4, for the
  // attention summary to be printed. It therefore copies the base deck itself.
  copy_deck("two_cubes_base.inc", "contact");
  write("deck.k", "*INCLUDE\ntwo_cubes_base.inc\n" + interface("", "6, 2, 6, 1") + interface("", "6, 1, 6, 2") +
                      "*OUTPUT\n0, 0, 1.0\n*END\n");
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Both entries lack an ID, which is accepted, and they are numbered from 1. Giving an ID to only
  // one of them is an input error, as the error cases above check.
  EXPECT_EQ(echo_values("CONTACT ID"), (std::vector<std::string>{"1", "2"}));
  // The end-of-run attention summary on the screen.
  EXPECT_NE(r.output.find("Attention:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Please define ID's to the contact commands"), std::string::npos) << r.output;
}

}  // namespace
