// A steel bar striking a held rigid steel wall through the kestova
// executable: the rigid part's automatic contact stiffness comes from the E
// and nu of its *MAT_RIGID card, so the contact carries the bar's plateau
// force rho c v A for the bar's round trip 2 L / c, as a wall of the bar's
// own steel would.
#include <cmath>
#include <sstream>

#include "run/kestova_run.h"

namespace rigid_wall_contact_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

// Hexahedra of edge h filling nx x ny x nz cells from (x0, y0, z0); node
// and element IDs from the given starts.
void block(std::ostringstream& nodes, std::ostringstream& elements, int& node, int& element, int part, int nx, int ny,
           int nz, double x0, double y0, double z0, double h) {
  const int first = node;
  const auto id = [&](int i, int j, int k) { return first + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) nodes << node++ << ", " << x0 + i * h << ", " << y0 + j * h << ", " << z0 + k * h << "\n";
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        elements << element++ << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
                 << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
                 << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
}

// A steel bar of 4 x 4 x 40 mm (1 mm hexahedra) standing on a rigid wall
// of 8 x 8 x 2 mm (1 mm hexahedra), held, and moving onto it at 5 m/s; one
// *CONTACT with the automatic stiffness.
std::string bar_on_wall(const std::string& rigid_card, const std::string& end_time) {
  std::ostringstream nodes, elements;
  nodes.precision(10);
  int node = 1, element = 1;
  block(nodes, elements, node, element, 1, 4, 4, 40, -0.002, -0.002, 0.0, 0.001);
  block(nodes, elements, node, element, 2, 8, 8, 2, -0.004, -0.004, -0.002, 0.001);
  std::string motion = "*BC_MOTION\n    6,    2,    7,    0,    0,    0,   0.0,   0.0\n";
  for (int k = 0; k < 6; ++k) motion += "    0,    0,    0,  0.0,    0\n";
  return "*UNIT_SYSTEM\nSI\n*NODE\n" + nodes.str() + "*ELEMENT_SOLID\n" + elements.str() +
         "*PART\n\"Bar\"\n1, 1\n*PART\n\"Wall\"\n2, 2\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_RIGID\n\"Rigid steel\"\n" + rigid_card +
         "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -5.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0, 0, 0\n" + motion +
         "*CONTACT\n\"Bar on wall\"\n1\n6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n"
         "0, 0, 0, 0.0, 0, 0\n*TIME\n" + end_time + "\n*OUTPUT\n4.0e-5, 2.0e-7, 1.0\n*END\n";
}

constexpr double rho = 7850.0, e = 2.1e11, v = 5.0, area = 16.0e-6, length = 0.04;

// With E and nu on the rigid card: the wall's automatic stiffness is the
// bar's (K / h = 1.75e14 Pa/m); the contact force holds rho c v A (its mean
// over the middle of the contact, between the ringing of the mesh) and
// lasts 2 L / c; energy.out's balance holds in every row within 1 % of the
// row's largest energy.
TEST_F(SingleThreadRun, RigidWallTakesItsContactStiffnessFromItsCard) {
  write("deck.k", bar_on_wall("2, 7850.0, 2.1e11, 0.3\n", "2.0e-5"));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("        1           0.175E+15\n        2           0.175E+15\n"), std::string::npos);
  const double c = std::sqrt(e / rho), plateau = rho * c * v * area, round_trip = 2.0 * length / c;
  double first = -1.0, last = -1.0, sum = 0.0;
  int middle = 0;
  const auto rows = number_rows(read(folder_ / "contact.out"));
  for (const auto& row : rows) {
    if (row.size() < 5 || std::abs(row[4]) == 0.0) continue;
    if (first < 0.0) first = row[0];
    last = row[0];
  }
  ASSERT_GT(first, -1.0);
  for (const auto& row : rows) {
    if (row.size() < 5 || row[0] < first + 0.25 * round_trip || row[0] > first + 0.75 * round_trip) continue;
    sum += std::abs(row[4]);
    ++middle;
  }
  ASSERT_GT(middle, 10);
  EXPECT_NEAR(sum / middle, plateau, 0.03 * plateau);
  EXPECT_NEAR(last - first, round_trip, 0.05 * round_trip);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 80u);
  const double start = energy[0].back();
  EXPECT_NEAR(start, 0.5 * rho * area * length * v * v, 1e-4 * start);
  for (const auto& row : energy) {
    double largest = 0.0;
    for (size_t k = 1; k + 1 < row.size(); ++k) largest = std::max(largest, std::abs(row[k]));
    EXPECT_NEAR(row.back(), start, 0.01 * largest) << row[0];
  }
}

// A rigid card without E keeps the default stiffness 1e13 (times the speed
// factor, 1 here) for the wall.
TEST_F(SingleThreadRun, RigidWallWithoutElasticConstantsTakesTheDefaultStiffness) {
  write("deck.k", bar_on_wall("2, 7850.0\n", "1.0e-6"));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("        1           0.175E+15\n        2           0.100E+14\n"),
            std::string::npos);
}

}  // namespace rigid_wall_contact_run_test
