// The conditional prefixes of "dt.out": the thermal column is a curve ("#!")
// when thermal loads, prescribed temperatures or heat conduction give the
// run a thermal step, the contact column when the particle domain holds
// high-explosive particles; otherwise both are "#.".
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace dt_header_conditions_run_test {

using namespace kestova_run;

// The header line of "dt.out" that names the column, prefix included.
std::string header_line(const std::string& text, const std::string& column) {
  const size_t at = text.find(column);
  if (at == std::string::npos || at < 3) return "";
  return text.substr(at - 3, column.size() + 3);
}

class DtHeaderConditions : public PassiveKestovaRun {};

TEST_F(DtHeaderConditions, HeatConductionMarksTheThermalColumn) {
  copy_deck("bar_20.k", "thermal");
  write("bar_short.k", replaced_once(read(folder_ / "bar_20.k"), "*TIME\n   0.2, 0.7", "*TIME\n   0.002, 0.7"));
  const RunResult r = run({"i=bar_short.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string dt = read(folder_ / "dt.out");
  EXPECT_EQ(header_line(dt, "Thermal time step size"), "#! Thermal time step size");
  EXPECT_EQ(header_line(dt, "Contact time step size"), "#. Contact time step size");
  const auto rows = number_rows(dt);
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.back()[7], 0.0) << "the column holds the thermal step";
}

TEST_F(DtHeaderConditions, HighExplosiveParticlesMarkTheContactColumn) {
  copy_deck("he_in_closed_box.k", "particles");
  copy_deck("cube.inc", "particles");
  write("cube.inc", replaced_once(read(folder_ / "cube.inc"), "*TIME\n   1.0e-5", "*TIME\n   2.0e-7"));
  const RunResult r = run({"i=he_in_closed_box.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string dt = read(folder_ / "dt.out");
  EXPECT_EQ(header_line(dt, "Contact time step size"), "#! Contact time step size");
  EXPECT_EQ(header_line(dt, "Thermal time step size"), "#. Thermal time step size");
}

}  // namespace dt_header_conditions_run_test
