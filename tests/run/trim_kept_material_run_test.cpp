// *TRIM keeps the material on the kept side, through the kestova
// executable: a block of cubic hexahedra (40 x 20 x 10 mm, aluminium)
// moving along x at 1 m/s is cut during the run along an axis-aligned or an
// oblique line; what is left has the volume of the kept region, its mass
// rho V and the kinetic energy of that mass, no node on the kept side
// moves, no element turns inside out, and energy.out's balance holds.
#include <cmath>
#include <map>
#include <sstream>

#include "run/kestova_run.h"

namespace trim_kept_material_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

constexpr double rho = 2700.0, speed = 1.0, trim_time = 1.0e-6;

// The block of nx x ny x nz linear hexahedra raised to cubic order, node
// (i, j, k) numbered 1 + i + (nx + 1) (j + (ny + 1) k); the trim line's
// points (x, y in mm) swept along z, the seed node at the origin.
std::string trimmed_block(int nx, int ny, int nz, double x1, double y1, double x2, double y2,
                          const std::string& node_output) {
  std::ostringstream deck;
  deck.precision(10);
  const double hx = 0.04 / nx, hy = 0.02 / ny, hz = 0.01 / nz;
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  deck << "*UNIT_SYSTEM\nSI\n*NODE\n";
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) deck << id(i, j, k) << ", " << i * hx << ", " << j * hy << ", " << k * hz << "\n";
  deck << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        deck << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k) << ", "
             << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
             << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  deck << "*CHANGE_P-ORDER\n6, 1, 3\n*PART\n\"Block\"\n1, 1\n*MAT_ELASTIC\n\"Aluminium\"\n1, 2700.0, 7.0e10, 0.3\n"
          "*INITIAL_VELOCITY\n100, 0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
          "*TRIM\n6, 1, 1, 1.0e-6, 0.0, 0.0, 1.0\n"
       << x1 * 1e-3 << ", " << y1 * 1e-3 << ", 0.0\n"
       << x2 * 1e-3 << ", " << y2 * 1e-3 << ", 0.0\n"
       << "*TIME\n1.0e-5\n*OUTPUT\n1.0e-5, 2.0e-7, 1.0\n"
       << node_output << "*END\n";
  return deck.str();
}

struct Cut {
  int nx, ny, nz;
  double x1, y1, x2, y2;
  double kept_volume;  // of the region on the seed side, m^3
  const char* why;
};

// Volume, mass and kinetic energy of the block after the trim; the eroded
// elements are all programmed deactivations (none turned inside out); the
// balance of every row within 1 % of the row's largest energy.
TEST_F(SingleThreadRun, TrimKeepsTheMaterialOfTheKeptSide) {
  // The line through (22, -10) and (32, 30) mm crosses the block from
  // x = 24.5 (y = 0) to 29.5 (y = 20): it keeps 540 mm^2 of the 800, as
  // the axis-aligned cut at 27 does.
  const Cut cuts[] = {
      {4, 2, 1, 27.0, -10.0, 27.0, 30.0, 5.4e-6, "axis-aligned at 27 of 40 mm, 10 mm elements"},
      {4, 2, 1, 22.0, -10.0, 32.0, 30.0, 5.4e-6, "oblique, 10 mm elements"},
      {8, 4, 2, 22.0, -10.0, 32.0, 30.0, 5.4e-6, "oblique, 5 mm elements"},
      {12, 6, 3, 22.0, -10.0, 32.0, 30.0, 5.4e-6, "oblique, 3.3 mm elements"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(folder_ / "out");
    write("deck.k", trimmed_block(c.nx, c.ny, c.nz, c.x1, c.y1, c.x2, c.y2, ""));
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int rows_after = 0;
    for (const auto& row : number_rows(read(folder_ / "out" / "part.out"))) {
      if (row.size() != 30 || row[1] != 1.0 || row[0] <= trim_time) continue;
      ++rows_after;
      EXPECT_NEAR(row[2], c.kept_volume, 0.01 * c.kept_volume) << row[0];
      EXPECT_NEAR(row[3], rho * row[2], 1e-3 * row[3]) << row[0];
      EXPECT_NEAR(row[6], 0.5 * row[3] * speed * speed, 1e-4 * row[6]) << row[0];
    }
    EXPECT_GT(rows_after, 10);
    for (const auto& row : number_rows(read(folder_ / "out" / "eroded_elements.info")))
      EXPECT_EQ(row.back(), 6.0) << "element " << row[0];
    const auto energy = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GT(energy.size(), 10u);
    const double start = energy[0].back();
    EXPECT_NEAR(start, 0.5 * rho * 8.0e-6 * speed * speed, 1e-3 * start);
    for (const auto& row : energy) {
      double largest = 0.0;
      for (size_t k = 1; k + 1 < row.size(); ++k) largest = std::max(largest, std::abs(row[k]));
      EXPECT_NEAR(row.back(), start, 0.01 * largest) << row[0];
    }
  }
}

// The oblique cut of the 10 mm mesh: the corners on the kept side of the
// cut elements (x = 20 mm) stay where the motion takes them; the far
// corners at x = 30 mm go to where the line (fixed in space) crosses their
// edges at the trim's step, x = 24.5, 27 and 29.5 mm for y = 0, 10 and
// 20 mm, and move on with the block; none of them meets another.
TEST_F(SingleThreadRun, TrimMovesOnlyTheFarCornersOfCutElements) {
  std::string output;
  for (int node : {3, 8, 13, 4, 9, 14}) output += "*OUTPUT_NODE\n0, " + std::to_string(node) + "\n";
  write("deck.k", trimmed_block(4, 2, 1, 22.0, -10.0, 32.0, 30.0, output));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The displacement along x each corner takes at the trim.
  struct Place {
    double jump;
    bool moved;
  };
  const std::map<int, Place> after = {{3, {0.0, false}},     {8, {0.0, false}},    {13, {0.0, false}},
                                      {4, {-0.0055, true}}, {9, {-0.003, true}}, {14, {-0.0005, true}}};
  const auto rows = number_rows(read(folder_ / "node.out"));
  double trimmed_at = 1e20;
  for (const auto& row : rows)
    if (row.size() >= 5 && row[0] > trim_time) trimmed_at = std::min(trimmed_at, row[0]);
  int checked = 0;
  for (const auto& row : rows) {
    if (row.size() < 5 || row[0] <= trim_time) continue;
    const Place& p = after.at(static_cast<int>(row[1]));
    ++checked;
    // The displacements (node.out writes five digits): the motion, and for
    // a far corner its jump onto the line where the block stood at the
    // trim; nothing across.
    const double expected = p.jump + speed * (p.moved ? row[0] - trimmed_at : row[0]);
    EXPECT_NEAR(row[5], expected, 5e-5 * std::abs(expected) + 1e-10) << "node " << row[1] << " at " << row[0];
    EXPECT_NEAR(row[6], 0.0, 1e-9) << "node " << row[1] << " at " << row[0];
  }
  EXPECT_GT(checked, 60);
}

}  // namespace trim_kept_material_run_test
