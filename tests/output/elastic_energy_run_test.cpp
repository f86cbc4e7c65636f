// The "elastic energy" column of energy.out holds what the elements store and
// could give back: never below zero, never more than the energy the model was
// given, and the split of the internal energy between it and the plastic and
// viscous work leaves both columns sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace elastic_energy_run_test {

using namespace kestova_run;

// A cube of 2 mm in eight 1 mm hexahedra (nodes 1 to 27, part 1, material
// 1) moving at 100 m/s onto the plane z = 0, which holds its bottom face, for
// 60 us; the material card follows.
std::string struck_cube(const std::string& material) {
  std::string deck = "*NODE\n";
  int id = 1;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        deck += std::to_string(id++) + ", " + std::to_string(0.001 * i) + ", " + std::to_string(0.001 * j) +
                ", " + std::to_string(0.001 * k) + "\n";
  deck += "*ELEMENT_SOLID\n";
  id = 1;
  const auto n = [](int i, int j, int k) { return std::to_string(1 + i + 3 * j + 9 * k); };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        deck += std::to_string(id++) + ", 1, " + n(i, j, k) + ", " + n(i + 1, j, k) + ", " + n(i + 1, j + 1, k) +
                ", " + n(i, j + 1, k) + ", " + n(i, j, k + 1) + ", " + n(i + 1, j, k + 1) + ", " +
                n(i + 1, j + 1, k + 1) + ", " + n(i, j + 1, k + 1) + "\n";
  deck += material;
  deck +=
      "*PART\n\"cube\"\n    1, 1\n"
      "*INITIAL_VELOCITY\n  100, 0, 0.0, 0.0, -100.0, 0.0, 0.0, 0.0\n    0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
      "*BC_SYMMETRY\n    3, 0, 0, 0, 1.0e-9\n"
      "*TIME\n    6.0e-5, 0.9\n"
      "*OUTPUT\n    1.0, 1.0e-6, 1.0\n"
      "*END\n";
  return deck;
}

class ElasticEnergyColumn : public SingleThreadRun {};

// Struck at 100 m/s the alumina cube (0.148 J) turns to rubble at once:
// fully damaged, not eroded, it holds no tension and spreads. Its pressure
// law must then store nothing, however far the rubble has spread (the
// stored volume strain once gave 8,300 J).
TEST_F(ElasticEnergyColumn, AFullyDamagedCeramicThatSpreadsStoresNothing) {
  write("rubble.k", struck_cube("*MAT_JH_CERAMIC\n\"alumina\"\n"
                                "    1, 3700.0, 90.16e9, 0, 0, 0, 0, 0\n"
                                "    0.93, 0.31, 0.01, 0.6, 0.6, 1.0, 0.2e9, 0\n"
                                "    2.79e9, 0, 1.0, 0.005, 1.0, 130.95e9, 50e9, 0\n"
                                "    0, 1e6\n"));
  const RunResult r = run({"i=rubble.k", "o=out/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "out" / "energy.out"));
  ASSERT_GT(rows.size(), 50u);
  const double given = 0.5 * 3700.0 * 8e-9 * 100.0 * 100.0;
  for (const std::vector<double>& row : rows) {
    SCOPED_TRACE(row[0]);
    EXPECT_GE(row[1], 0.0) << "elastic energy";
    EXPECT_LE(row[1], given) << "elastic energy";
    EXPECT_GE(row[2], -1e-6 * given) << "plastic and viscous work";
    EXPECT_LE(row[2], given) << "plastic and viscous work";
  }
  EXPECT_LT(rows.back()[1], 1e-3 * given) << "the rubble stores nothing at the end";
  EXPECT_GT(rows.back()[2], 0.3 * given) << "the crush took its share as plastic work";
}

// A viscous foam cube squeezed along x (0.5 J of kinetic energy, about half
// taken by the squeeze) in steps long against its relaxation time: the
// viscous work booked is what the viscous stress does, so the elastic
// energy left over stays at or above zero and neither column exceeds what
// the squeeze gave (the end-of-step viscous stress once booked 0.30 J of
// the 0.25 J and left -0.064 J elastic).
TEST_F(ElasticEnergyColumn, ASqueezedViscousFoamKeepsBothColumnsWithinTheSqueeze) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = replaced_once(deck,
                       "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
                       "4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n0.001, 1e-5, 0.002, 1e-4, 0\n",
                       "*MAT_VISCOUS_FOAM\n\"foam\"\n2, 50.0, 20e6, 0.2, 0, 0, 0, 0\n"
                       "0.6, 71, 72, 1e-5, 0.5e6, 1.0, 0.05, 2e5\n"
                       "*CURVE\n71\n0.0, 1e6\n1.0, 3e6\n*CURVE\n72\n0.0, 0.0\n1000.0, 1e5\n");
  deck = replaced_once(deck, "-5000.0, 0.0, 0.0", "-20000.0, 0.0, 0.0");
  deck = replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   1.3e-4, 0.7\n");
  deck = replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 1.0e-6, 1.0\n");
  write("foam.k", deck);
  const RunResult r = run({"i=foam.k", "o=out/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "out" / "energy.out"));
  ASSERT_GT(rows.size(), 20u);
  // Columns: 1 elastic, 2 plastic and viscous work, 7 kinetic energy of the
  // deformable bodies, the last the balance.
  const double given = rows.front()[7];
  ASSERT_NEAR(given, 0.5, 1e-3);
  for (const std::vector<double>& row : rows) {
    SCOPED_TRACE(row[0]);
    const double squeeze = given - row[7];
    EXPECT_GE(row[1], 0.0) << "elastic energy";
    EXPECT_GE(row[2], 0.0) << "plastic and viscous work";
    EXPECT_LE(row[2], squeeze + 0.02 * given) << "no more work than the squeeze gave";
    EXPECT_NEAR(row.back(), rows.front().back(), 0.02 * given) << "balance";
  }
  EXPECT_GT(rows.back()[2], 0.1) << "the crush and the viscous stress take most of the squeeze";
}

}  // namespace elastic_energy_run_test
