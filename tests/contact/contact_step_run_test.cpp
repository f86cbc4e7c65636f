// The critical step of *CONTACT through the binary, at the default step
// scale: steel cubes of 4 x 4 x 4 hexahedra that meet at 5 m/s, two cubes
// at rest that start 12.5 um inside each other, and a projectile that starts
// 1 um from a plate at 800 m/s (automatic penalty stiffness, whose speed
// factor makes the contact far stiffer than the elements) keep their energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace contact_step_run {

// A block of nx x ny x nz steel hexahedra of edge h from (x0, y0, z0),
// nodes and elements numbered from `first`: its "*NODE" lines and its
// element lines (part `part`).
struct Block {
  std::string nodes, elements;
};
Block block(int nx, int ny, int nz, double h, double x0, double y0, double z0, int first, int part) {
  Block b;
  const auto id = [&](int i, int j, int k) { return first + i + (nx + 1) * (j + (ny + 1) * k); };
  char line[160];
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), x0 + i * h, y0 + j * h, z0 + k * h);
        b.nodes += line;
      }
  int element = first;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, part, id(i, j, k),
                      id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        b.elements += line;
      }
  return b;
}

// Two bodies (parts 1 and 2) in one deck, part 2 moving along -z at v, one
// *CONTACT between them with its defaults (automatic stiffness), an energy
// row every step.
std::string deck(const Block& one, const Block& two, double v, double end) {
  char time[160];
  std::snprintf(time, sizeof time, "*TIME\n%g\n*OUTPUT\n%g, 1.0e-12, 1.0\n*END\n", end, end);
  return "*UNIT_SYSTEM\nSI\n*NODE\n" + one.nodes + two.nodes + "*ELEMENT_SOLID\n" + one.elements + two.elements +
         "*PART\n\"One\"\n1, 1\n*PART\n\"Two\"\n2, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n" +
         (v != 0.0 ? "*INITIAL_VELOCITY\n6, 2, 0.0, 0.0, " + std::to_string(-v) + ", 0.0, 0.0, 0.0\n0, 0, 0, 0, 0, 0\n"
                   : std::string()) +
         "*CONTACT\n\"Bodies\"\n1\n6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n0, 0, 0, 0.0, 0, 0\n" + time;
}

// Two cubes of 10 mm, 4 x 4 x 4 hexahedra each; the upper one's bottom at
// z = 10 mm + gap (a negative gap overlaps).
std::string two_cubes(double gap, double v, double end) {
  return deck(block(4, 4, 4, 0.0025, 0.0, 0.0, 0.0, 1, 1), block(4, 4, 4, 0.0025, 0.0, 0.0, 0.01 + gap, 1001, 2), v,
              end);
}

// Column of the energy balance in "energy.out".
constexpr int balance_column = 25;

class ContactStepRun : public kestova_run::SingleThreadRun {
 protected:
  // Runs the deck; the energy balance of its first row, of its tenth row
  // and the mean over its last quarter (every row is a step), and the
  // largest balance of any row.
  struct Balance {
    double start = 0.0, tenth = 0.0, end = 0.0, largest = 0.0;
  };
  Balance run_balance(const std::string& text) {
    write("bodies.k", text);
    const kestova_run::RunResult r = run({"i=bodies.k"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
    Balance b;
    if (rows.size() < 40) {
      ADD_FAILURE() << "too few energy rows: " << rows.size();
      return b;
    }
    b.start = rows.front()[balance_column];
    b.tenth = rows[9][balance_column];
    const size_t from = rows.size() * 3 / 4;
    for (size_t k = from; k < rows.size(); ++k) b.end += rows[k][balance_column] / static_cast<double>(rows.size() - from);
    for (const auto& row : rows) b.largest = std::max(b.largest, row[balance_column]);
    std::printf("balance %.6g J at the start, %.6g J at the end (%+.2f %%), largest %.6g J over %zu steps\n", b.start,
                b.end, 100.0 * (b.end / b.start - 1.0), b.largest, rows.size());
    return b;
  }
};

TEST_F(ContactStepRun, CubesMeetingAt5MetresASecondKeepTheirEnergy) {
  // 10 um apart: they meet after about 2 us and part after 6 us.
  const Balance b = run_balance(two_cubes(1.0e-5, 5.0, 1.0e-4));
  EXPECT_NEAR(b.start, 0.098125, 1e-6);  // 7.85 g at 5 m/s
  EXPECT_NEAR(b.end, b.start, 0.002 * b.start);
  EXPECT_LT(b.largest, 1.005 * b.start);
}

TEST_F(ContactStepRun, CubesStartingInsideEachOtherKeepTheirEnergy) {
  // 12.5 um of overlap at rest: the penalty pushes them apart with the
  // 0.547 J it stores at the start. The force at time 0 makes the first
  // step of the central differences a half step; the springs' energy
  // counts their force along the share of the step its kick covers, so the
  // balance holds its level (it stepped down by about a fifth when the
  // springs' energy was taken as 1/2 k g^2). The cubes have parted by the
  // tenth row.
  const Balance b = run_balance(two_cubes(-1.25e-5, 0.0, 1.0e-4));
  EXPECT_NEAR(b.start, 0.54688, 1e-4);
  EXPECT_GT(b.tenth, 0.75 * b.start);
  EXPECT_NEAR(b.end, b.tenth, 0.03 * b.tenth);
  EXPECT_LT(b.largest, 1.0001 * b.start) << "no energy from nowhere";
}

TEST_F(ContactStepRun, ProjectileStartedAMicrometreFromAPlateKeepsItsEnergy) {
  // A 5 mm cube of 4 x 4 x 4 hexahedra at 800 m/s, 1 um above a plate of
  // 8 x 8 x 2 hexahedra (20 x 20 x 5 mm): the automatic stiffness carries
  // the speed factor 65, so the contact closes in the first step against a
  // step far below that of the elements.
  const Balance b = run_balance(deck(block(8, 8, 2, 0.0025, -0.01, -0.01, -0.005, 1, 1),
                                     block(4, 4, 4, 0.00125, -0.0025, -0.0025, 1.0e-6, 1001, 2), 800.0, 2.0e-6));
  EXPECT_NEAR(b.start, 314.0, 0.01);
  EXPECT_NEAR(b.end, b.start, 0.02 * b.start);
  EXPECT_LT(b.largest, 1.02 * b.start);
}

// Deeper than a contact can catch at the start (the accepted depth is about
// 0.2 mm here): no force, and a warning in the attention file that counts
// the points and lists the faces; a caught overlap has none.
TEST_F(ContactStepRun, InitialPenetrationsDeeperThanCaughtAreReported) {
  const struct {
    double overlap;
    const char* warning;
    const char* largest;
  } rows[] = {
      {1.25e-5, nullptr, nullptr},
      {2.5e-4, "  contact points deeper than a contact can catch:         288       \n",
       "  largest initial penetration:                            0.00025000"},
      {1.5e-3, "  contact points deeper than a contact can catch:         288       \n",
       "  largest initial penetration:                            0.00150000"},
  };
  for (const auto& row : rows) {
    write("bodies.k", two_cubes(-row.overlap, 0.0, 2.0e-7));
    const kestova_run::RunResult r = run({"i=bodies.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string att = read(folder_ / "kestova.att");
    const size_t warning = att.find("Warning: initial penetrations without force in contact 1");
    if (row.warning == nullptr) {
      EXPECT_EQ(warning, std::string::npos) << att;
      continue;
    }
    ASSERT_NE(warning, std::string::npos) << att;
    EXPECT_NE(att.find(row.warning), std::string::npos) << att;
    EXPECT_NE(att.find(row.largest), std::string::npos) << att;
    // A face of the lower cube's top (nodes 101 ...) inside one of the upper
    // cube's bottom (nodes 1001 ...), and the other way round.
    EXPECT_NE(att.find("       102       107       101        1006      1007      1001"), std::string::npos) << att;
  }
}

}  // namespace contact_step_run
