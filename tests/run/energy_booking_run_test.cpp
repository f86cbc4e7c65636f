// The energy balance of "energy.out" through the whole program: what the
// boundary constraints, the speed cap and mass scaling take from or give to
// the nodes is booked where it arises, a continued run keeps its balance
// from its first row, the glue's energies are those of the row's step, the
// kinetic columns are the energy at the row's time (never below zero), the
// example decks keep their balance in every row, and a run whose balance
// grows by orders of magnitude stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace energy_booking_run_test {

using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

using EnergyBookingRun = kestova_run::SingleThreadRun;

using Rows = std::vector<std::vector<double>>;

// "energy.out" columns (after the time, from 1): the kinetic energy of the
// deformable bodies, its non-physical share, the eroded and added-mass
// share, the external work, the artificial energy, the balance.
constexpr int kinetic = 7, nonphysical = 8, eroded_kinetic = 10, external = 11, artificial = 13, balance = 25;

// A steel cube of n x n x n linear hexahedra, 10 mm across, its base at
// z = lift; fix_base holds the nodes of its base in x, y and z.
std::string steel_block(int n, double lift = 0.0, bool fix_base = false) {
  std::string deck = "*NODE\n";
  auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  char line[160];
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%d, %.9g, %.9g, %.9g%s\n", id(i, j, k), 0.01 * i / n, 0.01 * j / n,
                      lift + 0.01 * k / n, fix_base && k == 0 ? ", 7" : "");
        deck += line;
      }
  deck += "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", e++, id(i, j, k), id(i + 1, j, k),
                      id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        deck += line;
      }
  return deck + "*PART\n\"Block\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n";
}

// *INITIAL_VELOCITY of the block: a translation and stretch rates about the
// cube's centre.
std::string moving(double vz, double rate_x = 0.0, double rate_y = 0.0) {
  return "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, " + std::to_string(vz) + ", 0.0, 0.0, 0.0\n0.005, 0.005, 0.005, " +
         std::to_string(rate_x) + ", " + std::to_string(rate_y) + ", 0.0\n";
}

// *TIME (with the extra fields given) and a history row every 0.5 us.
std::string timed(const std::string& time_card) {
  return "*TIME\n" + time_card + "\n*OUTPUT\n1.0, 5.0e-7, 1.0\n";
}

// The largest drift of the balance from its first row, as a share of the
// largest energy of each row (columns 1 to 24).
// `floor` (a share of the run's largest energy) bounds the measure from
// below in rows where every energy is still at round-off size, as before a
// blast wave reaches the structure.
double worst_drift(const Rows& rows, double floor = 0.0) {
  double run_largest = 0.0;
  for (const std::vector<double>& row : rows)
    for (int k = 1; k < balance; ++k) run_largest = std::max(run_largest, std::fabs(row[k]));
  double worst = 0.0;
  for (const std::vector<double>& row : rows) {
    double largest = floor * run_largest;
    for (int k = 1; k < balance; ++k) largest = std::max(largest, std::fabs(row[k]));
    if (largest > 0.0) worst = std::max(worst, std::fabs(row[balance] - rows.front()[balance]) / largest);
  }
  return worst;
}

// What a case books: every row's balance within 0.1 % of the row's largest
// energy, and the external or artificial column after the first step (a
// share of the starting kinetic energy; none when `column` is 0).
struct BookingCase {
  const char* name;
  std::string deck;
  int column;
  double share;
};

TEST_F(EnergyBookingRun, ConstraintsAndMassScalingBookWhatTheyTakeOrGive) {
  const std::string base = steel_block(2) + moving(-5.0);
  // The base layer of the 2 x 2 x 2 cube carries a quarter of its mass.
  const BookingCase cases[] = {
      {"a symmetry plane stops the base layer", base + "*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-9\n" + timed("2.0e-5"),
       external, -0.25},
      {"fixed base nodes moving at the start", steel_block(2, 0.0, true) + moving(-5.0) + timed("2.0e-5"), external,
       -0.25},
      {"the speed cap slows every node from 5 to 3 m/s", base + "*VELOCITY_CAP\n3.0, 0.0\n" + timed("2.0e-5"),
       external, -(1.0 - 0.36)},
      {"the base pushed at 1 m/s from rest",
       steel_block(2) +
           "*SET_NODE\n10\n1, 2, 3, 4, 5, 6, 7, 8, 9\n*CURVE\n5\n0.0, 1.0\n1.0, 1.0\n"
           "*BC_MOTION\n1, 10, 0, 0, 0, 0, 0.0, 0.0\n1, 3, 5, 1.0, 0\n0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n"
           "0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n" +
           timed("2.0e-5"),
       0, 0.0},
      // The waves of the ramp run to the free face and back several times.
      {"the base driven by a velocity ramp from 0.1 to 1 m/s over 2 us",
       steel_block(2) +
           "*SET_NODE\n10\n1, 2, 3, 4, 5, 6, 7, 8, 9\n*CURVE\n5\n0.0, 0.1\n2.0e-6, 1.0\n1.0, 1.0\n"
           "*BC_MOTION\n1, 10, 0, 0, 0, 0, 0.0, 0.0\n1, 3, 5, 1.0, 0\n0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n"
           "0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n0, 0, 0, 0.0, 0\n" +
           timed("2.0e-5"),
       0, 0.0},
      {"mass scaling of a stretching block (a step of 0.6 us against 0.5)",
       steel_block(3) + moving(0.0, 200.0, 100.0) + timed("1.0e-5, 0.9, 0.6e-6"), artificial, 0.0},
  };
  for (const BookingCase& c : cases) {
    SCOPED_TRACE(c.name);
    write("deck.k", c.deck + "*END\n");
    const RunResult r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Rows rows = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GT(rows.size(), 15u);
    EXPECT_LT(worst_drift(rows), 1e-3);
    const double start = rows.front()[kinetic];
    if (start <= 0.0) {
      ADD_FAILURE() << "no kinetic energy in the first row";
      continue;
    }
    if (c.share != 0.0) {
      EXPECT_NEAR(rows[1][c.column], c.share * start, 1e-4 * start);
    } else if (c.column == artificial) {
      EXPECT_LT(rows[1][artificial], -0.1 * start) << "mass given to moving nodes";
    }
  }
}

// A block falling on a symmetry plane it does not touch at first: the nodes
// that cross the plane are put back and stopped, and what that takes from
// them is booked.
TEST_F(EnergyBookingRun, NodesCrossingASymmetryPlaneArePutBackAndBooked) {
  write("deck.k", steel_block(2, 5.0e-5) + moving(-5.0) + "*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-9\n*OUTPUT_NODE\n0, 1\n" +
                      timed("4.0e-5") + "*END\n");
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows nodes = number_rows(read(folder_ / "node.out"));
  ASSERT_GT(nodes.size(), 40u);
  double lowest = 1.0;
  for (const std::vector<double>& row : nodes) lowest = std::min(lowest, row[4]);
  EXPECT_GE(lowest, 0.0) << "the base corner never ends a step below the plane";
  EXPECT_LT(lowest, 1.0e-6) << "it reached the plane";
  const Rows rows = number_rows(read(folder_ / "energy.out"));
  EXPECT_LT(worst_drift(rows), 1e-3);
  EXPECT_LT(rows.back()[external], -0.25 * rows.front()[kinetic]) << "at least the base layer's kinetic energy";
}

// Every deck of examples/ (read from the folder, so a new example is checked
// too) keeps its balance within 0.1 % of the largest energy of every row
// (at least a millionth of the run's largest, for the rows of a blast
// example before the wave arrives, whose energies are round-off).
// The single hexahedron of one_hex.k rings in its own (the mesh's highest)
// mode at the default step, where the central-difference step's own error
// on the element's finite strains is 0.2 % of its energy (second order in
// the step: it falls fourfold when the step halves); it is checked at half
// the step, and to 0.4 % at its own.
TEST_F(EnergyBookingRun, ExampleDecksKeepTheirBalanceInEveryRow) {
  const fs::path examples = fs::path(KESTOVA_DECKS) / ".." / ".." / "examples";
  std::vector<fs::path> decks;
  for (const fs::directory_entry& entry : fs::directory_iterator(examples))
    if (entry.path().extension() == ".k") decks.push_back(entry.path());
  std::sort(decks.begin(), decks.end());
  ASSERT_GE(decks.size(), 4u);
  for (const fs::path& deck : decks) {
    const std::string name = deck.filename().string();
    SCOPED_TRACE(name);
    std::string text = read(deck);
    double allowed = 1e-3;
    if (name == "one_hex.k") {
      write("own.k", text);
      const RunResult own = run({"i=own.k", "o=own/"});
      ASSERT_EQ(own.exit_code, 0) << own.output;
      EXPECT_LT(worst_drift(number_rows(read(folder_ / "own" / "energy.out"))), 4e-3) << "at the default step";
      text = kestova_run::replaced_once(text, "   1.0e-4\n", "   1.0e-4, 0.45\n");
    }
    write(name, text);
    const RunResult r = run({"i=" + name, "o=" + name + ".out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Rows rows = number_rows(read(folder_ / (name + ".out") / "energy.out"));
    ASSERT_GT(rows.size(), 50u);
    EXPECT_LT(worst_drift(rows, 1e-6), allowed);
  }
}

// A run continued from a state deck starts out of equilibrium (its points
// carry the stresses of the state): its balance holds from its first row.
TEST_F(EnergyBookingRun, AStateDeckContinuationKeepsItsBalanceFromItsFirstRow) {
  const std::string deck = steel_block(2) + moving(0.0, 300.0);
  write("first/deck.k", deck + "*TIME\n2.0e-5\n*OUTPUT\n1.0e-5, 5.0e-7, 1.0e-5\n0, 0, 6, 1\n*END\n");
  RunResult r = run_in("first", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const size_t part = deck.find("*PART"), velocity = deck.find("*INITIAL_VELOCITY");
  write("next/next.k", "*INCLUDE\nkestova_state1.k\n*INCLUDE_BINARY\nkestova_state_velo1.bin\n" +
                           deck.substr(part, velocity - part) + timed("1.0e-5") + "*END\n");
  for (const char* file : {"kestova_state1.k", "kestova_state1.bin", "kestova_state_velo1.bin"})
    fs::copy_file(folder_ / "first" / file, folder_ / "next" / file);
  r = run_in("next", {"i=next.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rows = number_rows(read(folder_ / "next" / "energy.out"));
  ASSERT_GT(rows.size(), 10u);
  ASSERT_GT(rows.front()[1], 0.1 * rows.front()[kinetic]) << "the state's elastic energy";
  EXPECT_LT(worst_drift(rows), 1e-3);
}

// Two cubes glued by a glue line fly apart: the glue loads and breaks
// within a few steps, and every row takes the glue's energies of its own
// step (a row that took those of the step before swung the balance by 1 %).
TEST_F(EnergyBookingRun, GlueEnergiesAreThoseOfTheRowsStep) {
  copy_deck("glue_pair.k", "connectors");
  const RunResult r = run({"i=glue_pair.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rows = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 20u);
  double largest_glue = 0.0, fracture = 0.0;
  for (const std::vector<double>& row : rows) {
    largest_glue = std::max(largest_glue, row[1]);
    fracture = std::max(fracture, row[5]);
  }
  ASSERT_GT(largest_glue, 1e-4) << "the glue loaded";
  ASSERT_GT(fracture, 1e-3) << "and broke";
  EXPECT_LT(worst_drift(rows), 1e-3);
}

// Bodies joined by a connector fly apart and break it. Each row takes the
// connector's energies up to its own time: the balance of the spot weld
// and of the SPR connector holds to 0.1 % while they load and break (the
// SPR connector's work over the half step before the row came a step late:
// 3.4 %). The glue surface's softening law books the area under its curve,
// which the step's work over the brittle softening misses by about 1 % of
// the fracture energy when a point fails (0.25 % of the balance here). The
// masses the connectors put on the nodes are in the kinetic column from the
// first row, as they are in the balance.
TEST_F(EnergyBookingRun, ConnectorEnergiesAndMassesAreInTheirRows) {
  const struct {
    const char* deck;
    double allowed;
  } cases[] = {{"spot_weld_sheets.k", 1e-3}, {"spr_blocks.k", 1e-3}, {"glue_blocks.k", 3e-3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    copy_deck(c.deck, "connectors");
    const RunResult r = run({std::string("i=") + c.deck, std::string("o=") + c.deck + ".out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Rows rows = number_rows(read(folder_ / (std::string(c.deck) + ".out") / "energy.out"));
    ASSERT_GT(rows.size(), 20u);
    double fracture = 0.0;
    for (const std::vector<double>& row : rows) fracture = std::max(fracture, row[5] + row[24]);
    EXPECT_GT(fracture, 1e-2 * rows.front()[balance]) << "the connector took up energy";
    EXPECT_LT(worst_drift(rows), c.allowed);
    // Unstressed at the start: the kinetic energy is the whole balance.
    EXPECT_NEAR(rows.front()[kinetic], rows.front()[balance], 1e-4 * rows.front()[balance]);
  }
}

// A stretching block whose points are strongly accelerated: the step-centred
// kinetic energy of some rows lies below zero, while the kinetic columns
// (energy.out and every row of part.out) show the energy at the row's time;
// the balance keeps the step-centred energy and holds.
TEST_F(EnergyBookingRun, KineticColumnsAreTheEnergyAtTheRowsTime) {
  write("deck.k", steel_block(3) + moving(0.0, 200.0, 100.0) + timed("1.0e-5") + "*END\n");
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rows = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 15u);
  double lowest = 1.0;
  for (const std::vector<double>& row : rows) {
    for (int k : {kinetic, nonphysical, eroded_kinetic}) EXPECT_GE(row[k], 0.0) << row[0] << " column " << k;
    lowest = std::min(lowest, row[kinetic]);
  }
  EXPECT_LT(lowest, 0.2 * rows.front()[kinetic]) << "the kinetic energy turns into elastic energy";
  EXPECT_LT(worst_drift(rows), 1e-3);
  const Rows parts = number_rows(read(folder_ / "part.out"));
  ASSERT_EQ(parts.size(), 2 * rows.size());
  for (const std::vector<double>& row : parts)
    for (int k : {6, 7, 8}) EXPECT_GE(row[k], 0.0) << row[0] << " part " << row[1] << " field " << k;
}

// A small block stretched a little at 1.2 times the critical step: its
// energy grows from microjoules by orders of magnitude. The run stops with
// a message and exit code 1 at the row that shows it, the rows up to it
// written; at the default step the same block runs to its end.
TEST_F(EnergyBookingRun, ARunWhoseBalanceGrowsByOrdersOfMagnitudeStops) {
  const std::string deck = steel_block(2) + moving(0.0, 10.0);
  write("unstable.k", deck + "*TIME\n1.0e-4, 1.2\n*OUTPUT\n1.0e-4, 1.0e-6, 1.0\n*END\n");
  RunResult r = run({"i=unstable.k", "o=unstable/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error: Automatic termination of simulation: the energy balance grew from"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Termination at time"), std::string::npos);
  EXPECT_NE(read(folder_ / "unstable" / "kestova.err").find("the energy balance grew"), std::string::npos);
  const Rows rows = number_rows(read(folder_ / "unstable" / "energy.out"));
  ASSERT_GT(rows.size(), 2u);
  EXPECT_LT(rows.back()[0], 5.0e-5) << "stopped well before its end";
  EXPECT_GT(std::fabs(rows.back()[balance] - rows.front()[balance]), 1e3 * std::fabs(rows.front()[balance]));

  write("sound.k", deck + "*TIME\n1.0e-4\n*OUTPUT\n1.0e-4, 1.0e-6, 1.0\n*END\n");
  r = run({"i=sound.k", "o=sound/"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Termination at time"), std::string::npos);
}

}  // namespace energy_booking_run_test
