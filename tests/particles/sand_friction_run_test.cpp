// The built-in sands carry the grain friction they report: dry sand thrown
// at the floor of a narrow box dissipates energy by friction (the friction
// column of "particle_domain.out"), with the energy balance held; with a
// shear cap of 0 their friction acted nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace sand_friction_run_test {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// particle_domain.out: 1 time, ..., 9 Wfs (friction dissipation of the soil).
constexpr size_t friction_column = 8;

class SandFrictionRun : public PassiveKestovaRun {};

TEST_F(SandFrictionRun, DrySandDissipatesByFrictionAndKeepsItsBalance) {
  copy_deck("soil_thrown_at_floor.k", "particles");
  std::string text = read(folder_ / "soil_thrown_at_floor.k");
  text = kestova_run::replaced_once(text, "USER, 2\n1620.0, 2.5e7, 0.5, 0.0, 0.6, 1.0", "DRY, 2");
  text = kestova_run::replaced_once(text, "*TIME\n   6.0e-4", "*TIME\n   2.0e-4");
  write("dry.k", text);
  const RunResult r = run({"i=dry.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  Grain contact friction      0.5"), std::string::npos);
  EXPECT_NE(info.find("  Shear cap                   1.0\n"), std::string::npos) << "the cap a USER soil gets for 0";
  const auto energy = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 8u);
  const double total = energy[0].back();
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 0.01 * total) << "time " << row[0];
  const auto domain = kestova_run::number_rows(read(folder_ / "particle_domain.out"));
  ASSERT_FALSE(domain.empty());
  EXPECT_GT(domain.back()[friction_column], 0.01 * total) << "friction between the grains dissipates";
}

}  // namespace sand_friction_run_test
