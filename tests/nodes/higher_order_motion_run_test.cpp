// The masses and the nodal update of the higher-order element families
// through the kestova executable: body loads that give every node the
// load's acceleration, free vibrating blocks that keep their energy, the
// quadratic prism's wave speed, free-free mode and symmetry, and the same
// results on one thread and on several.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace higher_order_motion {

using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

class HigherOrderRun : public kestova_run::PassiveKestovaRun {
 protected:
  // The deck of one element of each of the nine families (parts 1 to 9),
  // its steel made softer (E) and the cards before *TIME given.
  std::string nine_families(const std::string& modulus, const std::string& cards, const std::string& time) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "model" / "nine_families.k");
    deck.replace(deck.find("1, 1000.0, 2.1e11, 0.3"), 22, "1, 1000.0, " + modulus + ", 0.3");
    deck.replace(deck.find("*TIME\n1.0e-3\n"), 13, cards + "*TIME\n" + time + "\n");
    return deck;
  }
  // A node vector of a result state ("Coordinate" 2000, "Velocity" 2001),
  // three doubles per node in internal node order.
  std::vector<double> state_vector(int32_t state, int32_t quantity) {
    const std::string main_path = (folder_ / "kestova.kes").string();
    const StoredResultFile main = read_result_file(main_path, true);
    const StoredResultFile file = read_result_file(make_state_file_name(main_path, state), false, main.header.flags);
    for (const StoredBlock& block : file.blocks) {
      if (body_int32(block.body, 0) != 1007 || body_int32(block.body, 8) != quantity) continue;
      std::vector<double> values((block.body.size() - 52) / 8);
      for (size_t i = 0; i < values.size(); ++i) values[i] = body_double(block.body, 52 + 8 * i);
      return values;
    }
    ADD_FAILURE() << "no node vector " << quantity << " in state " << state;
    return {};
  }
};

// One step of 1.00001e-7 s from rest: every node's velocity is then the
// half step h = (1e-20 + 1.00001e-7) / 2 times its acceleration, which the
// load alone gives (nothing is strained yet). Gravity must accelerate every
// node of every family by g, a centrifugal load every node by omega^2 times
// its distance from the axis. The steel is softened (E 2.1e9) so that the
// round-off strains of the undistorted elements stay below 1e-8 of g.
TEST_F(HigherOrderRun, BodyLoadsGiveEveryNodeOfEveryFamilyTheLoadsAcceleration) {
  const std::string gravity =
      "*CURVE\n\"Earth\"\n5\n0.0, 9.81\n1.0, 9.81\n*LOAD_GRAVITY\n\"Gravity\"\n3, 5, 0, 0\n";
  // About the x axis through (0, -1, -1), so that no node lies on it.
  const std::string spin =
      "*CURVE\n\"Omega\"\n6\n0.0, 100.0\n1.0, 100.0\n*COORDINATE_SYSTEM_FIXED\n\"Axis\"\n"
      "4, 0.0, -1.0, -1.0, 0, 0\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n"
      "*LOAD_CENTRIFUGAL\n\"Spin\"\n100, 0, 6, 4, 0.0, 0.0, 0\n";
  const double h = 0.5 * (1e-20 + 1.00001e-7);
  const struct {
    const std::string* cards;
    const char* why;
  } cases[] = {{&gravity, "free fall at 9.81 along -z"}, {&spin, "spun at 100 rad/s about x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write("deck.k", nine_families("2.1e9", *c.cards, "1.0e-7"));
    const RunResult r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<double> x = state_vector(0, 2000), v = state_vector(1, 2001);
    ASSERT_EQ(v.size(), 3u * 197u) << "all nodes of the nine elements";
    ASSERT_EQ(x.size(), v.size());
    for (size_t node = 0; node < v.size() / 3; ++node) {
      const double* xn = &x[3 * node];
      const std::array<double, 3> a = c.cards == &gravity
                                          ? std::array<double, 3>{0.0, 0.0, -9.81}
                                          : std::array<double, 3>{0.0, 1e4 * (xn[1] + 1.0), 1e4 * (xn[2] + 1.0)};
      const double scale = c.cards == &gravity ? 9.81 : 1e4;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[3 * node + k] / h, a[k], 1e-6 * scale)
            << "node " << node + 1 << " at " << xn[0] << ", " << xn[1] << ", " << xn[2];
    }
  }
}

// Part rows of part.out by part ID: time, physical kinetic energy, and the
// internal energy (elastic plus plastic and viscous work).
std::map<int, std::vector<std::array<double, 3>>> part_energies(const std::string& text) {
  std::map<int, std::vector<std::array<double, 3>>> parts;
  for (const auto& row : number_rows(text)) {
    if (row.size() < 11 || row[1] == 0.0) continue;
    parts[static_cast<int>(row[1])].push_back({row[0], row[6], row[9] + row[10]});
  }
  return parts;
}

// A free element of each family, set vibrating by a stretching velocity
// field about its middle: kinetic plus internal energy stays what the
// initial kinetic energy was, to 0.1 %, in every family, and the energy
// balance of energy.out stays put. The kinetic energy is taken with the
// masses the motion integrates. The rows pair half-step velocities with
// whole-step stresses, which shifts the sum by about omega dt / 2 of the
// energy: time step scale 0.002 keeps that below 0.02 %.
TEST_F(HigherOrderRun, FreeVibratingBlocksOfEveryFamilyKeepTheirEnergy) {
  std::ostringstream velocities;
  velocities << "*INITIAL_VELOCITY\n";
  for (int f = 1; f <= 9; ++f)
    velocities << "6, " << f << ", 0.0, 0.0, 0.0, 0, 0, 0\n" << 3 * f + 0.5 << ", 0.5, 0.5, 3.0, -2.0, 1.0\n";
  velocities << "*OUTPUT\n1.0, 2.0e-6, 1.0\n";
  write("deck.k", nine_families("2.1e11", velocities.str(), "1.5e-4, 0.002"));
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto parts = part_energies(read(folder_ / "part.out"));
  ASSERT_EQ(parts.size(), 9u);
  for (const auto& [part, rows] : parts) {
    SCOPED_TRACE(part);
    ASSERT_GT(rows.size(), 30u);
    const double start = rows.front()[1];
    EXPECT_GT(start, 1.0);
    double least_kinetic = start;
    for (const auto& row : rows) {
      EXPECT_NEAR(row[1] + row[2], start, 1e-3 * start) << "at " << row[0];
      least_kinetic = std::min(least_kinetic, row[1]);
    }
    EXPECT_LT(least_kinetic, 0.75 * start) << "the block vibrates";
  }
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 30u);
  double total = 0.0;
  for (const auto& [part, rows] : parts) total += rows.front()[1];
  for (const auto& row : energy) EXPECT_NEAR(row[25], energy.front()[25], 1e-3 * total) << "at " << row[0];
}

}  // namespace higher_order_motion
