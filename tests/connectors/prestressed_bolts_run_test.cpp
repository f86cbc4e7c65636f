// Pre-stressed bolts through the kestova executable: bolt and nut take
// equal and opposite loads s*Ab*curve (their momenta, energy balance), the
// bodies of a part, symmetry planes through and across the axis, the nut
// and hole face tolerances, the input checks, the report section and the
// pairs of the state output's bolt deck.
#include <cmath>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace prestressed_bolts_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;
using namespace connector_decks;

constexpr double bolt_load = 1.0e8 * 4.0e-6;  // s * Ab, curve value 1

// z momentum of each part (1 bolt, 2 nut, 0 total) in the last rows of
// part.out, and the step between its last two times.
struct Momenta {
  double bolt = 0.0, nut = 0.0, total = 0.0, time = 0.0, step = 0.0;
};

Momenta last_momenta(const std::string& text) {
  Momenta m;
  double previous = 0.0;
  for (const auto& row : number_rows(text)) {
    if (row.size() <= 22) continue;
    if (row[1] == 1.0) m.bolt = row[17];
    if (row[1] == 2.0) m.nut = row[17];
    if (row[1] == 0.0) {
      if (row[0] > m.time) previous = m.time;
      m.total = row[17];
      m.time = row[0];
    }
  }
  m.step = m.time - previous;
  return m;
}

// The bolt end is pulled down and the nut pushed up by s*Ab each: the
// momenta (velocities half a step behind the time) are -/+ s*Ab*(t - dt/2),
// the total stays 0, and energy.out balances the work of the loads.
TEST_F(SingleThreadRun, BoltAndNutTakeEqualAndOppositeLoads) {
  write("deck.k", deck_text("bolt_nut.k"));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Momenta m = last_momenta(read(folder_ / "part.out"));
  ASSERT_GT(m.time, 9.0e-6);
  const double impulse = bolt_load * (m.time - 0.5 * m.step);
  EXPECT_NEAR(m.bolt, -impulse, 2e-3 * impulse);
  EXPECT_NEAR(m.nut, impulse, 2e-3 * impulse);
  EXPECT_NEAR(m.total, 0.0, 1e-3 * impulse);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 8u);
  const double work = energy.back()[11];
  EXPECT_GT(work, 0.02);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), 0.0, 5e-3 * work) << row[0];
  const std::string section =
      "[ PRE-STRESSED BOLTS ]\n\n"
      "  BOLT PART ID                1\n"
      "  NUT PART ID                 2\n"
      "  Pre-stress curve ID         5\n"
      "  Curve scale factor          1.0000E+08\n"
      "  Start time                  0.0\n"
      "  End time                    1.0000E+20\n"
      "  Number of bolt/nut pairs    1\n\n"
      "  BOLT/NUT PAIR ID            1\n"
      "  Bolt area                   4.0000E-06\n"
      "  Nut area                    0.0000176\n\n"
      "  Bolt face list:\n"
      "         1         4         3         2\n\n"
      "  Nut face list:\n"
      "        55        61        63        59\n"
      "        55        59        72        70\n"
      "        61        73        75        63\n"
      "        70        72        75        73\n\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos) << read(folder_ / "kestova.info");
  EXPECT_EQ(read(folder_ / "kestova_state_bolt1.k"),
            "*MERGE\n\"bolt (3,1)\"\nG, 10001, G, 10002\n*GEOMETRY_SEED_NODE\n10001\n"
            "75, 0, 95.0\n*GEOMETRY_SEED_NODE\n10002\n42, 0, 95.0\n*END\n");
}

// The Bolt and Nut area lines of the run report.
std::string areas(const std::string& info) {
  std::string out;
  for (size_t at = info.find("  Bolt area"); at != std::string::npos; at = info.find("  Bolt area", at + 1)) {
    const size_t end = info.find("\n\n", at);
    out += info.substr(at, end - at) + "\n";
  }
  return out;
}

const std::string full_areas = "  Bolt area                   4.0000E-06\n  Nut area                    0.0000176\n";

// Two bolts and nuts in one bolt part and one nut part are two pairs; a
// half model on a plane through the axis reports the areas of the full
// bolt (copies 2) and carries half the load; a plane across the axis (the
// bolt end on z = 0) is dropped: the bolt is analysed unmirrored.
TEST_F(SingleThreadRun, BodiesAndSymmetryPlanes) {
  write("two/deck.k", deck_text("two_bolts.k"));
  auto r = run_in("two", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "two" / "kestova.info");
  EXPECT_NE(info.find("  Number of bolt/nut pairs    2\n"), std::string::npos);
  EXPECT_EQ(areas(info), full_areas + full_areas);
  const std::string bolts = read(folder_ / "two" / "kestova_state_bolt1.k");
  EXPECT_NE(bolts.find("\"bolt (3,1)\"\nG, 10001, G, 10002\n"), std::string::npos) << bolts;
  EXPECT_NE(bolts.find("\"bolt (3,2)\"\nG, 10003, G, 10004\n"), std::string::npos) << bolts;
  Momenta m = last_momenta(read(folder_ / "two" / "part.out"));
  double impulse = 2.0 * bolt_load * (m.time - 0.5 * m.step);
  EXPECT_NEAR(m.nut, impulse, 2e-3 * impulse);
  EXPECT_NEAR(m.total, 0.0, 1e-3 * impulse);

  write("half/deck.k", deck_text("bolt_nut_half.k"));
  r = run_in("half", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(areas(read(folder_ / "half" / "kestova.info")), full_areas);
  m = last_momenta(read(folder_ / "half" / "part.out"));
  impulse = 0.5 * bolt_load * (m.time - 0.5 * m.step);
  EXPECT_NEAR(m.nut, impulse, 2e-3 * impulse);
  EXPECT_NEAR(m.bolt, -impulse, 2e-3 * impulse);

  write("across/deck.k", replaced(deck_text("bolt_nut.k"), "*TIME\n", "*BC_SYMMETRY\n    3\n*TIME\n"));
  r = run_in("across", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(areas(read(folder_ / "across" / "kestova.info")), full_areas);
}

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// bolt_nut.k with the nut's hole faces at r from the axis (mm) and the
// given command and card.
std::string hole_at(const std::string& r, const std::string& command) {
  std::string deck = replaced_all(deck_text("bolt_nut.k"), "0.0011,", "0." + r + ",");
  return replaced(deck, "*PRESTRESS_BOLT\n", command + "\n");
}

// *PRESTRESS_BLIND_HOLE_BOLT with the nut ring as the hole part: the same
// loads (momenta), its own report section and a bolt-deck pair without
// entry and bolt numbers. Face tolerances about Rb = sqrt(4/pi) mm: a nut
// face must lie strictly within 10 %, a hole face within 30 %.
TEST_F(SingleThreadRun, BlindHoleBoltAndFaceTolerances) {
  write("blind/deck.k", hole_at("0011", "*PRESTRESS_BLIND_HOLE_BOLT"));
  auto r = run_in("blind", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Momenta m = last_momenta(read(folder_ / "blind" / "part.out"));
  const double impulse = bolt_load * (m.time - 0.5 * m.step);
  EXPECT_NEAR(m.bolt, -impulse, 2e-3 * impulse);
  EXPECT_NEAR(m.nut, impulse, 2e-3 * impulse);
  const std::string info = read(folder_ / "blind" / "kestova.info");
  const std::string head =
      "[ PRE-STRESSED BLIND HOLE BOLTS ]\n\n  BOLT PART ID                1\n  HOLE PART ID                2\n"
      "  Pre-stress curve ID         5\n";
  EXPECT_NE(info.find(head), std::string::npos) << info;
  EXPECT_NE(info.find("  Number of bolt/hole pairs   1\n\n  BOLT/HOLE PAIR ID           1\n"
                      "  Bolt area                   4.0000E-06\n  Hole area                   0.0000176\n"),
            std::string::npos)
      << info;
  EXPECT_NE(read(folder_ / "blind" / "kestova_state_bolt1.k").find("\"bolt (0,0)\"\n"), std::string::npos);
  struct Case {
    const char* r;  // hole half-width, mm
    const char* command;
    bool paired;
  };
  const Case cases[] = {
      {"00124009", "*PRESTRESS_BOLT", true},              // 9.9 % beyond Rb
      {"00124235", "*PRESTRESS_BOLT", false},             // 10.1 %
      {"00101667", "*PRESTRESS_BOLT", true},              // 9.9 % within
      {"00146576", "*PRESTRESS_BLIND_HOLE_BOLT", true},   // 29.9 %
      {"00146802", "*PRESTRESS_BLIND_HOLE_BOLT", false},  // 30.1 %
      {"00079099", "*PRESTRESS_BLIND_HOLE_BOLT", true},   // 29.9 % within
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    fs::remove_all(folder_ / "out");
    write("out/deck.k", replaced(hole_at(c.r, c.command), "   1.0e-5\n", "   1.0e-7\n"));
    r = run_in("out", {"i=deck.k"});
    EXPECT_EQ(r.exit_code == 0, c.paired) << r.output;
    EXPECT_EQ(r.output.find("Failed to find nut near bolt node") == std::string::npos, c.paired) << r.output;
  }
}

// Stops: bolts and nuts of unequal number (72), no nut face within 10 % of
// the bolt radius (96: the bolt part as its own nut, its shank faces 11.3 %
// off), a bolt node shared with an element of a third part (226), a bolt
// node on three symmetry planes (82), unknown part and curve.
TEST_F(SingleThreadRun, PrestressedBoltInputErrors) {
  const std::string card = "    1,    2,    5, 1.0e8, 0.0, 0.0\n";
  // Element 6 (a head corner) moved to a part 3 of its own.
  const std::string third_part =
      replaced(replaced(deck_text("bolt_nut.k"), "\n     6,    1,", "\n     6,    3,"), "*MAT_ELASTIC",
               "*PART\n\"Washer\"\n    3,    1\n*MAT_ELASTIC");
  // The second nut of two_bolts.k (elements 37 to 44) moved to part 3.
  std::string one_nut = deck_text("two_bolts.k");
  for (int e = 37; e <= 44; ++e)
    one_nut = replaced(one_nut, "\n    " + std::to_string(e) + ",    2,", "\n    " + std::to_string(e) + ",    3,");
  one_nut = replaced(one_nut, "*MAT_ELASTIC", "*PART\n\"Spare nut\"\n    3,    1\n*MAT_ELASTIC");
  struct Case {
    std::string deck, message;
  };
  const Case cases[] = {
      {one_nut, "Number of bolts and nuts do not match"},
      {replaced(deck_text("bolt_nut.k"), card, "    1,    1,    5, 1.0e8, 0.0, 0.0\n"),
       "Failed to find nut near bolt node"},
      {third_part, "Bolt node merged to an element in a different part"},
      {replaced(deck_text("bolt_nut_half.k"), "*BC_SYMMETRY\n    1\n", "*BC_SYMMETRY\n    7\n"),
       "Bolt/nut node is located on three symmetry planes"},
      {replaced(deck_text("bolt_nut.k"), card, "    1,    9,    5, 1.0e8, 0.0, 0.0\n"), "Invalid part ID"},
      {replaced(deck_text("bolt_nut.k"), card, "    1,    2,    9, 1.0e8, 0.0, 0.0\n"), "Invalid curve/function ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(folder_ / "out");
    write("out/deck.k", c.deck);
    const auto r = run_in("out", {"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Error in command *PRESTRESS_BOLT"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace prestressed_bolts_run_test
