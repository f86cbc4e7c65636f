// Connector springs through the kestova executable: a spring-mass pair
// oscillates with its closed-form period and keeps its energy and momentum;
// failure, tension-only damping and the input checks.
#include <cmath>
#include <regex>

#include "run/kestova_run.h"

namespace connector_springs_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

// The oscillator deck with its spring cards replaced and the cubes' speed
// (each cube at -speed and +speed along x) and history interval set.
std::string oscillator_deck(const std::string& springs, double speed, const std::string& history = "1.0e-5") {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "connectors" / "spring_oscillator.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  const size_t a = deck.find("*CONNECTOR_SPRING");
  const size_t b = deck.find("*INITIAL_VELOCITY");
  deck = deck.substr(0, a) + "*CONNECTOR_SPRING\n" + springs + deck.substr(b);
  deck = std::regex_replace(deck, std::regex("  -1\\.0, 0\\.0"), "  " + std::to_string(-speed) + ", 0.0");
  deck = std::regex_replace(deck, std::regex("   1\\.0, 0\\.0, 0\\.0,  0"), "   " + std::to_string(speed) + ", 0.0, 0.0,  0");
  deck = std::regex_replace(deck, std::regex("1\\.0e-4, 1\\.0e-5, 1\\.0"), "1.0e-4, " + history + ", 1.0");
  return deck;
}

std::string four_springs(const std::string& tail) {
  std::string cards;
  const int pairs[4][2] = {{2, 9}, {3, 12}, {6, 13}, {7, 16}};
  for (int i = 0; i < 4; ++i)
    cards += std::to_string(i + 1) + ", " + std::to_string(pairs[i][0]) + ", " + std::to_string(pairs[i][1]) +
             ", 1.0e-4, 4.0e4, " + tail + "\n";
  return cards;
}

// Rows of one spring: time, elongation, total force, damping force.
std::vector<std::vector<double>> spring_rows(const std::string& text, int id) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 5 && static_cast<int>(r[1]) == id) rows.push_back({r[0], r[2], r[3], r[4]});
  return rows;
}

TEST_F(SingleThreadRun, SpringMassPairKeepsPeriodEnergyAndMomentum) {
  copy_deck("spring_oscillator.k", "connectors");
  const auto r = run({"i=spring_oscillator.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = spring_rows(read(folder_ / "spring.out"), 1);
  ASSERT_GT(rows.size(), 50u);
  // Period 2 pi sqrt(mu / 4k), mu = (M + 2 m) / 2: the elongation returns to
  // zero after half of it.
  const double cube = 7850.0 * 1e-6, spring_mass = 1e-4, k = 4.0e4;
  const double half_period = M_PI * std::sqrt((cube + 2.0 * spring_mass) / 2.0 / (4.0 * k));
  double crossing = -1.0;
  for (size_t i = 1; i < rows.size() && crossing < 0.0; ++i)
    if (rows[i - 1][1] > 0.0 && rows[i][1] <= 0.0)
      crossing = rows[i - 1][0] + rows[i - 1][1] / (rows[i - 1][1] - rows[i][1]) * (rows[i][0] - rows[i - 1][0]);
  EXPECT_NEAR(crossing, half_period, 0.002 * half_period);
  // The largest elongation: 2 v / omega.
  double largest = 0.0;
  for (const auto& row : rows) largest = std::max(largest, row[1]);
  EXPECT_NEAR(largest, 2.0 / (M_PI / half_period), 0.01 * largest);
  // Energy balance (last column of energy.out) flat from the first row: the
  // spring mass's kinetic energy is in from time 0.
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 10u);
  const double start = energy[0].back();
  for (size_t i = 1; i < energy.size(); ++i) EXPECT_NEAR(energy[i].back(), start, 0.01 * start) << i;
  // Momentum: the TOTAL rows (id 0) of part.out keep zero momentum along x
  // (column 16) and the centre of gravity at x = 15 mm (column 22).
  int totals = 0;
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row.size() > 22 && row[1] == 0.0) {
      ++totals;
      EXPECT_NEAR(row[15], 0.0, 1e-6 * cube) << row[0];
      EXPECT_NEAR(row[21], 0.015, 1e-9) << row[0];
    }
  EXPECT_GT(totals, 5);
  // Golden: the run-report section and the head of "spring.out".
  const std::string section =
      "[ SPRING CONNECTORS ]\n\n"
      "  SPRING ID                   1\n"
      "  Node 1                      2\n"
      "  Node 2                      9\n"
      "  Mass                        0.0001\n"
      "  Stiffness                   4.0000E+04\n"
      "  Damping                     0.0\n"
      "  Failure force               1.0000E+20\n"
      "  Force direction flag        0\n\n"
      "  SPRING ID                   2\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos);
  const std::string head =
      "#. Time {Time}\n#$ Spring id\n#! Elongation {Displacement}\n#! Total force {Force}\n"
      "#! Damping force {Force}\n#                                                 \n"
      "#------------|---------|------------|------------|------------|\n"
      "#    time    |   id    | elongation |    ftot    |   fdamp    |\n"
      "#------------|---------|------------|------------|------------|\n"
      " 0.000000E+00         1  0.00000E+00  0.00000E+00  0.00000E+00\n";
  EXPECT_EQ(read(folder_ / "spring.out").substr(0, head.size()), head);
}

TEST_F(SingleThreadRun, SpringFailureTensionOnlyAndDamping) {
  struct Case {
    std::string tail;  // damping, failure force, direction flag
    double speed;      // cubes apart (+) or together (-)
    const char* why;
  };
  const Case cases[] = {
      {"0.0, 2.0, 0", 1.0, "a stretched spring breaks at 2 N"},
      {"0.0, 2.0, 0", -1.0, "a compressed spring never fails"},
      {"0.1, 0.0, 1", -1.0, "tension-only in compression: no elastic force, still damped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    // Rows every step, until before the pair would bounce back.
    const std::string deck = oscillator_deck(four_springs(c.tail), c.speed, "1.0e-9");
    write("deck.k", std::regex_replace(deck, std::regex("6\\.0e-4"), "4.0e-4"));
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = spring_rows(read(folder_ / "out" / "spring.out"), 1);
    ASSERT_GT(rows.size(), 100u);
    const std::string report = read(folder_ / "out" / "kestova.info");
    if (&c == &cases[0]) {
      // The row of the failing step shows the breaking force, every later
      // row zeros.
      size_t failed = 0;
      while (failed < rows.size() && rows[failed][2] <= 2.0) ++failed;
      ASSERT_LT(failed + 1, rows.size());
      EXPECT_GT(rows[failed][2], 2.0);
      for (size_t i = failed + 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][2], 0.0) << i;
      EXPECT_NE(report.find("Spring failure at time"), std::string::npos);
    } else if (&c == &cases[1]) {
      for (const auto& row : rows) EXPECT_LE(row[2], 0.0);
      EXPECT_EQ(report.find("Spring failure"), std::string::npos);
    } else {
      bool damped = false;
      for (const auto& row : rows) {
        EXPECT_EQ(row[1], 0.0);          // no elongation counted in compression
        EXPECT_EQ(row[2], row[3]);       // the force is the damping force alone
        damped = damped || row[3] != 0.0;
      }
      EXPECT_TRUE(damped);
    }
  }
}

TEST_F(SingleThreadRun, SpringInputChecks) {
  struct Case {
    std::string springs;
    std::string record;  // in kestova.err; empty: the run goes on
    const char* why;
  };
  const Case cases[] = {
      {"1, 2, 9, 0.0, 4.0e4, 0.0, 0.0, 0\n", "#38,4#Mass must not be zero", "mass 0 would make the step 0"},
      {"1, 2, 9, -1.0e-4, 4.0e4, 0.0, 0.0, 0\n", "#38,4#Mass must be positive", "a negative mass"},
      {"0, 2, 9, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n", "#38,1#Invalid value (0)", "IDs start at 1"},
      {"-5, 2, 9, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n", "#38,1#Invalid value (-5)", "a negative ID"},
      {"7, 2, 9, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n7, 3, 12, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n",
       "#39,1#Multiply defined spring ID (7)", "a repeated ID"},
      {"1, 2, 99, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n", "#38,3#Invalid node ID", "node 2 missing"},
      {"2000000000, 2, 9, 1.0e-4, 4.0e4, 0.0, 0.0, 0\n", "", "a huge ID is just an ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    std::string deck = oscillator_deck(c.springs, 1.0);
    deck = std::regex_replace(deck, std::regex("6\\.0e-4"), "1.0e-5");
    write("deck.k", deck);
    const auto r = run({"i=deck.k", "o=out/"});
    const std::string errors = read(folder_ / "out" / "kestova.err");
    if (c.record.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.output;
      EXPECT_LT(r.peak_kb, 200000);
    } else {
      EXPECT_NE(r.exit_code, 0);
      EXPECT_NE(errors.find("#E#CONNECTOR_SPRING#deck.k" + c.record), std::string::npos) << errors;
    }
  }
}

}  // namespace connector_springs_run_test
