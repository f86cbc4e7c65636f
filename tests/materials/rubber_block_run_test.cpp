// A Mooney-Rivlin rubber block stretched by *BC_MOTION through the whole
// program: the reaction of the pulled face follows the closed form of
// uniaxial tension of the nearly incompressible rubber.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace rubber_block_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The numbers of the last data row of a history file whose second column is id.
std::vector<double> last_row(const std::string& text, int id) {
  std::vector<double> row;
  for (const auto& values : kestova_run::number_rows(text))
    if (values.size() > 2 && static_cast<int>(values[1]) == id) row = values;
  return row;
}

TEST_F(KestovaRun, RubberBlockStretchedByPrescribedMotion) {
  copy_deck("rubber_block.k", "materials");
  const RunResult r = run({"i=rubber_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("Mooney-Rivlin"), std::string::npos);

  // Entry 4 pulls the face x = 10 mm: time, id, f, t, d, v, fx, ...
  const std::vector<double> pull = last_row(read(folder_ / "prescribed.out"), 4);
  ASSERT_GE(pull.size(), 7u);
  const double l = 1.0 + pull[4] / 0.01;
  EXPECT_NEAR(l, 1.1046, 1e-3);
  const double c1 = 0.4e6, c2 = 0.1e6;
  const double stress = 2.0 * (l * l - 1.0 / l) * (c1 + c2 / l);
  const double force = stress * 1e-4 / l;  // current area of the incompressible block
  EXPECT_NEAR(pull[6], force, 0.01 * force);

  // The free corner contracts as the incompressible block does.
  const std::vector<double> corner = last_row(read(folder_ / "node.out"), 7);
  ASSERT_GE(corner.size(), 5u);
  EXPECT_NEAR(corner[3] / 0.01, 1.0 / std::sqrt(l), 2e-3);
  // The element is in uniaxial tension: no lateral stress to speak of.
  const std::vector<double> element = last_row(read(folder_ / "element.out"), 1);
  ASSERT_GE(element.size(), 6u);
  EXPECT_NEAR(element[3], stress, 0.02 * stress);
  EXPECT_LT(std::fabs(element[4]), 0.02 * stress);
}

}  // namespace rubber_block_run_test
