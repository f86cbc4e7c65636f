// The stress work booked into the internal energy is the work the element's
// nodal forces do: a free body that rings at a coarse step keeps the balance
// of "energy.out" at its first value (the stress work once took the start
// of each step's half in the configuration after the step, and a ringing
// cube gained 1 % of its energy in 60 us).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace stress_work_balance_run_test {

using namespace kestova_run;

class StressWorkBalance : public SingleThreadRun {};

TEST_F(StressWorkBalance, AFreeRingingCubeKeepsItsBalance) {
  const std::string pull = "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0\n    0.0, 0.0, 0.0,  5000.0, 0.0, 0.0\n";
  const std::string elastic = "*MAT_ELASTIC\n\"matrix\"\n1, 1500.0, 1e9, 0.3\n";
  struct Case {
    const char* name;
    std::string material;  // replaces the elastic card ("" keeps it)
    std::string velocity;  // replaces the pull ("" keeps it)
    double limit;          // largest balance change, of the first balance
  };
  const Case cases[] = {
      // Pulled apart, then squeezed: 1.0 % before.
      {"pulled", "", "", 1e-4},
      // Squeezed first: the bulk viscosity acts in the first steps.
      {"squeezed", "", "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0\n    0.0, 0.0, 0.0,  -5000.0, 0.0, 0.0\n", 1e-4},
      // Cable: the fibres stiffen it, the step is 0.46 of the matrix's: 1.1 % before.
      {"cable", "*MAT_CABLE\n\"cable\"\n1, 1500.0, 1e9, 0.3, 0, 0, 0, 0\n5e9, 2e10\n", "", 1e-4},
      // Stretched along all three axes while it spins at 3,700 rad/s (0.019
      // rad a step): the stressed cube's work along each step's rotation
      // chord, which the rotation-free strain increment does not see, swings
      // the balance by 0.3 % without drift (1.0 % before).
      {"spinning", "",
       "  100,    0,   0.0, 0.0, 0.0,  2000.0, 1000.0, 3000.0\n    0.005, 0.005, 0.005,  5000.0, -2000.0, 1000.0\n",
       5e-3},
  };
  const std::string base = read(fs::path(KESTOVA_DECKS) / "verify" / "ringing_cube.k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string deck = base;
    if (!c.material.empty()) deck = replaced_once(deck, elastic, c.material);
    if (!c.velocity.empty()) deck = replaced_once(deck, pull, c.velocity);
    write(std::string(c.name) + ".k", deck);
    const RunResult r = run({"i=" + std::string(c.name) + ".k", "o=" + std::string(c.name) + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / c.name / "energy.out"));
    ASSERT_GT(rows.size(), 10u) << "a row a step";
    const double first = rows.front().back();
    ASSERT_GT(first, 0.9);
    double largest = 0.0, moved = 0.0;
    for (const std::vector<double>& row : rows) {
      largest = std::max(largest, std::fabs(row.back() - first) / first);
      moved = std::max(moved, row[1]);
    }
    EXPECT_LT(largest, c.limit) << "largest change of the balance, of its first value";
    EXPECT_GT(moved, 0.3 * first) << "the cube stores a third of its energy at the turns";
  }
}

}  // namespace stress_work_balance_run_test
