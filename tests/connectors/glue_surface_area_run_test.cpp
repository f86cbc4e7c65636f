// The glued area of a glue surface through the kestova executable: two
// blocks glued over 400 mm^2 slide apart in shear; only the faces that face
// the other block carry area, however tall the blocks' sides.
#include <cmath>
#include <regex>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace glue_surface_area_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
using namespace connector_decks;

constexpr double area = 4.0e-4, tau_f = 1.0e5, g_ii = 20.0;

// The interface is glued over its 400 mm^2, not over the quarters of the
// side faces around its edge: the force peaks at tau_f A, the glue
// dissipates G_II A (the fracture column of energy.out too) and energy.out's
// balance holds in every row within 1 % of the row's largest energy.
TEST_F(SingleThreadRun, GlueSurfaceAreaIsTheInterfaceOnly) {
  const std::string blocks = deck_text("glue_shear_blocks.k");
  const std::pair<std::string, const char*> cases[] = {
      {blocks, "two 10 mm blocks"},
      {std::regex_replace(blocks, std::regex(", -0\\.010\\n"), ", -0.030\n"), "a 30 mm lower block"},
  };
  for (const auto& [deck, why] : cases) {
    SCOPED_TRACE(why);
    write("deck.k", deck);
    const auto r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Rows: time, ID, |F|, Fx, Fy, Fz, area, elastic, dissipated, damage.
    const auto rows = number_rows(read(folder_ / "glue_surface.out"));
    ASSERT_GT(rows.size(), 100u);
    EXPECT_NEAR(rows[0][6], area, 1e-6 * area);
    double peak = 0.0;
    for (const auto& row : rows) peak = std::max(peak, row[2]);
    EXPECT_NEAR(peak, tau_f * area, 0.01 * tau_f * area);
    EXPECT_EQ(rows.back()[9], 1.0);
    EXPECT_NEAR(rows.back()[8], g_ii * area, 1e-4 * g_ii * area);
    const auto energy = number_rows(read(folder_ / "energy.out"));
    ASSERT_GT(energy.size(), 100u);
    EXPECT_NEAR(energy.back()[5], g_ii * area, 1e-4 * g_ii * area);
    const double start = energy[0].back();
    for (const auto& row : energy) {
      double largest = 0.0;
      for (size_t k = 1; k + 1 < row.size(); ++k) largest = std::max(largest, std::abs(row[k]));
      EXPECT_NEAR(row.back(), start, 0.01 * largest) << row[0];
    }
  }
}

}  // namespace glue_surface_area_run_test
