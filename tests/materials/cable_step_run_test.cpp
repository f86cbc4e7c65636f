// The cable's fibres stiffen the element: its critical step is that of the
// wave modulus Ef + K + 4G/3, not of the matrix alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/kestova_run.h"

namespace cable_step_run_test {

using namespace kestova_run;

class CableStep : public SingleThreadRun {
 protected:
  // The first critical step ("dt.out", third column) of the one-element
  // cube of the thermal decks made of the given material.
  double first_critical_step(const std::string& name, const std::string& material) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = replaced_once(deck,
                         "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
                         "4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n0.001, 1e-5, 0.002, 1e-4, 0\n",
                         material);
    write(name + ".k", deck);
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / name / "dt.out"));
    if (rows.empty() || rows.front().size() < 3) return 0.0;
    return rows.front()[2];
  }
};

TEST_F(CableStep, TheFibreModulusShortensTheCriticalStep) {
  const double matrix = first_critical_step("matrix", "*MAT_ELASTIC\n\"matrix\"\n2, 1500.0, 1e9, 0.3\n");
  const double cable =
      first_critical_step("cable", "*MAT_CABLE\n\"cable\"\n2, 1500.0, 1e9, 0.3, 0, 0, 0, 0\n5e9, 2e10\n");
  ASSERT_GT(matrix, 0.0);
  // E = 1 GPa, nu = 0.3: K + 4G/3 = E (1 - nu) / ((1 + nu)(1 - 2 nu)); the
  // fibres add Ef = 5 GPa (no fibre strain at the start).
  const double e = 1e9, nu = 0.3, ef = 5e9;
  const double m = e * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
  EXPECT_NEAR(cable / matrix, std::sqrt(m / (m + ef)), 1e-4);
}

}  // namespace cable_step_run_test
