// The critical step through the whole program: a free-flying steel ball
// meshed as a cube-sphere (8 x 8 x 8 hexahedra whose shells are blended onto
// spheres, so three faces meet at 120 degrees at the eight outer corners)
// keeps its kinetic energy over 2,000 steps at the default step scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/ball_mesh.h"
#include "run/kestova_run.h"

namespace critical_step_run {

using CriticalStepRun = kestova_run::SingleThreadRun;

// Columns of "energy.out".
constexpr int kinetic_column = 7;

TEST_F(CriticalStepRun, FreeCubeSphereBallKeepsItsKineticEnergy) {
  // A steel ball of radius 10 mm at 10 m/s, no load, no contact; an energy
  // row every step for 1.8e-4 s (about 2,030 steps).
  write("ball.k", "$ A free-flying steel ball meshed as a cube-sphere\n*UNIT_SYSTEM\nSI\n" + ball_mesh::blended_ball(8, 0.010, 1.0, 1, 0.0) +
                      "*PART\n\"Ball\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
                      "*INITIAL_VELOCITY\n6, 1, 10.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0, 0, 0, 0, 0, 0\n"
                      "*TIME\n1.8e-4\n*OUTPUT\n1.8e-4, 1.0e-12, 1.0\n*END\n");
  const kestova_run::RunResult r = run({"i=ball.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GE(rows.size(), 2000u);
  const double start = rows.front()[kinetic_column];
  EXPECT_NEAR(start, 1.6133, 1e-4);  // 0.03227 kg at 10 m/s
  double low = start, high = start;
  for (const auto& row : rows) {
    low = std::min(low, row[kinetic_column]);
    high = std::max(high, row[kinetic_column]);
  }
  std::printf("ball: %zu steps, kinetic energy %.6g J, within %.6g .. %.6g J\n", rows.size(), start, low, high);
  EXPECT_LE(high - start, 1e-3 * start);
  EXPECT_LE(start - low, 1e-3 * start);
}

}  // namespace critical_step_run
