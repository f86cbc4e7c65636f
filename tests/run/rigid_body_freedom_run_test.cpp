// Rigid bodies move freely when the deck holds no symmetry plane: whatever
// their node count and wherever their nodes stand in the numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace rigid_body_freedom_run_test {

using namespace kestova_run;

// A row of `sections - 1` hexahedra of 10 mm along x, 10 x 10 mm in
// section: four nodes per cross-section, part 1.
std::string bar_mesh(int sections) {
  std::ostringstream s;
  s << "*NODE\n";
  for (int k = 0; k < sections; ++k) {
    const double y[4] = {0.0, 0.01, 0.01, 0.0}, z[4] = {0.0, 0.0, 0.01, 0.01};
    for (int c = 0; c < 4; ++c) s << 4 * k + c + 1 << ", " << 0.01 * k << ", " << y[c] << ", " << z[c] << "\n";
  }
  s << "*ELEMENT_SOLID\n";
  for (int e = 1; e < sections; ++e) {
    const int a = 4 * (e - 1);
    s << e << ", 1";
    for (int c = 1; c <= 8; ++c) s << ", " << a + c;
    s << "\n";
  }
  return s.str();
}

// An n_x x n_y x n_z block of hexahedra of part `part` with its lower corner
// at `origin` and edges `h`; nodes and elements numbered from first_node and
// first_element.
std::string block_mesh(int part, const int n[3], const double origin[3], const double h[3], int first_node,
                       int first_element) {
  std::ostringstream s;
  s.precision(12);
  auto node = [&](int i, int j, int k) { return first_node + i + (n[0] + 1) * (j + (n[1] + 1) * k); };
  s << "*NODE\n";
  for (int k = 0; k <= n[2]; ++k)
    for (int j = 0; j <= n[1]; ++j)
      for (int i = 0; i <= n[0]; ++i)
        s << node(i, j, k) << ", " << origin[0] + h[0] * i << ", " << origin[1] + h[1] * j << ", "
          << origin[2] + h[2] * k << "\n";
  s << "*ELEMENT_SOLID\n";
  int e = first_element;
  for (int k = 0; k < n[2]; ++k)
    for (int j = 0; j < n[1]; ++j)
      for (int i = 0; i < n[0]; ++i)
        s << e++ << ", " << part << ", " << node(i, j, k) << ", " << node(i + 1, j, k) << ", "
          << node(i + 1, j + 1, k) << ", " << node(i, j + 1, k) << ", " << node(i, j, k + 1) << ", "
          << node(i + 1, j, k + 1) << ", " << node(i + 1, j + 1, k + 1) << ", " << node(i, j + 1, k + 1) << "\n";
  return s.str();
}

// The cube of rigid_impactor.k (216 nodes, 125 elements) and the plate
// (98 nodes, 36 elements), the cube numbered first or last.
std::string impactor_mesh(bool cube_first) {
  const int cube_n[3] = {5, 5, 5}, plate_n[3] = {6, 6, 1};
  const double cube_at[3] = {0.010, 0.010, 0.0021}, cube_h[3] = {0.002, 0.002, 0.002};
  const double plate_at[3] = {0.0, 0.0, 0.0}, plate_h[3] = {0.005, 0.005, 0.002};
  const std::string cube = block_mesh(1, cube_n, cube_at, cube_h, cube_first ? 1 : 1001, cube_first ? 1 : 1001);
  const std::string plate = block_mesh(2, plate_n, plate_at, plate_h, cube_first ? 1001 : 1, cube_first ? 1001 : 1);
  return cube_first ? cube + plate : plate + cube;
}

// rigid.out columns: time, part ID, displacement x y z, velocity x y z ...
constexpr size_t displacement_x = 2, velocity_x = 5;

// 100 nodes, 104 (four more than a table of 100 entries) and 216: the bar
// moves 1 mm in 1 ms at 1 m/s, and keeps its velocity.
TEST_F(SingleThreadRun, FreeRigidBarMovesWhateverItsNodeCount) {
  copy_deck("rigid_bar.k");
  for (const int sections : {25, 26, 54}) {
    SCOPED_TRACE(4 * sections);
    write("rigid_bar_mesh.inc", bar_mesh(sections));
    const std::string out = "bar" + std::to_string(sections) + "/";
    const RunResult r = run({"i=rigid_bar.k", "o=" + out});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / out / "rigid.out"));
    ASSERT_GE(rows.size(), 10u);
    const std::vector<double>& last = rows.back();
    ASSERT_GT(last.size(), velocity_x + 2);
    EXPECT_NEAR(last[displacement_x], 1.0e-3, 2.0e-6);
    EXPECT_NEAR(last[velocity_x], 1.0, 1e-9);
    for (int c = 1; c < 3; ++c) {
      EXPECT_NEAR(last[displacement_x + c], 0.0, 1e-12);
      EXPECT_NEAR(last[velocity_x + c], 0.0, 1e-9);
    }
  }
}

// The cube falls 0.1 mm in 20 us at 5 m/s before it meets the plate, then
// the contact slows it: the same whether its nodes come before or after the
// plate's in the numbering.
TEST_F(SingleThreadRun, RigidImpactorNumberedBeforeOrAfterThePlateMovesAlike) {
  copy_deck("rigid_impactor.k");
  std::vector<std::vector<double>> runs[2];
  for (const bool cube_first : {true, false}) {
    SCOPED_TRACE(cube_first ? "cube first" : "plate first");
    write("rigid_impactor_mesh.inc", impactor_mesh(cube_first));
    const std::string out = cube_first ? "first/" : "last/";
    const RunResult r = run({"i=rigid_impactor.k", "o=" + out});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::vector<double>>& rows = runs[cube_first ? 0 : 1];
    rows = number_rows(read(folder_ / out / "rigid.out"));
    ASSERT_GE(rows.size(), 50u);
    for (const std::vector<double>& row : rows) {
      ASSERT_GT(row.size(), velocity_x + 2);
      if (row[0] > 15e-6) break;
      EXPECT_NEAR(row[velocity_x + 2], -5.0, 1e-9) << row[0];
      EXPECT_NEAR(row[displacement_x + 2], -5.0 * row[0], 5.0 * 1e-6) << row[0];
    }
    const double v_end = rows.back()[velocity_x + 2];
    EXPECT_GT(v_end, -4.9) << "the contact slows the cube";
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t k = 0; k < runs[0].size(); ++k)
    for (size_t c = displacement_x; c <= velocity_x + 2; ++c)
      EXPECT_NEAR(runs[0][k][c], runs[1][k][c], 1e-6 * (c < velocity_x ? 1e-3 : 5.0)) << runs[0][k][0];
}

}  // namespace rigid_body_freedom_run_test
