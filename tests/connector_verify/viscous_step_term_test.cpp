// The steel cube of tests/decks/run/spinning_cube.k (one linear
// hexahedron, free, spinning at 1000 rad/s about its centre, about 1000
// steps at the default step) with an equation of state: its pressure update
// adds the artificial bulk viscosity in compression and lowers the critical
// step by its viscous term. The cube breathes a little as it spins, so the
// term comes and goes from one step to the next. While the step followed it
// (1.050 us and 0.986 us in turn, the shorter one as the cube compressed)
// the central-difference update pumped energy into the cube: the balance of
// "energy.out" went from 0.196 J to 557 J within 1.1 ms. With the term held
// as it falls the step stays at 0.986 us and the spinning cube keeps its
// energy, as it does at a fixed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace viscous_step_term {

namespace fs = std::filesystem;
using kestova_run::RunResult;

class ViscousStepTerm : public kestova_run::SingleThreadRun {};

TEST_F(ViscousStepTerm, SpinningCubeWithEquationOfStateKeepsItsEnergy) {
  // The elastic steel as a Johnson-Cook card with its yield out of reach and
  // an equation of state whose pressure is the elastic one, K ln(V0 / V).
  std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "spinning_cube.k");
  deck = kestova_run::replaced_once(deck, "\n    1,    1\n*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n",
                                    "\n    1,    1,    1\n*MAT_JC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0\n"
                                    "2.1e12, 0, 1, 0, 0, 300, 1800, 1\n*EOS_GRUNEISEN\n1, 0, 0, 0\n");
  write("cube.k", deck);
  const RunResult r = run({"i=cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // Columns of "energy.out": time, elastic, plastic and viscous work, ...,
  // physical kinetic energy (7), ..., balance (last).
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 100u);
  const double start = rows.front().back();
  EXPECT_NEAR(start, 0.19625, 1e-5) << "the corner masses at 7.07 mm spinning at 1000 rad/s";
  double worst = 0.0, viscous = 0.0, kinetic = 0.0;
  for (const auto& row : rows) {
    ASSERT_GT(row.size(), 8u);
    worst = std::max(worst, std::fabs(row.back() - start));
    viscous = std::max(viscous, row[2]);
    kinetic = std::max(kinetic, std::fabs(row[7] - start));
  }
  EXPECT_LE(worst, 1e-4 * start);
  EXPECT_LT(viscous, 1e-4 * start);
  EXPECT_LE(kinetic, 1e-3 * start) << "the spin's kinetic energy stays";
  EXPECT_GT(rows.back()[0], 1.1e-3) << "the run reached its end time";
  std::printf("balance within %.3g J of %.5g J, viscous work at most %.3g J\n", worst, start, viscous);
}

}  // namespace viscous_step_term
