// *CONTACT_LEGACY through the binary: a cube dropped on another one is
// pushed back without passing into it, the interface's force shows in
// "contact.out" only while the cubes touch, and several interfaces give
// the same results run after run.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "contact/part_rows.h"
#include "run/kestova_run.h"

using kestova_run::KestovaRun;
using kestova_run::RunResult;

namespace {

using kestova_run::number_rows;
using contact_test::part_rows;
using contact_test::PartRow;

// Closest distance of the two cubes' centres over the run.
double closest_centres(const std::vector<PartRow>& rows) {
  double closest = 1e20, lower_z = 0.0;
  for (const PartRow& row : rows) {
    if (row.part == 1) lower_z = row.cz;
    if (row.part == 2) closest = std::min(closest, row.cz - lower_z);
  }
  return closest;
}

}  // namespace

TEST_F(KestovaRun, LegacyContactStopsADroppedCubeAndReportsItsForce) {
  copy_deck("two_blocks_legacy.k", "contact");
  const RunResult r = run({"i=two_blocks_legacy.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<PartRow> rows = part_rows(read(folder_ / "part.out"));
  ASSERT_GE(rows.size(), 20u);
  // The centres start 1.1 apart; touching cubes have them 1.0 apart.
  const double closest = closest_centres(rows);
  EXPECT_GT(closest, 0.98) << "the upper cube passed into the lower one";
  EXPECT_LT(closest, 1.01) << "the cubes met";
  EXPECT_GT(rows.back().vz, rows[rows.size() - 2].vz) << "the cubes move apart at the end";

  // contact.out: the interface's list line, no force before the cubes meet
  // (about 5 ms), an upward push on the slave cube's faces while they touch.
  const std::string contact_out = read(folder_ / "contact.out");
  EXPECT_NE(contact_out.find("#%Cubes (1)"), std::string::npos) << contact_out;
  int touching = 0;
  for (const auto& v : number_rows(contact_out)) {
    ASSERT_GE(v.size(), 5u);
    if (v[0] < 4.9e-3) {
      EXPECT_EQ(v[4], 0.0) << "force before contact at t=" << v[0];
    }
    if (v[4] > 0.0) ++touching;
  }
  EXPECT_GE(touching, 3) << contact_out;
  const std::string info = read(folder_ / "kestova.info");
  for (const char* line : {"  Penalty coefficient         0.1", "  Damping                     0.05",
                           "  Number of slave nodes       8", "  Number of master faces      6"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

TEST_F(KestovaRun, SeveralLegacyInterfacesGiveTheSameResultsRunAfterRun) {
  copy_deck("two_blocks_legacy_both_ways.k", "contact");
  const RunResult first = run({"i=two_blocks_legacy_both_ways.k"});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const std::string part_out = read(folder_ / "part.out");
  const std::string contact_out = read(folder_ / "contact.out");
  EXPECT_GT(closest_centres(part_rows(part_out)), 0.98);
  for (int run_count = 0; run_count < 2; ++run_count) {
    const RunResult again = run({"i=two_blocks_legacy_both_ways.k"});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(read(folder_ / "part.out"), part_out);
    EXPECT_EQ(read(folder_ / "contact.out"), contact_out);
  }
}

TEST_F(KestovaRun, InitialPenetrationReportListsTheReleasedNodesOnce) {
  copy_deck("two_blocks_overlap.k", "contact");
  const RunResult r = run({"i=two_blocks_overlap.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string att = read(folder_ / "kestova.att");
  const std::string golden =
      "  total number of penetrating nodes:                      4         \n"
      "  number of released nodes:                               4         \n"
      "\n"
      "Released nodes in contact interface 3         \n"
      "Slave node ID   Penetration vector  \n"
      "           11   0.0000E+00  0.0000E+00  0.2000E-02\n"
      "           12   0.0000E+00  0.0000E+00  0.2000E-02\n"
      "           13   0.0000E+00  0.0000E+00  0.2000E-02\n"
      "           14   0.0000E+00  0.0000E+00  0.2000E-02\n";
  EXPECT_NE(att.find(golden), std::string::npos) << att;
  EXPECT_NE(att.find("  largest initial penetration:                            0.00200000"), std::string::npos);
  // Written in the first step only.
  const std::string title = "There are initial penetrations in contact interface 3";
  ASSERT_NE(att.find(title), std::string::npos) << att;
  EXPECT_EQ(att.find(title, att.find(title) + 1), std::string::npos) << att;
}

// Released deeper than a hundredth of the face size: listed as well (the
// four nodes 0.05 inside went without a message).
TEST_F(KestovaRun, InitialPenetrationReportListsNodesReleasedDeep) {
  copy_deck("two_blocks_overlap.k", "contact");
  std::string deck = read(folder_ / "two_blocks_overlap.k");
  for (const char* z : {"0.998", "1.998"}) {
    const std::string from = std::string(", ") + z + "\n", to = z[0] == '0' ? ", 0.95\n" : ", 1.95\n";
    for (size_t at; (at = deck.find(from)) != std::string::npos;) deck.replace(at, from.size(), to);
  }
  write("deep.k", deck);
  const RunResult r = run({"i=deep.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string att = read(folder_ / "kestova.att");
  EXPECT_NE(att.find("  number of released nodes:                               4         \n"), std::string::npos) << att;
  EXPECT_NE(att.find("           11   0.0000E+00  0.0000E+00  0.5000E-01\n"), std::string::npos) << att;
  EXPECT_NE(att.find("  largest initial penetration:                            0.05000000"), std::string::npos) << att;
}

TEST_F(KestovaRun, InterfaceBeforeItsBirthTimeLeavesTheCubesAlone) {
  copy_deck("two_blocks_legacy.k", "contact");
  std::string deck = read(folder_ / "two_blocks_legacy.k");
  const std::string card = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "6, 2, 6, 1, 0.0, 0.0, 1.0, 0.0");
  write("late.k", deck);
  const RunResult r = run({"i=late.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // No force, no penetration, dt written as 0 (none found) in every row.
  for (const auto& v : number_rows(read(folder_ / "contact.out"))) {
    ASSERT_GE(v.size(), 16u);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(v[4], 0.0);
    EXPECT_EQ(v[13], 0.0) << "dt";
    EXPECT_EQ(v[14], 0.0) << "max pene";
  }
  EXPECT_LT(closest_centres(part_rows(read(folder_ / "part.out"))), 0.95) << "the cubes passed into each other";
}

namespace {

// The dropped-cube deck with the upper cube also sliding along x at 50 m/s
// and the friction of the interface given by `friction` (a coefficient or
// crv(7)), with `function` as the body of *FUNCTION 7 when not empty.
std::string sliding_deck(const std::string& deck, const std::string& friction, const std::string& function) {
  std::string text = deck;
  const std::string velocity = "6, 2, 0.0, 0.0, -20.0", card = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0";
  text.replace(text.find(velocity), velocity.size(), "6, 2, 50.0, 0.0, -20.0");
  text.replace(text.find(card), card.size(), "6, 2, 6, 1, " + friction + ", 0.0, 0.0, 0.0");
  if (!function.empty()) text.replace(text.find("*TIME"), 5, "*FUNCTION\n7\n" + function + "\n*TIME");
  return text;
}

}  // namespace

TEST_F(KestovaRun, LegacyFrictionFunctionActsAsItsValueAndWorkKeepsGrowing) {
  copy_deck("two_blocks_legacy.k", "contact");
  const std::string deck = read(folder_ / "two_blocks_legacy.k");
  ASSERT_NE(deck.find("6, 2, 0.0, 0.0, -20.0"), std::string::npos);
  const auto contact_out = [&](const std::string& friction, const std::string& function) {
    write("slide.k", sliding_deck(deck, friction, function));
    const RunResult r = run({"i=slide.k"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return read(folder_ / "contact.out");
  };
  // The interface stores the function's ID as a negative friction and
  // evaluates the function: a function of value 0.3 gives the rows of the
  // coefficient 0.3, a function of value 0 no friction work at all.
  const std::string coefficient = contact_out("0.3", "");
  const std::string function = contact_out("crv(7)", "0.3");
  const std::string frictionless = contact_out("crv(7)", "0.0");
  const auto rows = number_rows(coefficient);
  ASSERT_EQ(number_rows(function), rows);
  for (const auto& v : number_rows(frictionless)) EXPECT_EQ(v[6], 0.0) << "friction work at t=" << v[0];
  // Friction work: zero before contact, growing while the cubes slide on
  // each other, and kept as the run total after they part.
  double largest = 0.0;
  int growing = 0;
  for (size_t k = 1; k < rows.size(); ++k) {
    EXPECT_GE(rows[k][6], rows[k - 1][6]) << "t=" << rows[k][0];
    if (rows[k][6] > rows[k - 1][6]) ++growing;
    if (rows[k][0] < 4.9e-3) {
      EXPECT_EQ(rows[k][6], 0.0);
    }
    largest = std::max(largest, rows[k][6]);
  }
  EXPECT_GE(growing, 2) << coefficient;
  EXPECT_GT(largest, 0.0);
  EXPECT_EQ(rows.back()[6], largest);
  EXPECT_EQ(rows.back()[4], 0.0) << "the cubes have parted at the end";
}

TEST_F(KestovaRun, LegacyOptionTwoCountsBothCopiesAndListsEachNodeOnce) {
  copy_deck("two_blocks_overlap.k", "contact");
  std::string deck = read(folder_ / "two_blocks_overlap.k");
  const std::string card = "0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "2, 0.0, 0, 0, 0.0, 0.0, 0.0, 0");
  write("paired.k", deck);
  const RunResult r = run({"i=paired.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Both copies of the four bottom nodes are released and counted; each
  // node is listed once.
  const std::string att = read(folder_ / "kestova.att");
  EXPECT_NE(att.find("  total number of penetrating nodes:                      8"), std::string::npos) << att;
  EXPECT_NE(att.find("  number of released nodes:                               8"), std::string::npos) << att;
  for (const char* node : {"\n           11 ", "\n           14 "}) {
    ASSERT_NE(att.find(node), std::string::npos) << att;
    EXPECT_EQ(att.find(node, att.find(node) + 1), std::string::npos) << att;
  }
}

TEST_F(KestovaRun, LegacyPositivePenaltyGivesNoForceAtTimeZero) {
  // The overlapping cubes with a max initial penetration of 0.01: the upper
  // cube's bottom nodes start in contact, 0.002 deep. The relative penalty
  // (positive) pushes only from the second step on; the absolute one
  // (negative) already in the first.
  copy_deck("two_blocks_overlap.k", "contact");
  const std::string deck = read(folder_ / "two_blocks_overlap.k");
  const std::string card1 = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0", card2 = "0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0";
  ASSERT_NE(deck.find(card1), std::string::npos);
  const struct Case {
    std::string penalty;
    bool force_at_start;
  } cases[] = {{"0.0", false}, {"-1.0e9", true}};
  for (const Case& c : cases) {
    std::string text = deck;
    text.replace(text.find(card1), card1.size(), "6, 2, 6, 1, 0.0, " + c.penalty + ", 0.0, 0.0");
    text.replace(text.find(card2), card2.size(), "0, 0.0, 0, 0, 0.0, 0.01, 0.0, 0");
    text.replace(text.find("1.0e-4"), 6, "1.0e-3");
    write("start.k", text);
    const RunResult r = run({"i=start.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / "contact.out"));
    ASSERT_GE(rows.size(), 3u);
    ASSERT_EQ(rows[0][0], 0.0);
    EXPECT_EQ(rows[0][4] != 0.0, c.force_at_start) << c.penalty;
    EXPECT_GT(rows[2][4], 0.0) << c.penalty << ": pushed apart later";
  }
}

TEST_F(KestovaRun, LegacyEdgeContactStopsCrossingRidges) {
  // Centres 1.514 apart at the start, 1.414 when the ridges touch.
  copy_deck("crossing_ridges_legacy.k", "contact");
  const RunResult r = run({"i=crossing_ridges_legacy.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double closest = closest_centres(part_rows(read(folder_ / "part.out")));
  EXPECT_GT(closest, 1.38) << "the ridges passed into each other";
  EXPECT_LT(closest, 1.42) << "the ridges met";
  bool pushed = false;
  for (const auto& v : number_rows(read(folder_ / "contact.out"))) pushed = pushed || v[4] > 0.0;
  EXPECT_TRUE(pushed);

  // Without sharp edges only the node-to-face check acts, and no node meets
  // a face: the ridges pass into each other for the rest of the run (0.1
  // in its last 5 ms).
  std::string deck = read(folder_ / "crossing_ridges_legacy.k");
  const std::string card = "0, 0.0, 0, 0, 0.0, 0.0, 10.0, 0";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0");
  write("no_edges.k", deck);
  const RunResult without = run({"i=no_edges.k"});
  ASSERT_EQ(without.exit_code, 0) << without.output;
  EXPECT_LT(closest_centres(part_rows(read(folder_ / "part.out"))), 1.35);
}

TEST_F(KestovaRun, InitialContactSeedsTheTrackedFaceAndTheSticking) {
  // The overlapping cubes, the upper one's bottom nodes 0.002 deep and held
  // in contact from the start (absolute penalty, friction 0.5). Seeded with
  // a sticking displacement of 1e-4 along x on the top face of the lower
  // cube, they are pushed sideways in the very first step; unseeded, or
  // seeded on a face that is not a master face, they are not. An entry
  // naming an unknown node is skipped.
  copy_deck("two_blocks_overlap.k", "contact");
  const std::string deck = read(folder_ / "two_blocks_overlap.k");
  const std::string card1 = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0", card2 = "0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0";
  ASSERT_NE(deck.find(card1), std::string::npos);
  const auto seeds = [](const std::string& face) {
    std::string block = "*INITIAL_CONTACT_LEGACY\n99, 5, 6, 7, 8, -0.002, 1.0e-4, 0.0, 0.0\n";
    for (const char* node : {"11", "12", "13", "14"})
      block += std::string(node) + ", " + face + ", -0.002, 1.0e-4, 0.0, 0.0\n";
    return block;
  };
  const struct Case {
    std::string block;
    bool pushed_sideways;
  } cases[] = {{"", false}, {seeds("5, 6, 7, 8"), true}, {seeds("1, 2, 3, 4"), false}};
  for (const Case& c : cases) {
    std::string text = deck;
    text.replace(text.find(card1), card1.size(), "6, 2, 6, 1, 0.5, -1.0e9, 0.0, 0.0");
    text.replace(text.find(card2), card2.size(), "0, 0.0, 0, 0, 0.0, 0.01, 0.0, 0");
    text.replace(text.find("*TIME"), 5, c.block + "*TIME");
    write("seeded.k", text);
    const RunResult r = run({"i=seeded.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / "contact.out"));
    ASSERT_GE(rows.size(), 1u);
    ASSERT_EQ(rows[0][0], 0.0);
    EXPECT_GT(rows[0][4], 0.0) << c.block;
    // Unseeded, only rounding leaves a sideways force.
    EXPECT_EQ(rows[0][2] > 0.01 * rows[0][4], c.pushed_sideways) << c.block << rows[0][2] << " " << rows[0][4];
  }
}

namespace {

using contact_test::thermal_energy_rows;

}  // namespace

TEST_F(KestovaRun, LegacyInterfaceCarriesHeatWhileTheCubesTouch) {
  copy_deck("two_blocks_legacy_heat.k", "contact");
  const RunResult r = run({"i=two_blocks_legacy_heat.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The time in contact, from the rows of "contact.out" with a force.
  double first = 1e20, last = 0.0;
  for (const auto& v : number_rows(read(folder_ / "contact.out")))
    if (v[4] > 0.0) {
      first = std::min(first, v[0]);
      last = std::max(last, v[0]);
    }
  ASSERT_LT(first, last);
  const auto rows = thermal_energy_rows(read(folder_ / "part.out"), 1);
  ASSERT_GE(rows.size(), 20u);
  // A node within the contact tolerance of the face already exchanges heat
  // (at pressure 0, where this function is not 0): allow two rows early.
  for (const auto& [t, heat] : rows)
    if (t < first - 3e-4) {
      EXPECT_EQ(heat, 0.0) << "heat before contact at t=" << t;
    }
  // h A dT = 1e6 x 1 x 100 W over the time in contact (known to a few row
  // intervals), kept after the cubes part.
  const double heat = rows.back().second;
  EXPECT_GT(heat, 0.8e8 * (last - first));
  EXPECT_LT(heat, 1.2e8 * (last - first + 6e-4));
  EXPECT_EQ(rows[rows.size() - 2].second, heat);

  // Without a thermal function the interface carries no heat.
  std::string deck = read(folder_ / "two_blocks_legacy_heat.k");
  ASSERT_NE(deck.find("0, 0, 8\n"), std::string::npos);
  deck.replace(deck.find("0, 0, 8\n"), 8, "0, 0, 0\n");
  write("no_function.k", deck);
  const RunResult without = run({"i=no_function.k"});
  ASSERT_EQ(without.exit_code, 0) << without.output;
  for (const auto& [t, h] : thermal_energy_rows(read(folder_ / "part.out"), 1)) EXPECT_EQ(h, 0.0) << t;
}
