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

}  // namespace elastic_energy_run_test
