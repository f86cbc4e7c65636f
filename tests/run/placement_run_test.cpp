// Placing a mesh by *INCLUDE transformations through the kestova executable:
// a block included twice under two transformations runs exactly as the same
// two blocks written out by hand at their places.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

class PlacementRun : public KestovaRun {
 protected:
  // Runs a deck of tests/decks/model/ in a folder of its own and returns the
  // data rows of one of its history files.
  std::vector<std::vector<double>> rows_of(const std::string& deck, const std::string& history) {
    const std::string out = deck.substr(0, deck.find('.'));
    const RunResult r = run({"i=" + deck, "o=" + out});
    EXPECT_EQ(r.exit_code, 0) << deck << "\n" << r.output;
    return number_rows(read(folder_ / out / history));
  }
};

TEST_F(PlacementRun, AnIncludePlacedTwiceRunsAsTheMeshWrittenTwice) {
  for (const char* deck : {"placed_block.inc", "placed_twice.k", "written_twice.k"})
    copy_deck(deck, "model");
  for (const char* history : {"node.out", "energy.out"}) {
    SCOPED_TRACE(history);
    const auto placed = rows_of("placed_twice.k", history);
    const auto by_hand = rows_of("written_twice.k", history);
    ASSERT_GT(placed.size(), 10u) << "the histories have rows over the run";
    EXPECT_EQ(placed, by_hand)
        << "the nodes of each include sit where its transformation puts them";
  }
  // The second copy is the first turned by 90 degrees about z: node 112 at
  // (-y, x) of node 12, moving at (-vy, vx) (time, ID, x, y, z, dx, dy, dz,
  // vx, vy, vz).
  const auto rows = rows_of("placed_twice.k", "node.out");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0][2], 1.5);
  EXPECT_DOUBLE_EQ(rows[1][2], -0.25);
  EXPECT_DOUBLE_EQ(rows[1][3], 1.5);
  EXPECT_DOUBLE_EQ(rows[1][8], -rows[0][9]);
  EXPECT_DOUBLE_EQ(rows[1][9], rows[0][8]);
}

}  // namespace
