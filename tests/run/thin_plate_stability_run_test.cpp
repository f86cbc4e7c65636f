// Free thin plates two linear hexahedra thick, at rest, no load and no
// constraint, at the default step scale: nothing moves them but round-off,
// so their energies stay at round-off. The plate of 50 x 50 x 2 mm in
// 8 x 8 x 2 elements (6.25 x 6.25 x 1 mm) and the same mesh of 160 x 160 x
// 2 mm (20 x 20 x 1 mm), elastic and Johnson-Cook steel. The default bulk
// viscosity acted over the cube root of the point volume, 1.7 and 3.7 times
// the thickness of these elements, and damped their highest mode so much
// that the default step was beyond its stable step: the flatter plate grew
// from round-off to 1e6 J within 0.1 ms, every element failed and the run
// still ended with exit 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace thin_plate_stability_run {

using ThinPlateStability = kestova_run::SingleThreadRun;

// Columns of "energy.out": elastic, plastic and viscous work, kinetic
// energy of the deformable bodies, and the balance (the last one).
constexpr int elastic_column = 1, plastic_column = 2, kinetic_column = 7;

// A free plate of 8 x 8 x 2 linear hexahedra, side by thickness in metres.
std::string plate_deck(double side, double thickness, const std::string& material) {
  std::string deck = "*UNIT_SYSTEM\nSI\n*NODE\n";
  const int n = 8, layers = 2;
  auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  char line[160];
  for (int k = 0; k <= layers; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), side * i / n,
                      side * j / n, thickness * k / layers);
        deck += line;
      }
  deck += "*ELEMENT_SOLID\n";
  int element = 0;
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", ++element,
                      id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                      id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                      id(i, j + 1, k + 1));
        deck += line;
      }
  return deck + "*PART\n\"Plate\"\n1, 1\n" + material +
         "*TIME\n3.0e-4\n*OUTPUT\n3.0e-4, 1.0e-5\n*END\n";
}

const std::string elastic = "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n";
const std::string johnson_cook =
    "*MAT_JC\n\"Steel 4340\"\n1, 7830.0, 2.0e11, 0.29\n792.0e6, 510.0e6, 0.26, 0.014, 1.03, 293.0, "
    "1793.0, 1.0\n";

struct Plate {
  const char* name;
  double side;
  const std::string* material;
};

TEST_F(ThinPlateStability, FreeThinPlatesAtRestStayAtRestAtTheDefaultStep) {
  const Plate plates[] = {{"50 mm, elastic", 0.05, &elastic},
                          {"50 mm, Johnson-Cook", 0.05, &johnson_cook},
                          {"160 mm, elastic", 0.16, &elastic},
                          {"160 mm, Johnson-Cook", 0.16, &johnson_cook}};
  for (const Plate& p : plates) {
    SCOPED_TRACE(p.name);
    write("plate.k", plate_deck(p.side, 0.002, *p.material));
    const kestova_run::RunResult r = run({"i=plate.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // No element fails: the closing lines give no eroded mass, the erosion
    // list no element.
    EXPECT_EQ(r.output.find("eroded mass"), std::string::npos) << r.output;
    const auto eroded = kestova_run::number_rows(read(folder_ / "eroded_elements.info"));
    EXPECT_TRUE(eroded.empty()) << eroded.size() << " elements eroded";
    const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
    EXPECT_GE(rows.size(), 30u);
    if (rows.empty()) continue;
    EXPECT_GE(rows.back()[0], 2.99e-4);
    double largest = 0.0;
    for (const auto& row : rows)
      largest = std::max({largest, std::fabs(row[elastic_column]), std::fabs(row[plastic_column]),
                          std::fabs(row[kinetic_column]), std::fabs(row.back())});
    std::printf("%s: %zu rows to %.4g s, largest energy or balance %.3g J\n", p.name, rows.size(),
                rows.back()[0], largest);
    EXPECT_LT(largest, 1e-12);
  }
}

}  // namespace thin_plate_stability_run
