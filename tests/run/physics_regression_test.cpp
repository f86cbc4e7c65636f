// Physics regression decks through the whole program, checked on the
// time-history files they write: the elastic wave speed and the stress
// behind the front in a bar, the patch tests of linear hexahedra and
// tetrahedra, a rigid rotation without strain energy, a free spinning body
// keeping its energy and momentum, and the same history files on one
// thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run/kestova_run.h"
#include "run/physics_checks.h"

namespace {

using kestova_run::RunResult;
namespace fs = std::filesystem;

using PhysicsRun = kestova_run::PassiveKestovaRun;

using physics_checks::number;
using physics_checks::rows_of;
using physics_checks::stress_xx;

TEST_F(PhysicsRun, BarWaveRunsAtTheBarSpeedWithTheImpedanceStressBehindItsFront) {
  copy_deck("bar_wave.k");
  const RunResult r = run({"i=bar_wave.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  physics_checks::expect_bar_wave(read(folder_ / "element.out"));
}

TEST_F(PhysicsRun, PatchTestsGiveUniformStressForAHomogeneousDeformation) {
  struct Case {
    const char* deck;
    size_t points;
  } cases[] = {{"hex_patch.k", 8 * 8}, {"tet_patch.k", 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    copy_deck(c.deck);
    const RunResult r = run({std::string("i=") + c.deck, "o=" + std::string(c.deck) + ".out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string out = std::string(c.deck) + ".out";
    physics_checks::expect_uniform_stress(read(folder_ / out / "element.out"), c.points);
    physics_checks::expect_patch_centre_velocity(read(folder_ / out / "node.out"));
  }
}

TEST_F(PhysicsRun, RigidRotationOfNinetyDegreesStoresNoStrainEnergy) {
  copy_deck("rigid_rotation.k");
  const RunResult r = run({"i=rigid_rotation.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  physics_checks::expect_rigid_rotation(read(folder_ / "energy.out"), read(folder_ / "node.out"));
}

TEST_F(PhysicsRun, SpinningCubeKeepsItsLinearMomentumToRoundOff) {
  copy_deck("spinning_cube.k");
  const RunResult r = run({"i=spinning_cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  physics_checks::expect_spinning_cube_momentum(read(folder_ / "part.out"));
}

// A block of n^3 linear hexahedra of 1 mm (Johnson-Cook steel) moving at
// 100 m/s onto the plane z = 0, which holds its bottom face; a fixed step of
// 0.1 us for `steps` steps.
std::string impact_block(int n, int steps) {
  const int m = n + 1;
  std::ostringstream d;
  d << "*NODE\n";
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) d << 1 + i + m * j + m * m * k << ", " << i * 1e-3 << ", " << j * 1e-3 << ", " << k * 1e-3 << "\n";
  d << "*ELEMENT_SOLID\n";
  int e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int a = 1 + i + m * j + m * m * k, b = a + 1, c = a + 1 + m, q = a + m;
        d << ++e << ", 1, " << a << ", " << b << ", " << c << ", " << q << ", " << a + m * m << ", "
          << b + m * m << ", " << c + m * m << ", " << q + m * m << "\n";
      }
  d << "*PART\n\"Block\"\n1, 1\n*MAT_JC\n\"Steel\"\n1, 7850, 210e9, 0.3\n"
       "350e6, 275e6, 0.36, 0.022, 1.0, 293, 1809, 1\n"
       "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -100.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
       "*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-9\n"
    << "*TIME\n" << steps * 1e-7 << ", 0.9, 0.0, 1.0e-7\n*OUTPUT\n1.0, 5.0e-7, 1.0\n"
    << "*OUTPUT_NODE\n0, " << m * m * m << "\n0, 1\n*OUTPUT_ELEMENT\n4, 1\n4, " << e << "\n*END\n";
  return d.str();
}

TEST_F(PhysicsRun, HistoryFilesAreBitIdenticalOnOneThreadAndOnSeveral) {
  // 4096 elements and 4913 nodes on 1 and on 8 threads; every loop of the
  // step shares its work out over all threads, however little (no thread
  // grain).
  write("block.k", impact_block(16, 40));
  std::map<std::string, std::string> first = expect_same_histories_on_thread_counts(
      "block.k", {"energy.out", "part.out", "node.out", "element.out"}, 5, 8);
  // The block was hit: plastic work in the energy rows.
  EXPECT_GT(number(rows_of(first["energy.out"]).back()[2]), 1.0);
  // The result states too (their element blocks and ranges are formed in
  // parallel); the main file differs by its creation time only.
  size_t states = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / "threads1")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".kes" || name.rfind("kestova_", 0) != 0) continue;
    const std::string one = read(entry.path()), eight = read(folder_ / "threads8" / name);
    EXPECT_GT(one.size(), 1000u) << name;
    EXPECT_TRUE(one == eight) << name << " differs between 1 and 8 threads";
    ++states;
  }
  EXPECT_GE(states, 2u);
}

}  // namespace

namespace {

// The example decks of examples/ run to their end with the results their
// comments promise.
TEST_F(PhysicsRun, ExampleDecksRunToTheirEnd) {
  const fs::path examples = fs::path(KESTOVA_DECKS) / ".." / ".." / "examples";
  struct Case {
    const char* deck;
    size_t states;
  } cases[] = {{"bar_impact.k", 9}, {"spinning_cube.k", 11}, {"cylinder_impact.k", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    fs::copy_file(examples / c.deck, folder_ / c.deck);
    const std::string out = std::string(c.deck) + ".out";
    const RunResult r = run({std::string("i=") + c.deck, "o=" + out + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(" Termination at time "), std::string::npos);
    size_t states = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / out))
      states += entry.path().filename().string().rfind("kestova_", 0) == 0;
    EXPECT_EQ(states, c.states);
    const auto energy = rows_of(read(folder_ / out / "energy.out"));
    ASSERT_FALSE(energy.empty());
    const double start = number(energy.front()[25]), end = number(energy.back()[25]);
    if (std::string(c.deck) == "cylinder_impact.k") {
      // The foot spread and the kinetic energy went into plastic work.
      double rim = 0.0;
      for (const auto& row : rows_of(read(folder_ / out / "node.out")))
        if (row[1] == "15") rim = number(row[2]);
      EXPECT_GT(rim, 0.006) << "foot radius";
      EXPECT_GT(number(energy.back()[2]), 0.9 * start) << "plastic work";
    } else if (std::string(c.deck) == "bar_impact.k") {
      // The struck end carries about rho c v = 406 MPa of compression.
      std::map<std::string, double> mean;
      for (const auto& row : rows_of(read(folder_ / out / "element.out")))
        if (row[1] == "1") mean[row[0]] += number(row[stress_xx]) / 8.0;
      double sum = 0.0;
      int count = 0;
      for (const auto& [time, s] : mean)
        if (number(time) > 5e-6 && number(time) < 2e-5) {
          sum += s;
          ++count;
        }
      ASSERT_GT(count, 10);
      EXPECT_NEAR(sum / count, -406e6, 0.1 * 406e6);
    } else {
      EXPECT_NEAR(end, start, 1e-3 * start) << "energy balance";
    }
  }
}

}  // namespace

namespace {

// The energy.out rows of an example whose balance (the last column) must
// stay within 0.1 % of the largest energy of its row. Rows where the model
// is still at rest (every energy at round-off size) are held to a millionth
// of the run's largest energy instead.
void expect_balance_within_a_thousandth(const std::vector<std::vector<std::string>>& energy) {
  ASSERT_GT(energy.size(), 50u);
  const size_t balance = 25;
  double run_largest = 0.0;
  for (const auto& row : energy)
    for (size_t k = 1; k < balance; ++k) run_largest = std::max(run_largest, std::fabs(number(row[k])));
  const double start = number(energy.front()[balance]);
  for (const auto& row : energy) {
    double largest = 0.0;
    for (size_t k = 1; k < balance; ++k) largest = std::max(largest, std::fabs(number(row[k])));
    EXPECT_LE(std::fabs(number(row[balance]) - start), 1e-3 * std::max(largest, 1e-6 * run_largest))
        << "balance at time " << row[0];
  }
}

// Runs an example deck of examples/; its output goes to a folder of its
// own, which is returned.
class ExampleRun : public PhysicsRun {
 protected:
  fs::path run_example(const std::string& deck, RunResult& result) {
    const fs::path examples = fs::path(KESTOVA_DECKS) / ".." / ".." / "examples";
    fs::copy_file(examples / deck, folder_ / deck);
    const std::string out = deck + ".out";
    result = run({"i=" + deck, "o=" + out + "/"});
    return folder_ / out;
  }
};

// A 100 mm aluminium cube dropped at 4.43 m/s onto a rigid floor bounces
// back at a little less, and energy.out's balance holds through the impact
// (contact springs, damping and friction).
TEST_F(ExampleRun, DropTestExampleBouncesAndKeepsItsBalance) {
  RunResult r;
  const fs::path out = run_example("drop_test.k", r);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  expect_balance_within_a_thousandth(rows_of(read(out / "energy.out")));
  // part.out: time, part, ..., velocity z in column 14.
  double last_vz = 0.0;
  for (const auto& row : rows_of(read(out / "part.out")))
    if (row[1] == "1") last_vz = number(row[14]);
  EXPECT_GT(last_vz, 3.8) << "rebound speed";
  EXPECT_LT(last_vz, 4.43) << "rebound speed";
}

// 1 kg of TNT 0.3 m over a clamped 5 mm steel plate: the plate's centre
// bulges away from the charge by some centimetres, most of the blast's work
// ends as plastic work, and the balance holds while the blast pressure
// rises and decays.
TEST_F(ExampleRun, BlastPlateExampleBulgesAndKeepsItsBalance) {
  RunResult r;
  const fs::path out = run_example("blast_plate.k", r);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows_of(read(out / "energy.out"));
  expect_balance_within_a_thousandth(energy);
  EXPECT_GT(number(energy.back()[2]), 0.8 * number(energy.back()[11])) << "plastic work against the blast's work";
  // node.out: time, node, coordinates, displacements (z in column 7).
  double centre = 0.0;
  for (const auto& row : rows_of(read(out / "node.out")))
    if (row[1] == "1103") centre = number(row[7]);
  EXPECT_LT(centre, -0.02) << "centre deflection";
  EXPECT_GT(centre, -0.08) << "centre deflection";
}

}  // namespace
