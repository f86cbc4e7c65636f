// Spot welds through the kestova executable: placement between two sheets
// (face and element coupling, unconnected and duplicate welds), the
// softening law against its closed form, the dissipated energy booked in
// energy.out, momentum kept, input checks, thread counts and restarts.
#include <cmath>
#include <regex>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace spot_welds_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;
using namespace connector_decks;

std::string sheets() { return deck_text("spot_weld_sheets.k"); }

// The upper sheet moved so that the sheets are `gap` apart, the weld point
// midway.
std::string sheets_apart(const std::string& gap, const std::string& upper_top, const std::string& weld_z) {
  std::string deck = std::regex_replace(sheets(), std::regex("0\\.0012\\n"), gap + "\n");
  deck = std::regex_replace(deck, std::regex("0\\.0022\\n"), upper_top + "\n");
  return replaced(deck, "    11, 0.005, 0.005, 0.0011\n", "    11, 0.005, 0.005, " + weld_z + "\n");
}

const std::string command_card = "    1,    3,    4,  0.0,  0.0,  0.0\n";
const std::string weld_card = "  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 20.0, 1.0e-4, 1.0e-4\n";
constexpr double k = 1.0e7, fn = 20.0, wn = 1.0e-4;

// Rows of the list: time, ID, elastic, dissipated, tensile, shear, damage,
// failed welds, step.
std::vector<std::vector<double>> weld_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 9 && r[1] == 5.0) rows.push_back(r);
  return rows;
}

// Pulled along its axis at 0.1 m/s (the lower sheet held): the weld force
// is k times the opening beyond its rest length of 0.2 mm, peaks at Fn
// without passing it, falls linearly to 0 at 2 Wn / Fn and the weld has
// dissipated Wn; afterwards the list reports one failed weld, damage 1 and
// no elastic energy.
TEST_F(SingleThreadRun, SpotWeldPulledAlongItsAxisPeaksAtFnAndDissipatesWn) {
  const std::string deck = replaced(driven(sheets(), "    0.0, 0.1\n    1.0, 0.1\n"), "   2.0e-5\n", "   1.2e-4\n");
  write("deck.k", replaced(deck, "   1.0e-5, 5.0e-7, 1.0\n", "   1.0e-4, 1.0e-9, 1.0\n"));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = weld_rows(read(folder_ / "spot_weld.out"));
  ASSERT_GT(rows.size(), 100u);
  const double d0 = fn / k, df = 2.0 * wn / fn;
  double peak = 0.0;
  for (const auto& row : rows) {
    const double opening = 0.1 * row[0];
    peak = std::max(peak, row[4]);
    EXPECT_LE(row[4], fn * (1.0 + 1e-12)) << row[0];
    EXPECT_EQ(row[5], 0.0);
    if (opening < d0 - 1e-9) {
      EXPECT_NEAR(row[4], k * opening, 1e-3 * fn) << row[0];
      EXPECT_EQ(row[6], 0.0);
    } else if (opening > d0 + 1e-9 && opening < df - 1e-9) {
      EXPECT_NEAR(row[4], fn * (df - opening) / (df - d0), 1e-3 * fn) << row[0];
    } else if (opening > df + 1e-9) {
      EXPECT_EQ(row[4], 0.0);
      EXPECT_EQ(row[2], 0.0);
      EXPECT_EQ(row[6], 1.0);
      EXPECT_EQ(row[7], 1.0);
    }
  }
  EXPECT_GT(peak, 0.99 * fn);
  EXPECT_NEAR(rows.back()[3], wn, 1e-9 * wn);
  EXPECT_NEAR(rows.back()[8], 0.5 * std::sqrt(1.0e-5 / k), 1e-12);
}

// The sheets fly apart and break the weld: energy.out's balance stays at
// the initial kinetic energy (the weld's energy in the point-connector
// column), and the momentum stays 0.
TEST_F(SingleThreadRun, BrokenSpotWeldKeepsEnergyBalanceAndMomentum) {
  write("deck.k", sheets());
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = weld_rows(read(folder_ / "spot_weld.out"));
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows.back()[7], 1.0);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 20u);
  const double start = energy[0].back();
  // The sheets' 0.785 mJ and that of the weld's mass of 0.01 g.
  EXPECT_NEAR(start, 7.85e-4 + 0.5 * 1.0e-5, 1e-8);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 0.01 * start) << row[0];
  EXPECT_NEAR(energy.back().back(), start, 0.002 * start);
  EXPECT_NEAR(energy.back()[energy.back().size() - 2], wn, 1e-6 * wn);
  for (const auto& row : number_rows(read(folder_ / "part.out"))) {
    if (row.size() <= 22 || row[1] != 0.0) continue;
    for (int c = 15; c <= 17; ++c) EXPECT_NEAR(row[c], 0.0, 1e-10) << row[0];
  }
  const std::string section =
      "[ SPOT WELDS ]\n\n"
      "  SPOT WELD LIST ID           5\n"
      "  TITLE                       centre weld\n"
      "  Entity type                 Node set\n"
      "  Entity ID                   3\n"
      "  Table ID                    4\n"
      "  tol                         0.0003\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos);
}

// Placement: 0.2 mm apart with tol 0 (0.3 mm) face coupling at rest; 0.5 mm
// apart unconnected and listed; with the gap window 0.1 to 2 mm element
// coupling with both ends at the midpoint, no force and no NaN at t = 0; a
// second weld within 0.01 tol of the first unconnected.
TEST_F(SingleThreadRun, SpotWeldPlacement) {
  struct Case {
    std::string deck;
    int valid, unconnected;
    const char* why;
  };
  const std::string apart = sheets_apart("0.0015", "0.0025", "0.00125");
  const Case cases[] = {
      {sheets(), 1, 0, "0.2 mm apart: face coupling"},
      {apart, 0, 1, "0.5 mm apart: beyond tol"},
      {replaced(apart, command_card, "    1,    3,    4,  0.001,  0.0001,  0.002\n"), 1, 0,
       "0.5 mm apart in the window: element coupling"},
      {replaced(sheets(), "    11, 0.005, 0.005, 0.0011\n", "    11, 0.005, 0.005, 0.0011\n    12, 0.005, 0.005, 0.0011\n"), 1,
       1, "a duplicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    write("deck.k", c.deck);
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string report = read(folder_ / "out" / "kestova.info");
    EXPECT_NE(report.find("  Valid spot welds            " + std::to_string(c.valid) + "\n"), std::string::npos);
    EXPECT_NE(report.find("  Unconnected spot welds      " + std::to_string(c.unconnected) + "\n"),
              std::string::npos);
    const std::string history = read(folder_ / "out" / "spot_weld.out");
    EXPECT_EQ(history.find("NaN"), std::string::npos);
    EXPECT_EQ(read(folder_ / "out" / "energy.out").find("NaN"), std::string::npos);
    const auto rows = weld_rows(history);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows[0][4], 0.0, 1e-6);  // at rest at t = 0
    EXPECT_NEAR(rows[0][2], 0.0, 1e-15);
    if (c.unconnected > 0) {
      const std::string attention = read(folder_ / "out" / "kestova.att");
      const std::string head = "Unconnected spot welds:\n\nCommand ID        ID         X         Y         Z\n";
      EXPECT_NE(attention.find(head), std::string::npos) << attention;
      EXPECT_NE(r.output.find("Failed to position point connectors (*CONNECTOR_SPOT_WELD)"), std::string::npos);
    }
    if (c.valid == 1 && c.unconnected == 0) {
      // The weld carries load as the sheets fly apart.
      double largest = 0.0;
      for (const auto& row : rows) largest = std::max(largest, row[4]);
      EXPECT_GT(largest, 1.0);
    }
  }
  const std::string listed = "         5        11 0.500E-02 0.500E-02 0.125E-02\n";
  write("deck.k", apart);
  fs::remove_all(folder_ / "out");
  ASSERT_EQ(run({"i=deck.k", "o=out/"}).exit_code, 0);
  EXPECT_NE(read(folder_ / "out" / "kestova.att").find(listed), std::string::npos);
}

TEST_F(SingleThreadRun, SpotWeldInputErrors) {
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {command_card, "    1,    3,    9,  0.0,  0.0,  0.0\n", "Invalid table ID (9)"},
      {command_card, "    6,    9,    4,  0.0,  0.0,  0.0\n", "Invalid entity ID (9)"},
      {weld_card, "  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 20.0, 1.0e-6, 1.0e-4\n", "Ductility parameter too small"},
      {weld_card, "  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 20.0, 1.0e-4, 1.0e-6\n", "Ductility parameter too small"},
      {weld_card, "  0.002, 0.0015, 0.0, 1.0e7, 20.0, 20.0, 1.0e-4, 1.0e-4\n", "Mass must not be zero"},
      {weld_card, "  0.002, 0.0015, 1.0e-5, 0.0, 20.0, 20.0, 1.0e-4, 1.0e-4\n", "Invalid value"},
      {weld_card, "  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 0.0, 1.0e-4, 1.0e-4\n", "Invalid value"},
      {"    4,    4,    0\n    11, 0.005, 0.005, 0.0011\n", "    4,    3,    0\n    11, 0.005, 0.005\n",
       "Invalid number of data columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    write("deck.k", replaced(sheets(), c.from, c.to));
    const auto r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Error in command *CONNECTOR_SPOT_WELD"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

// The same rows on one and on several threads; a restart from the dump at
// half time writes the rows of the uninterrupted run.
TEST_F(SingleThreadRun, SpotWeldRowsOnThreadCountsAndAfterRestart) {
  write("deck.k", replaced(sheets(), "   1.0e-5, 5.0e-7, 1.0\n", "   1.0e-5, 5.0e-7, 1.0e-5\n"));
  ::unsetenv("OMP_NUM_THREADS");
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"spot_weld.out", "energy.out"}, 20);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  fs::create_directories(folder_ / "again");
  bring_result_states("threads1", "again");
  const auto r = run_in("again", {"d=../threads1/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"spot_weld.out", "energy.out"})
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), number_rows(files.at(file))) << file;
}

}  // namespace spot_welds_run_test
