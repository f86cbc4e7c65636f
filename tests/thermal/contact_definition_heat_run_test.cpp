// Heat across *CONTACT through the binary: a cube held at 100 degrees falls
// on a cold one; the lower cube's thermal energy stays 0 until the cubes
// touch, grows at about h A dT while they touch, both one way and both
// ways, and is kept after they part. "energy.out" shows the heat put in by
// the prescribed temperatures as thermal work.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "contact/part_rows.h"
#include "run/kestova_run.h"

using kestova_run::KestovaRun;
using kestova_run::RunResult;

namespace {

using kestova_run::number_rows;
using contact_test::thermal_energy_rows;

// The card of the definition's functions and switches: wear functions,
// thermal function, edge angle, one-way flag, no-internal flag.
const std::string function_card = "0, 0, 8, 0.0, 0, 0\n";

}  // namespace

TEST_F(KestovaRun, ContactDefinitionCarriesHeatWhileTheCubesTouch) {
  copy_deck("two_blocks_contact_heat.k", "contact");
  const std::string deck = read(folder_ / "two_blocks_contact_heat.k");
  ASSERT_NE(deck.find(function_card), std::string::npos);
  struct Case {
    const char* name;
    const char* card;
  };
  // Contact both ways (each side's points search the other) and one way
  // (only the lower cube's points search) must carry the same heat per area.
  for (const Case& c : {Case{"both ways", "0, 0, 8, 0.0, 0, 0\n"}, Case{"one way", "0, 0, 8, 0.0, 1, 0\n"}}) {
    SCOPED_TRACE(c.name);
    std::string text = deck;
    text.replace(text.find(function_card), function_card.size(), c.card);
    write("case.k", text);
    const RunResult r = run({"i=case.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
    // The time in contact, from the rows of "contact.out" with a force; a
    // point within the contact tolerance may exchange heat one row earlier.
    double first = 1e20, last = 0.0;
    for (const auto& v : number_rows(read(folder_ / "contact.out"))) {
      ASSERT_GE(v.size(), 5u);
      if (v[4] > 0.0) {
        first = std::min(first, v[0]);
        last = std::max(last, v[0]);
      }
    }
    ASSERT_LT(first, last);
    const auto rows = thermal_energy_rows(read(folder_ / "part.out"), 1);
    ASSERT_GE(rows.size(), 20u);
    for (const auto& [t, heat] : rows)
      if (t < first - 1.2e-4) {
        EXPECT_EQ(heat, 0.0) << "heat before contact at t=" << t;
      }
    // h A dT = 1e6 x 1 x 100 W over the time in contact, known to a row of
    // "contact.out" at each end; kept after the cubes part.
    const double heat = rows.back().second;
    EXPECT_GT(heat, 0.8e8 * (last - first));
    EXPECT_LT(heat, 1.2e8 * (last - first + 2.3e-4));
    EXPECT_EQ(rows[rows.size() - 2].second, heat);

    // "energy.out": the prescribed temperatures put in rho c V x 100 =
    // 3.925e8 at once and then whatever the contact takes from the upper
    // cube, so the thermal work (column 12) equals the thermal energy of
    // the model (column 3) in every row.
    const auto energy = number_rows(read(folder_ / "energy.out"));
    ASSERT_GE(energy.size(), 20u);
    EXPECT_NEAR(energy.front()[12], 3.925e8, 1e4);
    for (const auto& v : energy) {
      ASSERT_EQ(v.size(), 26u);
      EXPECT_NEAR(v[12], v[3], 1e-4 * v[3]) << "t=" << v[0];
    }
  }

  // Without a thermal function the definition carries no heat.
  std::string text = deck;
  text.replace(text.find(function_card), function_card.size(), "0, 0, 0, 0.0, 0, 0\n");
  write("no_function.k", text);
  const RunResult without = run({"i=no_function.k"});
  ASSERT_EQ(without.exit_code, 0) << without.output;
  for (const auto& [t, h] : thermal_energy_rows(read(folder_ / "part.out"), 1)) EXPECT_EQ(h, 0.0) << t;
}
