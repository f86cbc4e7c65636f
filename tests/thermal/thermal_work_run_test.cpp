// Heat loads on a held, prestressed cube through the executable: the work
// of thermal expansion they add to the points' internal energy is thermal
// work put into the model, and energy.out's balance stays where it started.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;

// A steel-stiff cube of edge 0.1 m (mass 1 kg: rho 1000, c 500), every node
// held, under a hydrostatic pressure of 1e8 Pa from the start; the
// expansion coefficient 1e-4 per K (3e-4 by volume). The heater puts 1e4 J
// into it over the 10 ms of the run.
std::string held_cube(const std::string& heater) {
  return "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 0.1, 0.0, 0.0\n3, 0.1, 0.1, 0.0\n4, 0.0, 0.1, 0.0\n"
         "5, 0.0, 0.0, 0.1\n6, 0.1, 0.0, 0.1\n7, 0.1, 0.1, 0.1\n8, 0.0, 0.1, 0.1\n"
         "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
         "*PART\n\"held cube\"\n1, 1\n"
         "*MAT_ELASTIC\n1, 1000.0, 2.0e11, 0.3, 0, 4\n"
         "*PROP_THERMAL\n4, 1.0e-4, 500.0, 0.0, 0.0, 0.0, 0.0\n"
         "*FUNCTION\n21\n[-1.0e8]\n"
         "*INITIAL_STRESS_FUNCTION\n6, 1, 21, 21, 21, 0, 0, 0\n0\n"
         "*BC_MOTION\n6, 1, 7, 0, 0, 0, 0.0, 0.0\n" +
         heater + "*TIME\n0.01, 0.9\n*OUTPUT\n0.01, 0.001, 1.0\n*END\n";
}

// energy.out columns (after the time).
constexpr int elastic = 1, thermal_energy = 3, thermal_work = 12, balance = 25;

class ThermalWork : public KestovaRun {};

TEST_F(ThermalWork, ExpansionWorkOfHeatLoadsIsThermalWorkAndKeepsTheBalance) {
  const struct {
    const char* heater;
    bool uniform;  // every point heated alike: the closed form holds
  } cases[] = {
      {"*CURVE\n22\n0, 1.0e9\n1, 1.0e9\n*LOAD_THERMAL_BODY\n\"heater\"\n1, 6, 1, 22, 1.0, 0.0, 0.0, 0\n", true},
      {"*SET_FACE\n\"left\"\n5\n1, 4, 8, 5\n*CURVE\n22\n0, 1.0e8\n1, 1.0e8\n"
       "*LOAD_THERMAL_SURFACE\n\"flux\"\n1, 3, 5, 22, 1.0, 0.0, 0.0\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heater);
    write("cube.k", held_cube(c.heater));
    const RunResult r = run({"i=cube.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::vector<double>> rows = number_rows(read(folder_ / "energy.out"));
    ASSERT_GE(rows.size(), 10u);
    const std::vector<double>&first = rows.front(), &last = rows.back();
    ASSERT_EQ(last.size(), 26u);
    const double heat = last[thermal_energy];
    ASSERT_GT(heat, 9000.0);
    // The held points store the expansion work as elastic energy; the
    // thermal work column holds it beside the heat.
    const double stored = last[elastic] - first[elastic];
    ASSERT_GT(stored, 1000.0);
    EXPECT_NEAR(last[thermal_work] - heat, stored, 2e-4 * stored);
    if (c.uniform) {
      // A uniform rise dT under p = p0 + K a dT (a by volume) does the work
      // V a dT (p0 + K a dT / 2), whatever the steps it comes in.
      const double rise = heat / 500.0, a = 3e-4, bulk = 2.0e11 / (3.0 * (1.0 - 2.0 * 0.3)), volume = 1e-3;
      EXPECT_NEAR(stored, volume * a * rise * (1e8 + 0.5 * bulk * a * rise), 2e-4 * stored);
    }
    // Without the thermal work the balance would grow by the stored energy.
    EXPECT_NEAR(last[balance], first[balance], 1e-5 * stored);
  }
}

}  // namespace
