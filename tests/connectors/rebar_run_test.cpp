// Embedded rebar through the kestova executable: a bar pulled with its host
// follows its yield curve; a reinforced block keeps its energy under a rigid
// motion and while it vibrates; grids, set-up errors and the output files.
#include <cmath>
#include <regex>

#include "run/kestova_run.h"

namespace rebar_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

std::string deck_text(const std::string& name) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "rebar" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replaced(std::string deck, const std::string& from, const std::string& to) {
  const size_t at = deck.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) deck.replace(at, from.size(), to);
  return deck;
}

// The bar's end node lies on the block's largest face: it is coupled, so
// the bar stretches with the block. Its stress is E times its elastic
// strain, and once it yields it stays on the curve 400 MPa + 1 GPa eps_p.
TEST_F(SingleThreadRun, PulledBarFollowsItsYieldCurve) {
  copy_deck("rebar_pull.k", "rebar");
  const auto r = run({"i=rebar_pull.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "sensor_rebar.out"));
  ASSERT_GT(rows.size(), 15u);
  const auto parts = number_rows(read(folder_ / "rebar.out"));
  ASSERT_EQ(parts.size(), rows.size());
  const double volume = 0.785398e-4 * 0.08;  // A0 L0, which A L keeps
  int plastic_rows = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 16u);
    const double x = row[2], vx = row[5], sigma = row[8], force = row[10], eps_p = row[12], damage = row[14];
    // The rows hold the last truss evaluation, which comes after the history
    // output in the step: the stress is one step (below 2e-5 s) behind the
    // position. The bar spans 0.8 x of its end: its strain is ln(x / 0.1).
    const double strain = std::log(x / 0.1);
    EXPECT_NEAR(sigma, 2.0e11 * (strain - eps_p), 2.0e11 * std::abs(vx) * 2e-5 / x + 1e6) << row[0];
    EXPECT_NEAR(force, sigma * volume / (0.8 * x), 1e-3 * std::abs(force) + 1.0) << row[0];
    // Same evaluation: the elastic energy sigma^2 A L / 2E of rebar.out.
    if (sigma != 0.0) {
      EXPECT_NEAR(sigma * sigma * volume / (2.0 * parts[i][4]), 2.0e11, 2e8) << row[0];
    }
    EXPECT_EQ(damage, 0.0);
    if (eps_p > 1e-3) {
      ++plastic_rows;
      EXPECT_NEAR(sigma, 4.0e8 + 1.0e9 * eps_p, 1e-4 * sigma) << row[0];
    }
  }
  EXPECT_GT(plastic_rows, 10);
  // The part table (labels in 40 columns) and the first rows of
  // "rebar.out": the bar's mass is rho A0 L0.
  const std::string head =
      "#------------------------------------------|--------|\n"
      "#                  title                   |   id   |\n"
      "#------------------------------------------|--------|\n"
      "#%Bar (2)                                          2\n"
      "#\n";
  const std::string text = read(folder_ / "rebar.out");
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(parts[0][1], 2.0);
  EXPECT_NEAR(parts[0][2], 7850.0 * 0.785398e-4 * 0.08, 1e-8);
  // The plastic work of the bar grows as it flows.
  EXPECT_GT(parts.back()[5], parts[parts.size() / 2][5]);
  EXPECT_NE(read(folder_ / "kestova.info").find("  Rebar elements              "), std::string::npos);
}

// Variants of the pulled bar, read from the sensor rows (time, id, x, y, z,
// vx, vy, vz, sig, tau, Fn, Ft, eps, rate, dmg, slip).
TEST_F(SingleThreadRun, PulledBarVariants) {
  const std::string material = "    6, 0.0, 0.0, 0.0, 0.0, 0\n";
  struct Case {
    const char* from;
    const char* to;
    const char* why;
  };
  const Case cases[] = {
      {"    2.0e-4, 2.5\n    1.0,    2.5\n", "    2.0e-4, -2.5\n    1.0,    -2.5\n",
       "compression: the same curve with the sign of the stress, no damage though Wc is set"},
      {"", "    6, 0.0, 0.0, 5.0e6, 0.0, 0\n", "Wc: damage reaches 1, then the bar carries nothing, unlisted"},
      {"    2,    2,    0,  0.01\n", "    2,    2,    0,  0.01,  0.0,  2.0e-5\n",
       "an erosion step above the bar's stable step: listed once with code 1"},
      {"", "    6, 0.0, 0.0, 0.0, 1.0e5, 0\n", "tauf 0.1 MPa: the bond breaks, the bar node slips"},
      {"", "    6, 0.1, 1.0, 0.0, 0.0, 0\n", "C and eps0: the flow stress is y (1 + rate / eps0)^C"},
      {"\"Block\"\n    1,    1\n", "\"Block\"\n    1,    1,    0,  1.0,  0.0,  0.0,  0.02\n",
       "the block erodes at 2 % strain: its bar nodes detach for good and the bar springs back"},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    std::string deck = deck_text("rebar_pull.k");
    if (k == 0) {
      deck = replaced(replaced(deck, c.from, c.to), material, "    6, 0.0, 0.0, 1.0e6, 0.0, 0\n");
    } else if (std::string(c.from).empty()) {
      deck = replaced(deck, material, c.to);
    } else {
      deck = replaced(deck, c.from, c.to);
    }
    write("variant.k", deck);
    const auto r = run({"i=variant.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / "out" / "sensor_rebar.out"));
    ASSERT_GT(rows.size(), 15u);
    const auto& last = rows.back();
    const bool listed = fs::exists(folder_ / "out" / "eroded_elements.info");
    const double bond_area = 1.57075 * 0.01 * 0.08;  // the end node: half the bar's surface
    switch (k) {
      case 0:
        EXPECT_GT(last[12], 0.03);
        EXPECT_NEAR(last[8], -(4.0e8 + 1.0e9 * last[12]), 1e-4 * std::abs(last[8]));
        for (const auto& row : rows) EXPECT_EQ(row[14], 0.0) << row[0];
        EXPECT_FALSE(listed);
        break;
      case 1:
        EXPECT_GE(last[14], 1.0);
        EXPECT_EQ(last[8], 0.0);
        EXPECT_EQ(last[10], 0.0);
        EXPECT_FALSE(listed);
        break;
      case 2: {
        ASSERT_TRUE(listed);
        const auto listed_rows = number_rows(read(folder_ / "out" / "eroded_elements.info"));
        ASSERT_EQ(listed_rows.size(), 1u);
        EXPECT_EQ(listed_rows[0][0], 1.0);  // truss 1
        EXPECT_EQ(listed_rows[0][1], 2.0);  // of part 2
        EXPECT_EQ(listed_rows[0][3], 1.0);  // code 1: time step
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][10], 0.0) << rows[i][0];
        break;
      }
      case 3:
        // Slipping from the first step on: the bond carries A_b tauf along
        // the bar, and the node moves away from its material point.
        for (size_t i = 1; i < rows.size(); ++i) {
          EXPECT_NEAR(rows[i][9], 1.0e5, 1.0) << rows[i][0];
          EXPECT_NEAR(rows[i][11], bond_area * 1.0e5, 1e-3) << rows[i][0];
        }
        EXPECT_GT(last[15], 1e-3);
        break;
      case 4: {
        const double y = 4.0e8 + 1.0e9 * last[12];
        EXPECT_NEAR(last[8], y * std::pow(1.0 + last[13] / 1.0, 0.1), 0.005 * last[8]);
        EXPECT_GT(last[8], 1.2 * y);
        break;
      }
      case 5: {
        // Coupled, the bar's end moves with the pulled face (2.5 m/s after
        // the ramp); once the host has failed it moves on its own.
        ASSERT_TRUE(listed);
        const double failed_at = number_rows(read(folder_ / "out" / "eroded_elements.info"))[0][2];
        bool springs_back = false;
        for (const auto& row : rows) {
          if (row[0] > 3e-4 && row[0] < failed_at) {
            EXPECT_NEAR(row[5], 2.5, 0.01) << row[0];
          }
          if (row[0] > failed_at + 1e-4 && std::abs(row[5] - 2.5) > 1.0) springs_back = true;
        }
        EXPECT_TRUE(springs_back);
        break;
      }
    }
  }
}

// Energy balance (last column of "energy.out") of the reinforced block:
// flat under a rigid motion, in which the bar carries (almost) no force,
// and while block and bar vibrate.
TEST_F(SingleThreadRun, ReinforcedBlockKeepsItsEnergy) {
  struct Case {
    const char* velocity;  // the two cards of *INITIAL_VELOCITY
    double tolerance;      // of the balance, relative to its first value
    bool rigid;
    const char* why;
  };
  const Case cases[] = {
      {"  100,    0,   1.0,  0.5,  0.0,   0.0,  0.0, 20.0\n  0.1,  0.05, 0.05,  0.0,  0.0,  0.0\n", 1e-4, true,
       "translation and spin: no bar force, no energy made"},
      {"  100,    0,   0.0,  0.0,  0.0,   0.0,  0.0,  0.0\n  0.1,  0.05, 0.05, 20.0,  0.0,  0.0\n", 5e-3, false,
       "a stretching vibration: block and bar exchange energy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    std::string deck = deck_text("rebar_block.k");
    const size_t a = deck.find("*INITIAL_VELOCITY");
    const size_t b = deck.find("*OUTPUT_SENSOR");
    deck = deck.substr(0, a) + "*INITIAL_VELOCITY\n" + c.velocity + deck.substr(b);
    write("block.k", deck);
    const auto r = run({"i=block.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto energy = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GT(energy.size(), 15u);
    const double start = energy[0].back();
    ASSERT_GT(start, 0.0);
    for (const auto& row : energy) EXPECT_NEAR(row.back(), start, c.tolerance * start) << row[0];
    const auto bars = number_rows(read(folder_ / "out" / "rebar.out"));
    double largest_elastic = 0.0;
    for (const auto& row : bars) largest_elastic = std::max(largest_elastic, row[4]);
    const auto sensor = number_rows(read(folder_ / "out" / "sensor_rebar.out"));
    ASSERT_GT(sensor.size(), 15u);
    double largest_stress = 0.0;
    for (const auto& row : sensor) largest_stress = std::max(largest_stress, std::abs(row[8]));
    // The rebar share of the hosts' added masses is taken off again every
    // step: the run ends without added mass (no "added mass" line in the
    // timing information).
    EXPECT_EQ(read(folder_ / "out" / "kestova.info").find("added mass"), std::string::npos);
    if (c.rigid) {
      // Far below the yield stress of 4 GPa: what the spin's step error
      // leaves.
      EXPECT_LT(largest_stress, 1e-3 * 4.0e9);
      EXPECT_LT(largest_elastic, 1e-4 * start);
    } else {
      EXPECT_GT(largest_stress, 1e7);
      EXPECT_GT(largest_elastic, 1e-3 * start);
    }
  }
}

// A bar beside the block, in no solid: its nodes are uncoupled and held by
// its trusses (not free nodes, whose forces the nodal update drops), so
// its ends, thrown apart, vibrate about the bar's length with the energy
// they were given.
TEST_F(SingleThreadRun, BarOutsideEverySolidVibratesWithItsOwnEnergy) {
  std::string deck = deck_text("rebar_block.k");
  deck = replaced(deck, "   21,   0.02,   0.05,   0.05\n   22,   0.10,   0.05,   0.05\n   23,   0.18,   0.05,   0.05\n",
                  "   21,   0.02,   0.30,   0.05\n   22,   0.10,   0.30,   0.05\n   23,   0.18,   0.30,   0.05\n");
  const size_t a = deck.find("*INITIAL_VELOCITY"), b = deck.find("*TIME");
  deck = deck.substr(0, a) +
         "*INITIAL_VELOCITY\n    0,   21,  -1.0,  0.0,  0.0,   0.0,  0.0,  0.0\n  0.0,  0.0,  0.0,  0.0,  0.0,  0.0\n"
         "*INITIAL_VELOCITY\n    0,   23,   1.0,  0.0,  0.0,   0.0,  0.0,  0.0\n  0.0,  0.0,  0.0,  0.0,  0.0,  0.0\n" +
         deck.substr(b);
  write("free.k", deck);
  const auto r = run({"i=free.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 15u);
  const double start = energy[0].back();  // 1/2 m v^2 of the two ends
  EXPECT_NEAR(start, 2.0 * 0.5 * (0.5 * 7850.0 * 0.785398e-4 * 0.08), 1e-4 * start);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 2e-3 * start) << row[0];
  double largest_elastic = 0.0;
  for (const auto& row : number_rows(read(folder_ / "rebar.out"))) largest_elastic = std::max(largest_elastic, row[4]);
  EXPECT_GT(largest_elastic, 0.3 * start);
  EXPECT_LT(largest_elastic, 2.0 * start);
}

// The rows of the reinforced block do not depend on the thread count.
class RebarThreads : public kestova_run::PassiveKestovaRun {};

TEST_F(RebarThreads, SameRowsOnOneAndSeveralThreads) {
  copy_deck("rebar_block.k", "rebar");
  expect_same_histories_on_thread_counts("rebar_block.k", {"energy.out", "rebar.out", "sensor_rebar.out"}, 15);
}

TEST_F(RebarThreads, SameContactRowsOnOneAndSeveralThreads) {
  copy_deck("rebar_contact.k", "rebar");
  expect_same_histories_on_thread_counts("rebar_contact.k", {"contact.out", "energy.out", "sensor_rebar.out"}, 15);
}

// *COMPONENT_REBAR grids in the block: the model summary counts their
// trusses; the discretisation is checked.
TEST_F(SingleThreadRun, RebarGrids) {
  struct Case {
    const char* cards;  // component card and box card
    int trusses;        // -1: the run stops
    const char* message;
    const char* why;
  };
  const Case cases[] = {
      {"1, 2, 2, 2, 0\n0.02, 0.02, 0.05, 0.08, 0.08, 0.05, 0.0\n", 12, "",
       "a flat 2 x 2 grid, h = 0: 6 bars along x, 6 along y"},
      {"1, 2, 2, 2, 0\n0.02, 0.02, 0.05, 0.06, 0.06, 0.05, 0.01\n", 24, "",
       "h a quarter of the extent: one node inside every interval"},
      {"1, 2, -2, 2, 0\n0.02, 0.02, 0.05, 0.08, 0.08, 0.05, 0.0\n", 6, "", "N1 < 0: only the y bars"},
      {"1, 2, 2, 2, 1\n0.02, 0.02, 0.05, 0.08, 0.08, 0.05, 0.0\n", -1, "Invalid discretization of component",
       "a flat box with N3 = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    std::string deck = deck_text("rebar_block.k");
    deck = replaced(deck, "*ELEMENT_REBAR\n       1       2      21      22\n       2       2      22      23\n",
                    std::string("*COMPONENT_REBAR\n") + c.cards + "0.0\n");
    deck = replaced(deck, "   2.0e-3\n", "   2.0e-4\n");
    const size_t a = deck.find("*OUTPUT_SENSOR"), b = deck.find("*TIME");
    deck = deck.substr(0, a) + deck.substr(b);
    write("grid.k", deck);
    const auto r = run({"i=grid.k", "o=out/"});
    if (c.trusses < 0) {
      EXPECT_NE(r.exit_code, 0);
      const std::string errors = read(folder_ / "out" / "kestova.err");
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      EXPECT_NE(errors.find("COMPONENT_REBAR"), std::string::npos) << errors;
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string info = read(folder_ / "out" / "kestova.info");
    const std::regex count("  Rebar elements +([0-9]+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, count));
    EXPECT_EQ(std::stoi(m[1]), c.trusses);
    EXPECT_NE(info.find("[ COMPONENT REBAR ]"), std::string::npos);
  }
}

// Input errors of the rebar set-up, each against the command at fault.
TEST_F(SingleThreadRun, RebarSetUpErrors) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
    const char* command;
    const char* why;
  };
  const Case cases[] = {
      {"    2,    2,    0,  0.01\n", "    2,    2,    0,  0.0\n", "Please specify rebar diameter", "#E#PART#bad.k#33,4#",
       "diameter 0: against *PART, at the diameter's field"},
      {"    2,    2,    0,  0.01\n", "    2,    1,    0,  0.01\n", "Invalid material type", "#E#ELEMENT_REBAR#",
       "a bar part of another material"},
      {"       2       2      22      23\n", "       2       2      22      99\n", "Invalid node ID", "#E#ELEMENT_REBAR#",
       "an unknown node"},
      {"       2       2      22      23\n", "       2       7      22      23\n", "Invalid part ID", "#E#ELEMENT_REBAR#",
       "an unknown part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    write("bad.k", replaced(deck_text("rebar_block.k"), c.from, c.to));
    const auto r = run({"i=bad.k", "o=out/"});
    EXPECT_NE(r.exit_code, 0);
    const std::string errors = read(folder_ / "out" / "kestova.err");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.command), std::string::npos) << errors;
  }
}

// *CONTACT_REBAR 1 in a model without trusses leaves rebar contact off:
// no contact file, no stray row.
TEST_F(SingleThreadRun, RebarContactWithoutTrussesStaysOff) {
  std::string deck = deck_text("rebar_block.k");
  deck = replaced(deck, "*ELEMENT_REBAR\n       1       2      21      22\n       2       2      22      23\n",
                  "*CONTACT_REBAR\n         1\n");
  const size_t a = deck.find("*OUTPUT_SENSOR"), b = deck.find("*TIME");
  deck = deck.substr(0, a) + deck.substr(b);
  deck = replaced(deck, "   2.0e-3\n", "   2.0e-4\n");
  write("plain.k", deck);
  const auto r = run({"i=plain.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "contact.out"));
  EXPECT_FALSE(fs::exists(folder_ / "rebar.out"));
}

// Rebar contact: a free bar thrown onto a resting block is pushed back out
// of its face. "contact.out" lists the rebar entry and has rows with the
// force on the face (against the bar's motion) and the deepest node; the
// block takes the momentum the bar loses (bar nodes weigh 1/4, 1/2, 1/4 of
// the bar), the bar turns back, and energy.out's total stays the bar's
// kinetic energy (the stored contact energy is in its balance). Without
// *CONTACT_REBAR the bar runs into the block.
TEST_F(SingleThreadRun, RebarContactPushesABarBackOutOfAFace) {
  const double bar_mass = 7850.0 * 3.14159265e-4 * 0.06;
  const double p0 = -10.0 * bar_mass;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "contact on" : "contact off");
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    std::string deck = deck_text("rebar_contact.k");
    if (!on) deck = replaced(deck, "*CONTACT_REBAR\n         1\n", "");
    write("contact.k", deck);
    const auto r = run({"i=contact.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto sensors = number_rows(read(folder_ / "out" / "sensor_rebar.out"));
    const auto parts = number_rows(read(folder_ / "out" / "part.out"));
    ASSERT_GT(sensors.size(), 90u);
    // Bar momentum at each row time against the block's (part 1, column 16).
    double block_momentum = 0.0, bar_momentum = 0.0, time = -1.0, largest_transfer = 0.0;
    size_t part_row = 0;
    for (size_t k = 0; k + 2 < sensors.size(); k += 3) {
      time = sensors[k][0];
      bar_momentum = bar_mass * (0.25 * sensors[k][5] + 0.5 * sensors[k + 1][5] + 0.25 * sensors[k + 2][5]);
      while (part_row < parts.size() && (parts[part_row][0] < time || parts[part_row][1] != 1.0)) ++part_row;
      ASSERT_LT(part_row, parts.size());
      ASSERT_EQ(parts[part_row][0], time);
      block_momentum = parts[part_row][15];
      EXPECT_NEAR(block_momentum + bar_momentum, p0, 1e-3 * std::abs(p0)) << time;
      largest_transfer = std::max(largest_transfer, -block_momentum);
    }
    const auto energy = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GT(energy.size(), 30u);
    const double start = energy[0].back();
    EXPECT_NEAR(start, 0.5 * bar_mass * 100.0, 1e-4 * start);
    for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 1e-2 * start) << row[0];
    if (on) {
      EXPECT_GT(bar_momentum, 0.5 * std::abs(p0)) << "the bar turns back";
      EXPECT_GT(largest_transfer, 1.5 * std::abs(p0));
      const std::string text = read(folder_ / "out" / "contact.out");
      EXPECT_NE(text.find("#%Rebar -> FE                                      0\n#\n"), std::string::npos);
      int contact_rows = 0;
      for (const auto& row : number_rows(text)) {
        ASSERT_EQ(row.size(), 18u);
        if (row[14] == 0.0) {
          EXPECT_EQ(row[16], 0.0);
          continue;
        }
        ++contact_rows;
        EXPECT_LT(row[2], 0.0) << "the face is pushed along the bar's motion";
        EXPECT_NEAR(row[3], 0.0, 1e-9 * std::abs(row[2]));
        EXPECT_GT(row[5], 0.0) << "stored contact energy";
        EXPECT_LT(row[14], 0.01) << "less than the radius";
        EXPECT_EQ(row[16], 22.0) << "the middle node, the heaviest";
      }
      EXPECT_GT(contact_rows, 2);
    } else {
      EXPECT_FALSE(fs::exists(folder_ / "out" / "contact.out"));
      EXPECT_EQ(block_momentum, 0.0);
      EXPECT_NEAR(sensors.back()[2], 0.2115 - 10.0 * sensors.back()[0], 1e-6) << "straight into the block";
    }
  }
}

// A bar placed already 1 mm into the face, at rest: no relative motion in
// any step explains the penetration, so there is no contact (a node is not
// shot out of a face it was put in).
TEST_F(SingleThreadRun, RebarContactNeedsTheStepsMotion) {
  std::string deck = deck_text("rebar_contact.k");
  for (const char* node : {"   21,   0.2115,", "   22,   0.2115,", "   23,   0.2115,"})
    deck = replaced(deck, node, std::string(node).substr(0, 8) + "0.2090,");
  for (int k = 0; k < 3; ++k) deck = replaced(deck, " -10.0,", "   0.0,");
  deck = replaced(deck, "   1.0e-3\n*OUTPUT", "   2.0e-4\n*OUTPUT");
  write("resting.k", deck);
  const auto r = run({"i=resting.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "contact.out"));
  ASSERT_GT(rows.size(), 5u);
  for (const auto& row : rows) {
    EXPECT_EQ(row[2], 0.0) << row[0];
    EXPECT_EQ(row[16], 0.0) << row[0];
  }
  for (const auto& row : number_rows(read(folder_ / "sensor_rebar.out"))) EXPECT_EQ(row[2], 0.209) << row[0];
}

}  // namespace rebar_run_test
