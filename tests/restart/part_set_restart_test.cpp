// A part set given by the restart deck: the sets the dump brought back keep
// their lists, the new one is built after them and can name the parts of
// the state files from the restart on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../run/kestova_run.h"

namespace part_set_restart {

using namespace kestova_run;

// The element IDs of a state deck's *ELEMENT_SOLID cards.
std::vector<int> state_elements(const std::string& deck) {
  std::vector<int> ids;
  const size_t at = deck.find("*ELEMENT_SOLID\n");
  if (at == std::string::npos) return ids;
  std::istringstream lines(deck.substr(at + 15));
  for (std::string line; std::getline(lines, line) && !line.empty() && line[0] != '*';) ids.push_back(std::stoi(line));
  return ids;
}

TEST_F(KestovaRun, PartSetOfTheRestartDeckNamesThePartsOfTheStateFiles) {
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "part_sets_block.k", folder_ / "whole" / "part_sets_block.k");
  RunResult r = run_in("whole", {"i=part_sets_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Part set 11 of the deck: the block (elements 1 to 8) and the cube (9).
  EXPECT_EQ(state_elements(read(folder_ / "whole" / "kestova_state2.k")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  fs::create_directories(folder_ / "from_1");
  bring_result_states("whole", "from_1");
  write("from_1/restart.k", "*SET_PART\n\"Cube only\"\n12\n2\n*OUTPUT\n1.0e-4, 1.0e-5, 3.0e-4\n0, 0, 7, 12\n*END\n");
  r = run_in("from_1", {"d=../whole/kestova_database1.bin", "i=restart.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* state : {"kestova_state2.k", "kestova_state4.k"})
    EXPECT_EQ(state_elements(read(folder_ / "from_1" / state)), (std::vector<int>{9})) << state;
  // The sets of the dump keep their parts: the cube still flies (part set
  // 10 gave it its velocity) as in the run that was never interrupted.
  EXPECT_EQ(read(folder_ / "from_1" / "node.out"), read(folder_ / "whole" / "node.out"));
}

// Two sets of one ID, one from the dump and one from the restart deck.
TEST_F(KestovaRun, PartSetOfTheRestartDeckWithTheIdOfADumpedSetIsRefused) {
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "part_sets_block.k", folder_ / "whole" / "part_sets_block.k");
  RunResult r = run_in("whole", {"i=part_sets_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(folder_ / "from_1");
  bring_result_states("whole", "from_1");
  write("from_1/restart.k", "*SET_PART\n11\n2\n*END\n");
  r = run_in("from_1", {"d=../whole/kestova_database1.bin", "i=restart.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  // The entry of the restart deck, by its own file and line.
  EXPECT_NE(read(folder_ / "from_1" / "kestova.err").find("#E#SET_PART#restart.k#2,1#Multiply defined part set ID#"),
            std::string::npos)
      << r.output;
}

}  // namespace part_set_restart
