// A free end of linear hexahedra let go at once, at the default step
// (tests/decks/verify/free_end_release.k): a bar 2 x 2 elements across,
// held at one end, its free end pulled to an elastic strain of about 0.9 %
// and released within 10 ns, then ringing for 340 us (about 2300 steps).
// The release puts that strain into the mesh's highest modes, whose step
// phase lies beyond 2 pi / 3 at the default scale. Undamped, the
// central-difference step feeds them from the nonlinear terms of the
// element (the resonance of a mode that turns by a third of a period per
// step with its own square) and the balance of "energy.out" runs away; the
// artificial bulk viscosity damps them. The checks read every data row of
// "energy.out":
// - with the part's equation of state, whose pressure update carries the
//   bulk viscosity, the balance stays within 0.5 % of the external work and
//   the viscous work is positive and below it;
// - without it, the default bulk viscosity of the solids damps them too:
//   once the full release rings freely its balance stays within 0.5 % of
//   the external work of where it started, with the viscous work booked in
//   "plastic and viscous work" (before the default viscosity the balance
//   reached about 1200 J against 0.14 J); the balance of the whole run,
//   within 0.5 % with the equation of state, is 1.8 % without it (a
//   disabled test keeps that check);
// - released from a strain a thousand times smaller (where the nonlinear
//   terms are negligible) the bar without an equation of state rings with
//   its balance within 0.5 % of the external work: the default step lies
//   below the linear critical step of the free end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace free_end_release {

namespace fs = std::filesystem;
using kestova_run::RunResult;

// Columns of "energy.out" (time first).
constexpr size_t viscous_column = 2, external_work_column = 11;

// The load drops to 0 at 60 us; from 62 us on the bar rings freely.
constexpr double ringing_from = 62e-6;

struct Balance {
  size_t rows = 0;
  double external_work = 0.0;   // of the last row
  double viscous_work = 0.0;    // "plastic and viscous work" of the last row
  double worst_balance = 0.0;   // largest abs(balance) of any row
  // The largest change of the balance while the bar rings freely, from its
  // value in the first row of that time.
  double ringing_drift = 0.0;
  bool finite = true;
};

Balance read_balance(const std::string& text) {
  Balance b;
  bool ringing = false;
  double ringing_start = 0.0;
  for (const std::vector<double>& row : kestova_run::number_rows(text)) {
    if (row.size() <= external_work_column + 1) continue;
    ++b.rows;
    b.external_work = row[external_work_column];
    b.viscous_work = row[viscous_column];
    b.finite = b.finite && std::isfinite(row.back());
    b.worst_balance = std::max(b.worst_balance, std::fabs(row.back()));
    if (!ringing && row[0] >= ringing_from) {
      ringing = true;
      ringing_start = row.back();
    }
    if (ringing) b.ringing_drift = std::max(b.ringing_drift, std::fabs(row.back() - ringing_start));
  }
  return b;
}

class FreeEndRelease : public kestova_run::SingleThreadRun {
 protected:
  static std::string deck() { return read(fs::path(KESTOVA_DECKS) / "verify" / "free_end_release.k"); }

  // Without the part's equation of state: the default bulk viscosity.
  static std::string without_eos(const std::string& text) {
    return kestova_run::without_keyword(kestova_run::replaced_once(text, "\n1, 1, 1\n", "\n1, 1\n"),
                                        "*EOS_GRUNEISEN");
  }

  Balance run_deck(const std::string& where, const std::string& text) {
    write(fs::path(where) / "bar.k", text);
    const RunResult r = run_in(where, {"i=bar.k"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const Balance b = read_balance(read(folder_ / where / "energy.out"));
    std::printf("%s: %zu rows, external work %.5g J, viscous work %.5g J, worst balance %.5g J (%.3g %%), "
                "drift while ringing %.5g J (%.3g %%)\n",
                where.c_str(), b.rows, b.external_work, b.viscous_work, b.worst_balance,
                100.0 * b.worst_balance / b.external_work, b.ringing_drift,
                100.0 * b.ringing_drift / b.external_work);
    // 400 us of rows every 0.5 us.
    EXPECT_GE(b.rows, 790u);
    EXPECT_TRUE(b.finite);
    EXPECT_GT(b.external_work, 0.0);
    return b;
  }
};

TEST_F(FreeEndRelease, BulkViscosityKeepsTheBalanceAfterASuddenRelease) {
  const Balance b = run_deck("damped", deck());
  // The work of 3960 N over the end's stretch: about 0.15 J.
  EXPECT_NEAR(b.external_work, 0.146, 0.01);
  EXPECT_LE(b.worst_balance, 0.005 * b.external_work);
  EXPECT_GT(b.viscous_work, 0.0);
  EXPECT_LT(b.viscous_work, b.external_work);
}

TEST_F(FreeEndRelease, SmallReleaseRingsWithoutEquationOfStateAtTheDefaultStep) {
  const std::string text = kestova_run::replaced_once(without_eos(deck()), "\n1, 3, 1, 9, 3960\n", "\n1, 3, 1, 9, 3.96\n");
  const Balance b = run_deck("small", text);
  EXPECT_LE(b.worst_balance, 0.005 * b.external_work);
}

// The fault itself: without the default bulk viscosity the balance grew
// without bound once the bar rang freely (1241 J against 0.141 J of work,
// the run stopping at 305 us).
TEST_F(FreeEndRelease, FullReleaseWithoutEquationOfStateRingsWithoutGain) {
  const Balance b = run_deck("undamped", without_eos(deck()));
  EXPECT_NEAR(b.external_work, 0.146, 0.01);
  EXPECT_LE(b.ringing_drift, 0.005 * b.external_work);
  // The default bulk viscosity's work, booked as the pressure update books
  // its own.
  EXPECT_GT(b.viscous_work, 0.0);
  EXPECT_LT(b.viscous_work, b.external_work);
}

// The balance once jumped by 1.4 % of the work in the step of the release
// (to 1.8 % in all), while the stress work took the start's half of each
// step in the configuration after it (docs/conventions.md, "Stress work:
// the work of the nodal forces of the step's ends").
TEST_F(FreeEndRelease, FullReleaseWithoutEquationOfStateKeepsTheBalance) {
  const Balance b = run_deck("undamped_whole", without_eos(deck()));
  EXPECT_LE(b.worst_balance, 0.005 * b.external_work);
}

}  // namespace free_end_release
