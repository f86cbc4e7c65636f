// The state deck through the program: what a state output writes, and a
// later run that starts from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../run/kestova_run.h"

namespace {

using namespace kestova_run;

class StateDeckRun : public KestovaRun {
 protected:
  static std::string deck_text(const std::string& name) { return read(fs::path(KESTOVA_DECKS) / "restart" / name); }
  // The deck with its *OUTPUT block replaced.
  static std::string with_output(std::string deck, const std::string& output_cards) {
    const size_t at = deck.find("*OUTPUT\n");
    const size_t end = deck.find('*', at + 1);
    return deck.replace(at, end - at, "*OUTPUT\n" + output_cards);
  }
  // The rows of a history file, without comment lines.
  static std::vector<std::string> rows(const fs::path& path) {
    std::vector<std::string> out;
    std::istringstream lines(read(path));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
  }
  static std::vector<double> numbers(const std::string& row) {
    std::istringstream fields(row);
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    return v;
  }
};

TEST_F(StateDeckRun, GoldenDeckOfOneHexahedron) {
  copy_deck("state_one_hex.k", "restart");
  const RunResult r = run({"i=state_one_hex.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string expected = "*INCLUDE_BINARY\nkestova_state1.bin\n*NODE\n";
  const char* xyz[8] = {"0.000000000E+00, 0.000000000E+00, 0.000000000E+00",
                        "0.100000000E-02, 0.000000000E+00, 0.000000000E+00",
                        "0.100000000E-02, 0.100000000E-02, 0.000000000E+00",
                        "0.000000000E+00, 0.100000000E-02, 0.000000000E+00",
                        "0.000000000E+00, 0.000000000E+00, 0.100000000E-02",
                        "0.100000000E-02, 0.000000000E+00, 0.100000000E-02",
                        "0.100000000E-02, 0.100000000E-02, 0.100000000E-02",
                        "0.000000000E+00, 0.100000000E-02, 0.100000000E-02"};
  for (int k = 0; k < 8; ++k) expected += "         " + std::to_string(k + 1) + ", " + xyz[k] + "\n";
  expected += "*ELEMENT_SOLID\n         1,         1";
  for (int k = 1; k <= 8; ++k) expected += ",         " + std::to_string(k);
  expected += "\n*END\n";
  EXPECT_EQ(read(folder_ / "kestova_state1.k"), expected);
  EXPECT_TRUE(fs::exists(folder_ / "kestova_state_bolt1.k"));
  EXPECT_EQ(fs::file_size(folder_ / "kestova_state_bolt1.k"), 0u) << "no pre-stressed bolts";
  EXPECT_FALSE(fs::exists(folder_ / "kestova_state_rebar1.k"));
  EXPECT_EQ(r.output.find("state deck is not available"), std::string::npos);
}

// Fields 3 to 6 of *OUTPUT_STATE leave out the velocity file and the
// element-state file with its *INCLUDE_BINARY line; without a part list no
// state file is written at all.
TEST_F(StateDeckRun, PartSelectionAndOptions) {
  struct Case {
    const char* name;
    std::string extra;  // after the deck's *OUTPUT block
    bool deck, velocities, states;
  };
  const std::string base = deck_text("state_one_hex.k");
  const Case cases[] = {
      {"all parts", "", true, true, true},
      {"no list", "#", false, false, false},
      {"part 1 by *OUTPUT_STATE", "*OUTPUT_STATE\n6, 1\n", true, true, true},
      {"without velocities", "*OUTPUT_STATE\n100, 0, 1\n", true, false, true},
      {"without element states", "*OUTPUT_STATE\n100, 0, 0, 1\n", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
    std::string deck = base;
    if (c.extra == "#")
      deck = with_output(deck, "1.0e-7, 1.0e-7, 0\n");
    else
      deck += c.extra;
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(fs::exists(folder_ / "kestova_state1.k"), c.deck);
    EXPECT_EQ(fs::exists(folder_ / "kestova_state_velo1.bin"), c.velocities);
    EXPECT_EQ(fs::exists(folder_ / "kestova_state1.bin"), c.states);
    if (c.deck) {
      EXPECT_EQ(read(folder_ / "kestova_state1.k").find("*INCLUDE_BINARY") != std::string::npos, c.states);
    }
  }
}

TEST_F(StateDeckRun, UnknownSelectionsStop) {
  struct Case {
    const char* output_state;
    const char* message;
  };
  const Case cases[] = {
      {"6, 99", "Invalid part ID"},
      {"7, 99", "Invalid part set ID"},
      {"5, 1", "Invalid entity type"},
  };
  const std::string base = deck_text("state_one_hex.k");
  for (const Case& c : cases) {
    write("deck.k", base + "*OUTPUT_STATE\n" + c.output_state + "\n");
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1) << c.output_state;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Reported at the *OUTPUT_STATE card that named the selection.
    const std::string line = "at line " + std::to_string(std::count(base.begin(), base.end(), '\n') + 2) + ",";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  }
  write("deck.k", with_output(base, "1.0e-7, 1.0e-7, 0\n0, 0, 6, 42\n"));
  const RunResult r = run({"i=deck.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Invalid part ID"), std::string::npos) << r.output;
}

// A bar hits a wall; its state deck at 10 us (part 1) is read by a new run
// with the velocity file: the new run starts where the first one was at
// that time, and its own state deck does not overwrite the one it read.
TEST_F(StateDeckRun, ANewRunStartsFromTheStateDeck) {
  copy_deck("state_bar.k", "restart");
  RunResult r = run({"i=state_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string state_deck = read(folder_ / "kestova_state1.k");
  ASSERT_NE(state_deck.find("*ELEMENT_SOLID"), std::string::npos) << state_deck;
  const std::string element_states = read(folder_ / "kestova_state1.bin");
  const std::string velocities = read(folder_ / "kestova_state_velo1.bin");
  // The node row of the step of the state output: the first at 10 us or
  // later.
  std::vector<double> at_state;
  for (const std::string& row : rows(folder_ / "node.out")) {
    at_state = numbers(row);
    if (at_state[0] >= 1.0e-5) break;
  }

  // The new deck: the state deck, the velocities, and the commands that the
  // state deck does not carry (the initial velocity left out).
  const std::string text = deck_text("state_bar.k");
  const size_t part = text.find("*PART"), velocity = text.find("*INITIAL_VELOCITY"), time = text.find("*TIME");
  write("again.k", "*INCLUDE\nkestova_state1.k\n*INCLUDE_BINARY\nkestova_state_velo1.bin\n" +
                       text.substr(part, velocity - part) + text.substr(time));
  r = run({"i=again.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // Node 9's row: coordinates as the deck's nine digits give them (the row
  // shows five), no displacement yet, velocities exactly.
  const auto first_node = numbers(rows(folder_ / "node.out").front());
  ASSERT_EQ(first_node.size(), at_state.size());
  ASSERT_GE(first_node.size(), 11u);
  EXPECT_EQ(first_node[0], 0.0);
  for (size_t k : {1, 2, 3, 4, 8, 9, 10}) EXPECT_EQ(first_node[k], at_state[k]) << "column " << k;
  for (size_t k : {5, 6, 7}) EXPECT_EQ(first_node[k], 0.0) << "column " << k;

  // The deck and the binaries read are kept: the new ones carry an
  // underscore, and the new deck includes its own element states.
  EXPECT_EQ(read(folder_ / "kestova_state1.k"), state_deck);
  EXPECT_EQ(read(folder_ / "kestova_state1.bin"), element_states);
  EXPECT_EQ(read(folder_ / "kestova_state_velo1.bin"), velocities);
  ASSERT_TRUE(fs::exists(folder_ / "_kestova_state1.k"));
  EXPECT_TRUE(fs::exists(folder_ / "_kestova_state1.bin"));
  EXPECT_TRUE(fs::exists(folder_ / "_kestova_state_velo1.bin"));
  EXPECT_NE(read(folder_ / "_kestova_state1.k").find("*INCLUDE_BINARY\n_kestova_state1.bin\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "_kestova_state2.k")) << "the underscore stays for the rest of the run";
}

// The bar of state_bar.k as a Johnson-Cook and a forming-plasticity part:
// a run started from the state deck at 10 us starts from the state's
// stresses and plastic strain. Its first row (after one step from the
// state) has the deviatoric stresses and plastic strain of the state's
// step, the last row of the first run before 10 us; the pressure follows
// the first step's strain. (Both set-ups wrote the thermal pre-stress over
// the three normal stresses, and the forming set-up reset the plastic strain
// and texture, so such a run started without them.)
TEST_F(StateDeckRun, ContinuedPlasticPartsStartFromTheirStresses) {
  struct Case {
    const char* name;
    const char* material;  // replaces the deck's *MAT_METAL entry
  };
  const Case cases[] = {
      {"Johnson-Cook", "*MAT_JC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n"
                       "    3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1809.0, 1.0\n"},
      {"forming", "*MAT_FORMING\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0\n"
                  "    9, 0.5, 1, 2, 0, 0, 0, 0\n    0.01, 0, 0, 1e7\n"},
  };
  const std::string base = deck_text("state_bar.k");
  const size_t metal = base.find("*MAT_METAL"), curve = base.find("*CURVE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck = base.substr(0, metal) + c.material + base.substr(curve);
    fs::remove_all(folder_ / "first");
    fs::remove_all(folder_ / "next");
    write("first/bar.k", deck);
    RunResult r = run_in("first", {"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const size_t part = deck.find("*PART"), velocity = deck.find("*INITIAL_VELOCITY"), time = deck.find("*TIME");
    write("next/next.k", "*INCLUDE\nkestova_state1.k\n*INCLUDE_BINARY\nkestova_state_velo1.bin\n" +
                             deck.substr(part, velocity - part) + deck.substr(time));
    for (const char* file : {"kestova_state1.k", "kestova_state1.bin", "kestova_state_velo1.bin"})
      fs::copy_file(folder_ / "first" / file, folder_ / "next" / file);
    r = run_in("next", {"i=next.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;

    // Element 2's eight point rows: the first run's at the state, the next
    // run's first.
    std::vector<std::vector<double>> state, start;
    for (const std::string& row : rows(folder_ / "first" / "element.out")) {
      const std::vector<double> v = numbers(row);
      if (v[0] >= 1.0e-5) break;
      if (state.size() == 8) state.clear();
      state.push_back(v);
    }
    for (const std::string& row : rows(folder_ / "next" / "element.out"))
      if (start.size() < 8) start.push_back(numbers(row));
    ASSERT_EQ(state.size(), 8u);
    ASSERT_EQ(start.size(), 8u);
    EXPECT_EQ(start[0][0], 0.0);
    for (size_t p = 0; p < 8; ++p) {
      SCOPED_TRACE("point " + std::to_string(p + 1));
      auto deviator = [](const std::vector<double>& v, int k) { return v[3 + k] - (v[3] + v[4] + v[5]) / 3.0; };
      double scale = 0.0;
      for (int k = 0; k < 3; ++k) scale = std::max(scale, std::fabs(deviator(state[p], k)));
      for (int k = 3; k < 6; ++k) scale = std::max(scale, std::fabs(state[p][3 + k]));
      ASSERT_GT(scale, 1.0e7);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(deviator(start[p], k), deviator(state[p], k), 0.02 * scale) << "deviatoric normal " << k;
      for (int k = 3; k < 6; ++k) EXPECT_NEAR(start[p][3 + k], state[p][3 + k], 0.02 * scale) << "shear " << k;
      EXPECT_GT(state[p][16], 0.0) << "the bar has yielded";
      EXPECT_NEAR(start[p][16], state[p][16], 0.02 * state[p][16]) << "plastic strain";
    }
  }
}

// A run restarted from its dump at 10 us names the same parts for its state
// files and writes, at the end, the state deck and binaries of the run that
// was never interrupted.
TEST_F(StateDeckRun, ARestartedRunWritesTheStateFilesOfTheUninterruptedRun) {
  fs::create_directories(folder_ / "whole");
  fs::create_directories(folder_ / "again");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "state_bar.k", folder_ / "whole" / "state_bar.k");
  RunResult r = run_in("whole", {"i=state_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  bring_result_states("whole", "again");
  r = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"kestova_state2.k", "kestova_state2.bin", "kestova_state_velo2.bin", "element.out"}) {
    const std::string whole = read(folder_ / "whole" / file);
    EXPECT_FALSE(whole.empty()) << file;
    EXPECT_EQ(read(folder_ / "again" / file), whole) << file;
  }
}

// Two cubes in contact at the end of the run: the state deck holds the
// contact points as *INITIAL_CONTACT cards, and a run started from it (one
// step) reads them and is in contact at the same points.
TEST_F(StateDeckRun, ContactPointsCarryOver) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "contact" / "two_blocks_meet.k");
  deck.replace(deck.find("1.0e-2\n"), 7, "5.3e-3\n");
  deck = with_output(deck, "0, 0, 0\n0, 0, 100\n");
  write("meet.k", deck);
  RunResult r = run({"i=meet.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto contact_cards = [](const std::string& text) {
    std::vector<std::string> cards;
    std::istringstream lines(text.substr(std::min(text.size(), text.find("*INITIAL_CONTACT\n"))));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line[0] != '*') cards.push_back(line.substr(0, 52));  // point and faces
    return cards;
  };
  const std::vector<std::string> first = contact_cards(read(folder_ / "kestova_state1.k"));
  ASSERT_GE(first.size(), 4u) << read(folder_ / "kestova_state1.k");

  const size_t part = deck.find("*PART"), velocity = deck.find("$ part 2 moves"), contact = deck.find("*CONTACT\n");
  write("again.k", "*UNIT_SYSTEM\nSI\n*INCLUDE\nkestova_state1.k\n*INCLUDE_BINARY\nkestova_state_velo1.bin\n" +
                       deck.substr(part, velocity - part) + deck.substr(contact, deck.find("*TIME\n") - contact) +
                       "*TIME\n1.0e-7\n*OUTPUT\n0, 0, 0\n0, 0, 100\n*END\n");
  r = run({"i=again.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(contact_cards(read(folder_ / "_kestova_state1.k")), first);
}

// A state file name that is an input file of the run gets an underscore,
// and the deck's *INCLUDE_BINARY line names the file written.
TEST_F(StateDeckRun, IncludeLineNamesTheElementStateFileWritten) {
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "state_one_hex.k", folder_ / "kestova_state1.bin");
  const RunResult r = run({"i=kestova_state1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(fs::exists(folder_ / "_kestova_state1.bin"));
  EXPECT_EQ(read(folder_ / "kestova_state1.k").rfind("*INCLUDE_BINARY\n_kestova_state1.bin\n", 0), 0u);
}

// With an output folder the underscore goes before the file name.
TEST_F(StateDeckRun, UnderscoreInAnOutputFolder) {
  fs::create_directories(folder_ / "out");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "state_one_hex.k", folder_ / "out" / "kestova_state1.k");
  const RunResult r = run({"i=out/kestova_state1.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(fs::exists(folder_ / "out" / "_kestova_state1.k"));
  EXPECT_TRUE(fs::exists(folder_ / "out" / "kestova_state_velo1.bin"));
}

}  // namespace
