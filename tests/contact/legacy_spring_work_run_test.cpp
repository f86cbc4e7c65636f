// The normal springs of *CONTACT_LEGACY book the work their forces do, as
// those of *CONTACT: two cubes started inside each other are pushed apart
// without the balance of "energy.out" moving (the springs' 1/2 k g^2 of
// the step once showed as energy from nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace legacy_spring_work_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// Columns of an "energy.out" row (time first).
constexpr int kinetic = 7, contact_elastic = 14, balance = 25;
// Column of the elastic contact energy in a "contact.out" row.
constexpr int row_elastic = 5;

class LegacySpringWork : public KestovaRun {};

TEST_F(LegacySpringWork, CubesStartedInsideEachOtherMakeNoEnergy) {
  struct Case {
    const char* name;
    const char* card;     // the interface's first card
    double given;         // the balance of the first row
    double kinetic_from;  // the least kinetic energy the push gives
  };
  const Case cases[] = {
      // Relative penalty: no force at time 0; the spring comes on already
      // compressed in the first step and gives out energy it never took in
      // (the balance stepped from 0 to 89 J).
      {"relative", "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n", 0.0, 30.0},
      // Penalty given: the spring holds 1/2 k g^2 at time 0 and its first
      // row has it (the balance fell from 1,500 J to 892 J, then 951 J).
      {"given", "6, 2, 6, 1, 0.0, 1.0e11, 0.0, 0.0\n", 1499.9, 500.0},
  };
  const std::string base = read(fs::path(KESTOVA_DECKS) / "contact" / "two_blocks_legacy_inside.k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck = kestova_run::replaced_once(base, "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n", c.card);
    write(std::string(c.name) + "/cubes.k", deck);
    const RunResult r = run_in(c.name, {"i=cubes.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = kestova_run::number_rows(read(folder_ / c.name / "energy.out"));
    ASSERT_GT(rows.size(), 15u) << "a row a step";
    double pushed = 0.0;
    for (const auto& row : rows) pushed = std::max(pushed, row[kinetic]);
    EXPECT_GT(pushed, c.kinetic_from) << "the spring pushes the cubes apart";
    EXPECT_NEAR(rows.front()[balance], c.given, 1e-4 * (c.given + pushed));
    for (const auto& row : rows)
      EXPECT_NEAR(row[balance], rows.front()[balance], 1e-4 * (c.given + pushed)) << "t " << row[0];
    // "contact.out" holds the same elastic energy, row by row.
    const auto contact_rows = kestova_run::number_rows(read(folder_ / c.name / "contact.out"));
    ASSERT_EQ(contact_rows.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
      EXPECT_FLOAT_EQ(contact_rows[k][row_elastic], rows[k][contact_elastic]) << "t " << rows[k][0];
  }
}

}  // namespace legacy_spring_work_run_test
