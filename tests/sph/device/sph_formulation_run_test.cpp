// The further fluid formulations through the solver on an emulated device:
// water at rest on a floor under the Godunov formulation carries its
// weight with the hydrostatic pressure and keeps the energy balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

class SphFormulationRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  }
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_WAIT_POLICY");
    KestovaRun::TearDown();
  }
};

TEST_F(SphFormulationRun, GodunovWaterAtRestHoldsTheHydrostaticPressure) {
  copy_deck("water_at_rest.k", "sph");
  std::string deck = read(folder_ / "water_at_rest.k");
  const std::string card = "*SPH_FLUID\n    0, 0, 1, 0.0, 0, 0.0, 0";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "*SPH_FLUID\n    0, 0, 3, 0.0, 0, 0.0, 0");
  write("godunov_at_rest.k", deck);
  const RunResult r = run({"i=godunov_at_rest.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "sph.info").find("  Godunov SPH formulation\n"), std::string::npos);
  constexpr double g = 9.81;
  double dt = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "dt.out"))) dt = std::max(dt, row[1]);
  double mass = 0.0, t_end = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
    if (row[1] == 1) {
      mass = row[3];
      t_end = row[0];
    }
  ASSERT_NEAR(mass, 576 * 1000.0 * (1.2 / 11) * (1.2 / 11) * (0.4 / 3.5), 1e-2) << "masses kept";
  ASSERT_GT(t_end, 0.119);
  // The bottom layer lies 0.4 below the free surface: rho g d over the last
  // 90 ms within 10 % (the Riemann solver leaves no layer-to-layer noise;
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
  EXPECT_NEAR(sum / count, hydrostatic, 0.10 * hydrostatic);
  // The scheme books no dissipation: gravity's work, the kinetic and the
  // internal energy balance to the rectangle rule of the work.
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 50u);
  for (const auto& row : rows) {
    EXPECT_LE(std::fabs(row[25]), mass * g * g * dt * row[0] + 1e-9) << row[0];
    EXPECT_EQ(row[21], 0.0) << "no artificial-viscosity heat";
  }
  EXPECT_EQ(read(folder_ / "energy.out").find("nan"), std::string::npos);
}

}  // namespace
