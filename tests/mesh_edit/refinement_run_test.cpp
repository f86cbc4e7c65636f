// *REFINE through the kestova executable: a refined tetrahedral block keeps
// the block's volume, mass, momentum and energy under rigid motion; what
// the build cannot refine stops the run with a clear message.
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

TEST_F(RefinedBlockRun, WhatThisBuildCannotRefineStops) {
  const struct {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;
  } cases[] = {
      // Part 2 takes the second cube: refining part 1 alone leaves a border.
      {{{"     7, 1,", "     7, 2,"}, {"     8, 1,", "     8, 2,"}, {"     9, 1,", "     9, 2,"},
        {"    10, 1,", "    10, 2,"}, {"    11, 1,", "    11, 2,"}, {"    12, 1,", "    12, 2,"},
        {"*MAT_ELASTIC", "*PART\n\"Second\"\n    2,    1\n*MAT_ELASTIC"}},
       "the tie of a refined region to the unrefined mesh (*REFINE) is not available in this build"},
      {{{"*ELEMENT_LTET", "*ELEMENT_SOLID\n   100, 1, 1, 2, 5, 4, 7, 8, 11, 10\n*ELEMENT_LTET"}},
       "*REFINE of hexahedra (mesh refinement) is not available in this build"},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = run_changed("case" + std::to_string(++k), c.changes);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace refinement_run_test
