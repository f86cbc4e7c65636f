// The masses of spot welds and glue points in the sums of part.out and
// energy.out, through the kestova executable: one body flies off a body at
// rest and pulls it along through the connector, with no external force.
#include <cmath>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace connector_mass_sums_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
using namespace connector_decks;

// The lower body at rest, the upper one moving up at v.
std::string upper_moving(std::string deck, const std::string& v) {
  deck = replaced(deck, "0.0, 0.0, -1.0,", "0.0, 0.0, 0.0,");
  return replaced(deck, "0.0, 0.0, 1.0,", "0.0, 0.0, " + v + ",");
}

// The TOTAL row of part.out holds the element masses and the connector's;
// its momentum (the connector's half on the moving body's nodes included)
// stays what it was at the start, and energy.out's balance holds in every
// row within 1 % of the row's largest energy.
TEST_F(SingleThreadRun, ConnectorMassesInPartAndEnergySums) {
  struct Case {
    std::string deck;
    double body, connector, v;
    const char* why;
  };
  // A soft glue a hundred times as dense as water: h rho A = 1e-3 * 1e5 *
  // pi/4 (4 mm)^2 = 1.2566 g on the 7.85 g cubes; with E 10 MPa the cubes
  // swing on it over hundreds of steps (a quarter period of about 0.25 ms)
  // and it stays below its strength.
  std::string dense_glue = replaced(deck_text("glue_pair.k"), "  0.001, 1000.0, 1.0e9,", "  0.001, 1.0e5, 1.0e7,");
  dense_glue = replaced(dense_glue, "   3.0e-5\n", "   3.0e-4\n");
  dense_glue = replaced(dense_glue, "   1.0e-5, 1.0e-6, 1.0\n", "   1.0e-4, 2.0e-6, 1.0\n");
  const Case cases[] = {
      {upper_moving(deck_text("spot_weld_sheets.k"), "2.0"), 0.785e-3, 1.0e-5, 2.0,
       "a spot weld of 0.01 g between 0.785 g sheets"},
      {upper_moving(dense_glue, "1.0"), 7.85e-3, 1.0e-3 * 1.0e5 * M_PI / 4.0 * 16.0e-6, 1.0,
       "a glue point of 1.26 g between 7.85 g cubes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("deck.k", c.deck);
    const auto r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const double mass = 2.0 * c.body + c.connector, momentum = (c.body + 0.5 * c.connector) * c.v;
    size_t totals = 0;
    for (const auto& row : number_rows(read(folder_ / "part.out"))) {
      if (row.size() != 30 || row[1] != 0.0) continue;
      ++totals;
      EXPECT_NEAR(row[3], mass, 5e-5 * mass) << row[0];
      EXPECT_NEAR(row[17], momentum, 5e-5 * momentum) << row[0];
      EXPECT_NEAR(row[15], 0.0, 1e-9 * momentum) << row[0];
    }
    EXPECT_GT(totals, 10u);
    const auto energy = number_rows(read(folder_ / "energy.out"));
    ASSERT_GT(energy.size(), 10u);
    const double start = energy[0].back();
    EXPECT_NEAR(start, 0.5 * (c.body + 0.5 * c.connector) * c.v * c.v, 1e-5 * start);
    for (const auto& row : energy) {
      double largest = 0.0;
      for (size_t k = 1; k + 1 < row.size(); ++k) largest = std::max(largest, std::abs(row[k]));
      EXPECT_NEAR(row.back(), start, 0.01 * largest) << row[0];
    }
  }
}

}  // namespace connector_mass_sums_run_test
