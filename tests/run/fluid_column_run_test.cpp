// A water cube pressed down by *BC_MOTION through the solver executable: the
// fluid's pressure carries the load, so the reaction of the pressed face in
// "prescribed.out" is -K ln(V / V0) times the face area.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace kestova_run {
namespace {

// The numbers of the last row of a history file.
std::vector<double> last_row(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != '#') last = line;
  std::istringstream fields(last);
  std::vector<double> values;
  for (double v; fields >> v;) values.push_back(v);
  return values;
}

TEST_F(KestovaRun, FluidColumnCarriesTheLoadByItsPressure) {
  copy_deck("fluid_column.k");
  const RunResult result = run({"i=fluid_column.k"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::vector<double> row = last_row(read(folder_ / "prescribed.out"));
  ASSERT_GE(row.size(), 6u);
  EXPECT_NEAR(row[0], 1e-3, 1e-5);        // the end time
  const double u = row[4], v = row[5];    // |u| and |v| of the pressed face
  EXPECT_NEAR(v, 0.1, 1e-9);
  EXPECT_NEAR(u, 1e-4, 1e-6);
  const double bulk = 2.2e9, side = 0.01;
  const double pressure = -bulk * std::log((side - u) / side);
  EXPECT_NEAR(row[2], pressure * side * side, 0.002 * pressure * side * side);
}

}  // namespace
}  // namespace kestova_run
