// SPR connectors through the kestova executable: the softening law against
// its closed form (peak Fn at damage xin, the secant on unloading), no
// force from a rigid motion, the work taken up booked in energy.out,
// momentum kept, the capture bounds and the input checks.
#include <cmath>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace spr_connectors_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;
using namespace connector_decks;

std::string spr_blocks() { return deck_text("spr_blocks.k"); }

const std::string spr_cards = "    9,    1,    2,    8,    0,    0,    0\n"
                              "  0.006, 0.006, 0.0, 200.0, 100.0, 1.0e-5, 1.0e-5, 0.3\n";
const std::string system_card = "    8, 0.004, 0.0045, 0.005, 0, 0\n";
constexpr double fn = 200.0, dn = 1.0e-5, xin = 0.3;

// The normal force level at damage l.
double level(double l) {
  if (l >= 1.0) return 0.0;
  return l < xin ? fn * (1.0 - std::pow(1.0 - l / xin, 6.0)) : fn * (1.0 - (l - xin) / (1.0 - xin));
}

// The energy the normal law dissipates up to damage l along the axis: the
// work under the law to the opening l dn, less the triangle under the
// secant at l that unloading gives back.
double dissipated(double l) {
  const double past = std::max(0.0, l - xin), before = std::min(l, xin);
  const double work = fn * dn * (before - xin / 7.0 * (1.0 - std::pow(1.0 - before / xin, 7.0)) + past -
                                 past * past / (2.0 * (1.0 - xin)));
  return work - 0.5 * level(l) * l * dn;
}

// Rows: time, ID, damage, Fx, Fy, Fz, Mx, My, Mz, |N|, |t|, dissipated energy.
std::vector<std::vector<double>> spr_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 12 && r[1] == 9.0) rows.push_back(r);
  return rows;
}

// Opened along its axis and closed again: the first step writes nothing;
// the force follows Fn (1 - (1 - l / xin)^6) up to Fn at l = xin and falls
// linearly after it, l = N / dn; on the way back it follows the secant
// through zero opening and the damage stays. The dissipated energy (the
// last column of "spr.out", energy.out's point-connector column) is the
// work less the secant's triangle: it grows with the damage and stays as
// the connector unloads, while the triangle is in energy.out's elastic
// column.
class SprLaw : public SingleThreadRun {
 protected:
  void law_and_secant(const std::string& blocks);
};

void SprLaw::law_and_secant(const std::string& blocks) {
  std::string deck = driven(blocks, "    0.0, 0.1\n    6.0e-5, 0.1\n    6.0e-5, -0.1\n    1.0, -0.1\n");
  deck = replaced(deck, "   3.0e-5\n", "   1.0e-4\n");
  write("out/deck.k", deck);
  const auto r = run_in("out", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = spr_rows(read(folder_ / "out" / "spr.out"));
  ASSERT_GT(rows.size(), 40u);
  EXPECT_GT(rows[0][0], 0.0);  // nothing at t = 0
  double peak = 0.0, largest = 0.0;
  for (const auto& row : rows) {
    const double opening = row[9];
    EXPECT_NEAR(row[3], 0.0, 1e-6 * fn);
    EXPECT_NEAR(row[4], 0.0, 1e-6 * fn);
    EXPECT_GE(row[2], largest);  // the damage never falls
    largest = std::max(largest, row[2]);
    peak = std::max(peak, row[5]);
    if (row[0] < 5.9e-5) {
      // (the rows hold five digits)
      EXPECT_NEAR(row[2], opening / dn, 1e-4) << row[0];
      EXPECT_NEAR(row[5], level(opening / dn), 2e-4 * fn) << row[0];
    } else if (row[0] > 6.1e-5) {
      EXPECT_NEAR(row[5], level(row[2]) / (dn * row[2]) * opening, 2e-4 * fn) << row[0];
    }
  }
  EXPECT_LE(peak, fn * (1.0 + 1e-12));
  EXPECT_GT(peak, 0.99 * fn);
  EXPECT_NEAR(largest, 0.6, 0.02);
  EXPECT_LT(rows.back()[9], 0.5 * 0.6 * dn);  // well back on the secant
  // The work of the explicit steps along the softening branch differs from
  // the law's integral by a fraction of a per cent, and on the secant it is
  // the exact triangle: the unloading's dissipation stays; the work the
  // connector gave back (several tenths of it) stays out.
  const double lost = dissipated(largest);
  for (const auto& row : rows) {
    EXPECT_NEAR(row[11], dissipated(row[2]), 0.01 * lost + 0.005 * dissipated(row[2])) << row[0];
  }
  const auto energy = number_rows(read(folder_ / "out" / "energy.out"));
  ASSERT_GT(energy.size(), 40u);
  const auto& last = energy.back();
  EXPECT_NEAR(last[last.size() - 2], lost, 0.01 * lost);
  // Both files hold the work up to the row's time: the dissipated columns
  // agree row by row, and the balance stays put as the driven block turns
  // (the work must read the velocities of the half step before, not the
  // prescribed ones of the half step after).
  size_t matched = 0;
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), 0.0, 1e-3 * lost) << row[0];
    for (const auto& s : rows)
      if (std::abs(s[0] - row[0]) < 1e-12) {
        EXPECT_NEAR(row[row.size() - 2], s[11], 2e-5 * lost) << row[0];
        ++matched;
      }
  }
  EXPECT_EQ(matched, rows.size());
  const double triangle = 0.5 * rows.back()[5] * rows.back()[9];
  EXPECT_NEAR(last[1], triangle, 0.05 * triangle + 0.01 * lost);
}

TEST_F(SprLaw, SprForceFollowsTheLawAndItsSecant) {
  struct Case {
    std::string deck;
    const char* why;
  };
  // R 0.1 mm takes no node: each side falls back to the element whose middle
  // surface the axis crosses within h = 3 mm.
  const Case cases[] = {{spr_blocks(), "cylinder groups"},
                        {replaced(spr_blocks(), "  0.006, 0.006, 0.0,", "  0.0001, 0.003, 0.0,"), "carrier elements"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    law_and_secant(c.deck);
  }
}

// The blocks fly apart and break the connector: energy.out's balance is back
// at the initial kinetic energy with the connector's work in the point
// connector column (equal to the work column of "spr.out"), and the total
// momentum stays 0. Flying together, the blocks load nothing: the group
// centres lie on the axis.
TEST_F(SingleThreadRun, SprWorkBalancesAndARigidMotionCarriesNothing) {
  write("deck.k", spr_blocks());
  auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = spr_rows(read(folder_ / "spr.out"));
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows.back()[2], 1.0);
  EXPECT_EQ(rows.back()[5], 0.0);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 20u);
  const double start = energy[0].back();
  EXPECT_NEAR(start, 3.925e-3, 1e-6);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 0.05 * start) << row[0];
  EXPECT_NEAR(energy.back().back(), start, 1e-3 * start);
  const double work = energy.back()[energy.back().size() - 2];
  EXPECT_GT(work, 0.5e-3);
  EXPECT_NEAR(rows.back()[11], work, 1e-5 * work);
  for (const auto& row : number_rows(read(folder_ / "part.out"))) {
    if (row.size() <= 22 || row[1] != 0.0) continue;
    for (int k = 15; k <= 17; ++k) EXPECT_NEAR(row[k], 0.0, 1e-10) << row[0];
  }
  const std::string section = "[ SPR CONNECTORS ]\n\n  CONNECTOR ID                9\n  TITLE                       rivet\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos);
  // Both blocks at 1 m/s along x and z.
  fs::remove_all(folder_ / "rigid");
  std::string deck = replaced(spr_blocks(), "    6,    1,   0.0, 0.0, -1.0,", "    6,    1,   1.0, 0.0, 1.0,");
  write("rigid/deck.k", replaced(deck, "    6,    2,   0.0, 0.0, 1.0,", "    6,    2,   1.0, 0.0, 1.0,"));
  r = run_in("rigid", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto still = spr_rows(read(folder_ / "rigid" / "spr.out"));
  ASSERT_GT(still.size(), 20u);
  for (const auto& row : still) {
    EXPECT_LT(row[2], 1e-9) << row[0];
    for (int k = 3; k <= 5; ++k) EXPECT_NEAR(row[k], 0.0, 1e-6 * fn) << row[0];
  }
}

// A connector whose cylinder takes no node and whose axis crosses no element
// of a part stops with message 21; the other input errors.
TEST_F(SingleThreadRun, SprInputErrors) {
  struct Case {
    std::string deck, message;
  };
  const Case cases[] = {
      {replaced(spr_blocks(), system_card, "    8, 0.05, 0.05, 0.005, 0, 0\n"),
       "Can not find enough nodes near origin of coordinate system"},
      {replaced(spr_blocks(), "    9,    1,    2,    8,", "    9,    1,    2,   99,"), "Invalid coodinate system ID"},
      {replaced(spr_blocks(), "    9,    1,    2,    8,", "    9,    7,    2,    8,"), "Invalid part ID"},
      {replaced(spr_blocks(), "100.0, 1.0e-5, 1.0e-5, 0.3\n", "100.0, 0.0, 1.0e-5, 0.3\n"), "Invalid value"},
      {replaced(spr_blocks(), "100.0, 1.0e-5, 1.0e-5, 0.3\n", "100.0, 1.0e-5, 1.0e-5, 1.0\n"), "Invalid value"},
      {replaced(spr_blocks(), "  0.3, 1.0, 1.0, 1.0,", "  0.3, 0.0, 1.0, 1.0,"), "Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(folder_ / "out");
    write("out/deck.k", replaced(c.deck, "   3.0e-5\n", "   2.0e-6\n"));
    const auto r = run_in("out", {"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Error in command *CONNECTOR_SPR"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

// A restart from the dump at half time keeps the gap of the first step and
// the work so far: its rows are those of the uninterrupted run.
TEST_F(SingleThreadRun, SprRowsAfterRestart) {
  fs::create_directories(folder_ / "whole");
  write("whole/deck.k", replaced(spr_blocks(), "   1.0e-5, 1.0e-6, 1.0\n", "   1.0e-5, 1.0e-6, 1.5e-5\n"));
  auto r = run_in("whole", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  r = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"spr.out", "energy.out"}) {
    const auto whole = number_rows(read(folder_ / "whole" / file));
    EXPECT_GT(whole.size(), 20u) << file;
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), whole) << file;
  }
}
}  // namespace spr_connectors_run_test
