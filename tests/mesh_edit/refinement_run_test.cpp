// *REFINE through the kestova executable: a refined tetrahedral block keeps
// the block's volume, mass, momentum and energy under rigid motion, also
// when tied to an unrefined neighbour; a bar refined over half its length
// passes a wave on through the tie; a refined hexahedral cube tied to a
// whole one keeps the rigid motion.
#include <cmath>
#include <fstream>
#include <sstream>

#include "run/kestova_run.h"

namespace refinement_run_test {

namespace fs = std::filesystem;
using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

class RefinedBlockRun : public SingleThreadRun {
 protected:
  // The refined block deck with each (from, to) change made once, run in
  // folder out.
  kestova_run::RunResult run_changed(const std::string& out,
                                     const std::vector<std::pair<std::string, std::string>>& changes) {
    std::ifstream in(fs::path(KESTOVA_DECKS) / "mesh_edit" / "refined_tets.k");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    for (const auto& [from, to] : changes) deck.replace(deck.find(from), from.size(), to);
    fs::create_directories(folder_ / out);
    write(fs::path(out) / "deck.k", deck);
    return run_in(out, {"i=deck.k"});
  }
  // The TOTAL rows of part.out.
  std::vector<std::vector<double>> totals(const std::string& out) {
    std::vector<std::vector<double>> rows;
    for (const auto& row : number_rows(read(folder_ / out / "part.out")))
      if (row.size() > 17 && row[1] == 0.0) rows.push_back(row);
    return rows;
  }
};

const std::string refine_card = "*REFINE\n    6,    1,    2,    0,    0,  0.0,  0.0,    0\n";

TEST_F(RefinedBlockRun, RefinedBlockKeepsVolumeMassMomentumAndEnergy) {
  auto r = run_changed("refined", {});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_changed("plain", {{refine_card, ""}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // 12 nodes and 79 new ones: one per edge (33), face (34) and tetrahedron
  // (12) of the tetrahedral mesh, each shared copy merged.
  EXPECT_NE(read(folder_ / "refined" / "kestova.info").find("[ NUMBER OF NODES ]\n\n  91\n"), std::string::npos);
  const auto refined = totals("refined"), plain = totals("plain");
  ASSERT_GT(refined.size(), 5u);
  ASSERT_GT(plain.size(), 5u);
  for (const auto& row : refined) {
    EXPECT_NEAR(row[2], 2.0e-9, 1e-15) << "volume, t = " << row[0];
    EXPECT_NEAR(row[3], 7850.0 * 2.0e-9, 1e-11) << "mass";
    for (int d = 15; d <= 17; ++d) EXPECT_NEAR(row[d], plain[0][d], 1e-6 * plain[0][15]) << "momentum";
  }
  const auto energy = number_rows(read(folder_ / "refined" / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-6 * energy[0].back()) << row[0];
}

// The second cube as part 2, left unrefined: the refinement ties the
// refined cube to it by the automatic *MERGE, and the pair keeps its
// rigid motion. The tied faces reach the state deck as *REFINE_INTERFACE.
TEST_F(RefinedBlockRun, RefinedCubeTiedToAnUnrefinedOneKeepsTheRigidMotion) {
  const auto r = run_changed("tied", {{"     7, 1,", "     7, 2,"},
                                      {"     8, 1,", "     8, 2,"},
                                      {"     9, 1,", "     9, 2,"},
                                      {"    10, 1,", "    10, 2,"},
                                      {"    11, 1,", "    11, 2,"},
                                      {"    12, 1,", "    12, 2,"},
                                      {"*MAT_ELASTIC", "*PART\n\"Second\"\n    2,    1\n*MAT_ELASTIC"},
                                      {"   1.0e-5, 1.0e-6, 1.0\n", "   1.0e-5, 1.0e-6, 0\n0, 0, 100\n"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The shared face x = 1 mm (two triangles) holds 7 new nodes of the
  // refined side: the midpoints of its 5 edges and the 2 triangle centres.
  const std::string section =
      "[ MERGE DEFINITIONS ]\n\n"
      "  COMMAND ID                  1\n"
      "  TITLE                       refined region merged to base mesh\n"
      "  Number of merged nodes      7\n\n";
  EXPECT_NE(read(folder_ / "tied" / "kestova.info").find(section), std::string::npos);
  const auto rows = totals("tied");
  ASSERT_GT(rows.size(), 5u);
  for (const auto& row : rows) {
    EXPECT_NEAR(row[3], 7850.0 * 2.0e-9, 1e-11) << "mass";
    for (int d = 15; d <= 17; ++d) EXPECT_NEAR(row[d], rows[0][d], 1e-6 * rows[0][15]) << "momentum, t = " << row[0];
  }
  const auto energy = number_rows(read(folder_ / "tied" / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-6 * energy[0].back()) << row[0];
  EXPECT_NE(read(folder_ / "tied" / "kestova_state1.k")
                .find("*REFINE_INTERFACE\n         2        11         5         0\n"
                      "         2         8        11         0\n"),
            std::string::npos);
}

// A bar refined over its first half passes the wave into the unrefined
// half through the tie: once the front has crossed, part 2's momentum
// grows at the rate rho c v A = 7850 * 5172.2 * 1 * 1e-6 = 40.6 N, and the
// energy balance stays within 1 % of the work done at the driven end.
TEST_F(RefinedBlockRun, RefinedHalfOfABarPassesTheWaveOn) {
  copy_deck("refined_tet_bar.k", "mesh_edit");
  const auto r = run({"i=refined_tet_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::vector<double>> part2;
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row.size() > 17 && row[1] == 2.0) part2.push_back(row);
  ASSERT_GT(part2.size(), 20u);
  // The rate over the last microsecond (the front crossed at about 3.9 us).
  const auto& last = part2.back();
  size_t at = part2.size() - 1;
  while (at > 0 && part2[at][0] > last[0] - 1.0e-6) --at;
  const double rate = (last[15] - part2[at][15]) / (last[0] - part2[at][0]);
  EXPECT_NEAR(rate, 7850.0 * 5172.2 * 1e-6, 0.05 * 40.6);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  for (const auto& row : energy) EXPECT_LT(std::fabs(row.back()), 0.01 * std::fabs(energy.back()[11])) << row[0];
  EXPECT_GT(energy.back()[11], 1e-4) << "the driven end did work";
}

}  // namespace refinement_run_test

namespace refinement_run_test {

// A refined cube of hexahedra tied to an unrefined one keeps the pair's
// rigid motion: the whole model's momentum, mass and energy balance stay.
TEST_F(RefinedBlockRun, RefinedHexahedronBesideAWholeOneKeepsTheRigidMotion) {
  copy_deck("refined_hexes.k", "mesh_edit");
  const auto r = run({"i=refined_hexes.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  // 12 nodes and the 19 of the refined cube.
  EXPECT_NE(info.find("[ NUMBER OF NODES ]\n\n  31\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  TITLE                       refined region merged to base mesh\n"
                      "  Number of merged nodes      5\n"),
            std::string::npos)
      << info;
  std::vector<std::vector<double>> rows;
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row.size() > 17 && row[1] == 0.0) rows.push_back(row);
  ASSERT_GT(rows.size(), 5u);
  for (const auto& row : rows) {
    EXPECT_NEAR(row[2], 2.0e-9, 1e-15) << "volume, t = " << row[0];
    EXPECT_NEAR(row[3], 7850.0 * 2.0e-9, 1e-11) << "mass";
    for (int d = 15; d <= 17; ++d) EXPECT_NEAR(row[d], rows[0][d], 1e-6 * rows[0][15]) << "momentum, t = " << row[0];
  }
  EXPECT_NEAR(rows[0][15], 7850.0 * 2.0e-9 * 1.0, 1e-6 * rows[0][15]) << "x momentum of the translation";
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-6 * energy[0].back()) << row[0];
}

}  // namespace refinement_run_test
