// The further fluid formulations through the solver on an emulated device:
// water at rest on a floor keeps its mass and the energy balance under the
// Godunov, the ALE-SPH and the Renormalized Classic formulation, and under
// Godunov carries its weight with the hydrostatic pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "run/kestova_run.h"
#include "sph_device_run.h"

namespace {

using kestova_run::RunResult;

class SphFormulationRun : public sph_device_tests::SphDeviceRun {};

TEST_F(SphFormulationRun, WaterAtRestKeepsTheBalance) {
  struct Case {
    const char* formulation;
    const char* info_line;
    double hydrostatic_tolerance;  // 0: not checked
    bool heats;                    // books artificial-viscosity heat
  };
  // ALE-SPH's density diffusion has no hydrostatic correction: it wears the
  // layering of the density down (the bottom pressure sinks about a third
  // below rho g d in 0.12 s), and Renormalized Classic settles 30 % low on
  // this coarse lattice (the Classic formulation 18 %), so only their
  // balance is checked. Renormalized Classic books no heat either.
  const Case cases[] = {
      {"3", "  Godunov SPH formulation\n", 0.10, false},
      {"10", "  ALE-SPH formulation\n", 0.0, true},
      {"4", "  Renormalized Classic formulation\n", 0.0, false},
  };
  copy_deck("water_at_rest.k", "sph");
  const std::string deck = read(folder_ / "water_at_rest.k");
  const std::string card = "*SPH_FLUID\n    0, 0, 1, 0.0, 0, 0.0, 0";
  ASSERT_NE(deck.find(card), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formulation);
    std::string text = deck;
    text.replace(text.find(card), card.size(), std::string("*SPH_FLUID\n    0, 0, ") + c.formulation + ", 0.0, 0, 0.0, 0");
    const std::string name = std::string("at_rest_") + c.formulation + ".k";
    write(name, text);
    const RunResult r = run({"i=" + name});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(read(folder_ / "sph.info").find(c.info_line), std::string::npos);
    constexpr double g = 9.81;
    const double dt = largest_step(folder_ / "dt.out");
    double mass = 0.0, t_end = 0.0;
    for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
      if (row[1] == 1) {
        mass = row[3];
        t_end = row[0];
      }
    ASSERT_NEAR(mass, 576 * 1000.0 * (1.2 / 11) * (1.2 / 11) * (0.4 / 3.5), 1e-2) << "masses kept";
    ASSERT_GT(t_end, 0.119);
    if (c.hydrostatic_tolerance > 0) {
      // The bottom layer lies 0.4 below the free surface: rho g d over the
      // last 90 ms (the Riemann solver leaves no layer-to-layer noise;
      // without the floor's or gravity's term it is off by all of it).
      double sum = 0.0;
      int count = 0;
      for (const auto& row : kestova_run::number_rows(read(folder_ / "sph_sensor_pressure.out")))
        if (row[1] == 1 && row[0] >= 0.03) {
          sum += row[2];
          ++count;
        }
      ASSERT_GT(count, 40);
      const double hydrostatic = 1000.0 * g * 0.4;
      EXPECT_NEAR(sum / count, hydrostatic, c.hydrostatic_tolerance * hydrostatic);
    }
    // Gravity's work, the kinetic and internal energies and the heat of
    // the artificial viscosity balance to the rectangle rule of the work.
    const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
    ASSERT_GT(rows.size(), 50u);
    for (const auto& row : rows) EXPECT_LE(std::fabs(row[25]), mass * g * g * dt * row[0] + 1e-9) << row[0];
    if (c.heats)
      EXPECT_GT(rows.back()[21], 1.0);
    else
      EXPECT_EQ(rows.back()[21], 0.0) << "no dissipated energy";
    EXPECT_EQ(read(folder_ / "energy.out").find("nan"), std::string::npos);
  }
}

}  // namespace

namespace {

TEST_F(SphFormulationRun, SurfaceTensionKeepsMomentumAndTheBalanceWithUnequalMasses) {
  // Two blocks of particles of different masses pulled together by the
  // cohesion in free space: no outside force, so the total momentum stays
  // 0 and kinetic plus internal energy stay at their start value 0.
  copy_deck("cohesion_blocks.k", "sph");
  const RunResult r = run({"i=cohesion_blocks.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "sph.info").find("  Surface tension formulation\n"), std::string::npos);
  // part.out: part rows 1 and 2 and the TOTAL row 0 (mass, kinetic energy,
  // centre-of-gravity velocity).
  double moved = 0.0, total_momentum = 0.0, t_end = 0.0, vx[3] = {};
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out"))) {
    const int id = static_cast<int>(row[1]);
    ASSERT_TRUE(id >= 0 && id <= 2);
    vx[id] = row[12];
    t_end = row[0];
    if (id == 0) {
      total_momentum = row[3] * std::sqrt(row[12] * row[12] + row[13] * row[13] + row[14] * row[14]);
    } else {
      moved = row[3] * std::fabs(row[12]);  // each block's momentum along x at the row
    }
  }
  ASSERT_GT(t_end, 0.049);
  EXPECT_GT(vx[1], 0.1) << "the coarse block is pulled right";
  EXPECT_LT(vx[2], -0.1) << "the fine block is pulled left";
  EXPECT_LE(total_momentum, 1e-5 * moved) << "equal and opposite pair forces";
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 20u);
  double largest_kinetic = 0.0;
  for (const auto& row : rows) largest_kinetic = std::max(largest_kinetic, row[7]);
  EXPECT_GT(largest_kinetic, 10.0);
  for (const auto& row : rows) EXPECT_LE(std::fabs(row[25]), 0.01 * largest_kinetic) << row[0];
}

TEST_F(SphFormulationRun, TwoDimensionalColumnFallsFreelyOnEveryThreadCount) {
  // The dam-break column as a two-dimensional layer (formulation field 24)
  // under gravity along -y, in no contact: its internal forces cancel, so
  // its mean speed is g t; the histories are the same on every thread
  // count, and the module, destroyed at the end, writes its timing table.
  copy_deck("dam_break.k", "sph");
  std::string deck = read(folder_ / "dam_break.k");
  const std::string gravity =
      "*CURVE\n\"Earth\"\n    5\n    0.0, 9.81\n    1.0, 9.81\n*LOAD_GRAVITY\n\"Gravity\"\n    2, 5, 0, 0\n"
      "*OUTPUT\n    1.0, 5.0e-4, 1.0\n";
  deck.replace(deck.find("*TIME\n    1.0e-3"), std::string("*TIME\n    1.0e-3").size(), gravity + "*TIME\n    0.01");
  deck.replace(deck.find("    0, 0, 1, 0.0, 2"), std::string("    0, 0, 1, 0.0, 2").size(), "    0, 0, 24, 0.0, 2");
  write("column_2d.k", deck);
  const auto files = expect_same_histories_on_thread_counts("column_2d.k", {"energy.out", "part.out"}, 15);
  double t_end = 0.0, vy = 0.0, mass = 0.0;
  for (const auto& row : kestova_run::number_rows(files.at("part.out")))
    if (row[1] == 1) {
      t_end = row[0];
      mass = row[3];
      vy = row[13];
    }
  ASSERT_GT(t_end, 0.0099);
  EXPECT_NEAR(mass, 80.0, 1e-3) << "4 x 2 cells of 0.4/4 x 0.2/2, per unit thickness";
  // The leapfrog's velocities lag the time by about a step (1.3e-5 s).
  EXPECT_NEAR(vy, -9.81 * t_end, 3e-3 * 9.81 * t_end);
  const auto rows = kestova_run::number_rows(files.at("energy.out"));
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.back()[7], 0.5 * mass * vy * vy, 1e-3 * 0.5 * mass * vy * vy);
  const std::string info = read(folder_ / "threads1" / "sph.info");
  EXPECT_NE(info.find("  KESTOVA SPH 2D module activated\n"), std::string::npos);
  EXPECT_NE(info.find("[ SPH TIMING INFO ]"), std::string::npos);
}

}  // namespace
