// *MERGE_DUPLICATED_NODES through the kestova executable: the bar of
// run/bar_wave.k cut in two (connectors/tied_bar.k) and merged back runs
// the wave exactly as the one-piece bar does; *REFINE_INTERFACE faces reach
// the state deck.
#include <fstream>
#include <sstream>

#include "run/kestova_run.h"

namespace duplicate_node_merge_run_test {

namespace fs = std::filesystem;
using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

TEST_F(SingleThreadRun, CutBarMergedBackRunsTheWaveAsTheOnePieceBar) {
  // The cut bar with its *MERGE tie replaced by a merge of part 2's nodes
  // onto part 1's: the four cut nodes 1201-1204 become 201-204.
  std::ifstream in(fs::path(KESTOVA_DECKS) / "connectors" / "tied_bar.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  const size_t tie = deck.find("*MERGE\n");
  deck.replace(tie, deck.find("*MAT_ELASTIC") - tie, "*MERGE_DUPLICATED_NODES\n    6,    2,    6,    1,  1.0e-4\n");
  write("merged.k", deck);
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "run" / "bar_wave.k", folder_ / "whole" / "bar_wave.k");
  auto r = run({"i=merged.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_in("whole", {"i=bar_wave.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  EXPECT_NE(read(folder_ / "kestova.info").find("[ NUMBER OF NODES ]\n\n  404\n"), std::string::npos);
  const auto merged = number_rows(read(folder_ / "element.out"));
  const auto whole = number_rows(read(folder_ / "whole" / "element.out"));
  ASSERT_GT(merged.size(), 100u);
  ASSERT_EQ(merged, whole);
  // The compressive front rho c v = 40.6 MPa has passed element 80 (beyond
  // the cut) by the end.
  double peak = 0.0;
  for (const auto& row : merged)
    if (row.size() > 3 && row[1] == 80.0) peak = std::min(peak, row[3]);
  EXPECT_LT(peak, -30e6);
  EXPECT_EQ(read(folder_ / "energy.out"), read(folder_ / "whole" / "energy.out"));
}

}  // namespace duplicate_node_merge_run_test

namespace refine_interface_run_test {

using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

// *REFINE_INTERFACE in a deck: the listed face of the hexahedron is flagged
// and the state deck lists it again; four nodes that bound no face of the
// model flag nothing and raise no error.
TEST_F(SingleThreadRun, RefineInterfaceFacesReachTheStateDeck) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "restart" / "state_one_hex.k");
  std::stringstream text;
  text << in.rdbuf();
  write("deck.k", text.str() + "*REFINE_INTERFACE\n 4, 3, 2, 1\n 1, 2, 7, 8\n");
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string deck = read(folder_ / "kestova_state1.k");
  EXPECT_NE(deck.find("*REFINE_INTERFACE\n         1         4         3         2\n*END\n"), std::string::npos)
      << deck;
}

}  // namespace refine_interface_run_test
