// The Lankford sheet material in a run that computes temperatures: the
// temperature has a history word of its own, so the damage state beside it
// follows the run without heat, also across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace forming_r_heat_run_test {

using namespace kestova_run;

// element.out columns: time, element, point, six stresses, six strains,
// volume, plastic strain, damage.
constexpr size_t plastic_strain_column = 16, damage_column = 17;

// forming_r_heat.k without its heat: no thermal property on the material,
// no initial and no held temperature.
std::string without_heat(const std::string& deck) {
  std::string text = replaced_once(deck, "    1, 7850.0, 2.1e11, 0.3, 3, 7, 0, 0\n",
                                   "    1, 7850.0, 2.1e11, 0.3, 3, 0, 0, 0\n");
  for (const char* keyword : {"*PROP_THERMAL", "*INITIAL_TEMPERATURE", "*BC_TEMPERATURE"})
    text = without_keyword(text, keyword);
  return text;
}

// The data rows of an element.out text: eight points every 10 us.
std::vector<std::vector<double>> element_rows(const std::string& text) {
  const auto rows = number_rows(text);
  EXPECT_GE(rows.size(), 80u);
  return rows;
}

// The damage (D = r / W of the isotropic work model, r summed in the word
// beside the temperature's) is the same at every row and every point with
// and without heat, and reaches 0.1.
TEST_F(SingleThreadRun, FormingRDamageWithHeatFollowsTheRunWithout) {
  copy_deck("forming_r_heat.k");
  write("cold/forming_r_cold.k", without_heat(read(folder_ / "forming_r_heat.k")));
  RunResult r = run({"i=forming_r_heat.k", "o=hot/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_in("cold", {"i=forming_r_cold.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto hot = element_rows(read(folder_ / "hot" / "element.out"));
  const auto cold = element_rows(read(folder_ / "cold" / "element.out"));
  ASSERT_EQ(hot.size(), cold.size());
  for (size_t k = 0; k < hot.size(); ++k) {
    ASSERT_GT(hot[k].size(), damage_column);
    EXPECT_EQ(hot[k][damage_column], cold[k][damage_column]) << "time " << hot[k][0] << " point " << hot[k][2];
    EXPECT_EQ(hot[k][plastic_strain_column], cold[k][plastic_strain_column]) << hot[k][0];
  }
  EXPECT_GT(hot.back()[damage_column], 0.1);
  EXPECT_LT(hot.back()[damage_column], 0.3);
}

// A restart from the dump at half time continues both words: the element
// rows are those of the run that was never interrupted.
TEST_F(SingleThreadRun, FormingRDamageWithHeatContinuesAcrossARestart) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "forming_r_heat.k");
  deck = replaced_once(deck, "   1.0e-4, 1.0e-5\n", "   1.0e-4, 1.0e-5, 5.0e-5\n");
  write("whole/heat.k", deck);
  RunResult r = run_in("whole", {"i=heat.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  r = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto whole = element_rows(read(folder_ / "whole" / "element.out"));
  const auto again = element_rows(read(folder_ / "again" / "element.out"));
  ASSERT_EQ(again.size(), whole.size());
  for (size_t k = 0; k < whole.size(); ++k)
    EXPECT_EQ(again[k][damage_column], whole[k][damage_column]) << "time " << whole[k][0];
}

}  // namespace forming_r_heat_run_test
