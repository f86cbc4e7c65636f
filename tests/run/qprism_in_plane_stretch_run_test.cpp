// One free prism of steel with Poisson's ratio 0, its triangles in the
// planes z = 0 and z = 5 mm, stretched in their plane by the initial
// velocity 1000 1/s (x - 2 mm, y - 2 mm, 0): nothing elastic drives a
// velocity normal to that plane. Corners (0, 0, 0), (5, 5, 0), (5, 5, 5),
// (0, 0, 5), (5, 0, 0), (5, 0, 5) mm in the node order 1 to 6, the
// quadratic prism's 12 further nodes at the middles of its edges and side
// faces; 20 microseconds, every step a row of node.out.
//
// The quadratic prism's line rule stood at +-0.7746 (the four-digit
// abscissa) with the weights of the Gauss rule at +-sqrt(3/5): it
// integrates zeta^2 8.6e-6 off, so the loads of the node layers stood out of
// proportion to their masses (5/12, 1/6, 5/12), a state uniform through the
// thickness did not stay so, and the element gained 2.2e-6 of its in-plane
// speeds normal to its plane (the linear prism: 1.4e-8; the quadratic with
// the Gauss abscissae 1e-8).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace qprism_in_plane_stretch_run {

using QprismInPlaneStretch = kestova_run::SingleThreadRun;

// Node positions in mm, in the quadratic prism's node order.
constexpr double node_mm[18][3] = {
    {0, 0, 0},     {5, 5, 0},   {5, 5, 5},     {0, 0, 5},       {5, 0, 0},     {5, 0, 5},
    {2.5, 2.5, 0}, {5, 5, 2.5}, {2.5, 2.5, 5}, {0, 0, 2.5},     {5, 0, 2.5},   {2.5, 0, 0},
    {5, 2.5, 0},   {5, 2.5, 5}, {2.5, 0, 5},   {2.5, 2.5, 2.5}, {5, 2.5, 2.5}, {2.5, 0, 2.5}};

// The elastic steel without any bulk viscosity: a Johnson-Cook card whose
// yield is out of reach, with an equation of state whose pressure is the
// elastic one (K ln(V0 / V)) and whose viscosity acts over 1 pm.
const std::string without_viscosity =
    "*PART\n\"Prism\"\n1, 1, 1\n*MAT_JC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.0, 0, 0, 0, 0\n"
    "2.1e12, 0, 1, 0, 0, 300, 1800, 1\n*EOS_GRUNEISEN\n1, 0, 0, 1.0e-12\n";
// The elastic material, which carries the default bulk viscosity.
const std::string elastic =
    "*PART\n\"Prism\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.0\n";

std::string prism_deck(bool quadratic, const std::string& part) {
  const int nodes = quadratic ? 18 : 6;
  std::string deck = "*UNIT_SYSTEM\nSI\n*NODE\n";
  char line[128];
  for (int a = 0; a < nodes; ++a) {
    std::snprintf(line, sizeof line, "%d, %g, %g, %g\n", a + 1, 1e-3 * node_mm[a][0],
                  1e-3 * node_mm[a][1], 1e-3 * node_mm[a][2]);
    deck += line;
  }
  deck +=
      quadratic
          ? "*ELEMENT_QPRISM\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n9, 10, 11, 12, 13, 14, 15, 16, 17, 18\n"
          : "*ELEMENT_LPRISM\n1, 1, 1, 2, 3, 4, 5, 6\n";
  deck += part +
          "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.002, 0.002, 0.0025, 1000.0, "
          "1000.0, 0.0\n"
          "*TIME\n2.0e-5\n*OUTPUT\n2.0e-5, 1.0e-12, 1.0\n";
  for (int a = 1; a <= nodes; ++a) deck += "*OUTPUT_NODE\n0, " + std::to_string(a) + "\n";
  return deck + "*END\n";
}

// node.out's rows by node ID: time, velocity x, y, z.
using Histories = std::map<int, std::vector<std::array<double, 4>>>;

Histories node_velocities(const std::string& text) {
  Histories out;
  for (const auto& row : kestova_run::number_rows(text))
    out[static_cast<int>(row[1])].push_back({row[0], row[8], row[9], row[10]});
  return out;
}

TEST_F(QprismInPlaneStretch, WithoutBulkViscosityNothingMovesNormalToThePlane) {
  for (const bool quadratic : {true, false}) {
    SCOPED_TRACE(quadratic ? "quadratic prism" : "linear prism");
    write("prism.k", prism_deck(quadratic, without_viscosity));
    const kestova_run::RunResult r = run({"i=prism.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Histories h = node_velocities(read(folder_ / "node.out"));
    ASSERT_EQ(h.size(), quadratic ? 18u : 6u);
    double in_plane = 0.0, normal = 0.0;
    for (const auto& [node, rows] : h) {
      EXPECT_GT(rows.size(), 50u) << node;
      for (const auto& v : rows) {
        in_plane = std::max(in_plane, std::hypot(v[1], v[2]));
        normal = std::max(normal, std::fabs(v[3]));
      }
    }
    std::printf("%s: largest in-plane speed %.4g m/s, normal %.3g m/s (%.2g)\n",
                quadratic ? "quadratic" : "linear", in_plane, normal, normal / in_plane);
    EXPECT_GT(in_plane, 3.0);
    EXPECT_LT(normal, 5e-8 * in_plane);
  }
}

// The default bulk viscosity of the elastic material is an isotropic
// pressure: where the ringing element is compressed in its plane it pushes
// the end faces apart as well, so the element breathes through its
// thickness (0.46 m/s against 6.4 m/s in the plane; the linear prism 0.25
// against 4.5). Symmetry about the middle plane still holds: the end
// layers move in opposite senses, the middle layer not at all.
TEST_F(QprismInPlaneStretch, WithTheDefaultBulkViscosityTheThicknessBreathesSymmetrically) {
  write("prism.k", prism_deck(true, elastic));
  const kestova_run::RunResult r = run({"i=prism.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Histories h = node_velocities(read(folder_ / "node.out"));
  ASSERT_EQ(h.size(), 18u);
  const int pairs[6][2] = {{1, 4}, {2, 3}, {5, 6}, {7, 9}, {12, 15}, {13, 14}};
  const int middle[6] = {8, 10, 11, 16, 17, 18};
  double in_plane = 0.0, normal = 0.0, asymmetry = 0.0;
  for (const auto& pair : pairs) {
    const auto& low = h.at(pair[0]);
    const auto& high = h.at(pair[1]);
    ASSERT_EQ(low.size(), high.size());
    for (size_t k = 0; k < low.size(); ++k) {
      in_plane = std::max(in_plane, std::hypot(low[k][1], low[k][2]));
      normal = std::max(normal, std::fabs(low[k][3]));
      asymmetry = std::max({asymmetry, std::fabs(low[k][3] + high[k][3]),
                            std::fabs(low[k][1] - high[k][1]), std::fabs(low[k][2] - high[k][2])});
    }
  }
  std::printf("default viscosity: in-plane %.4g m/s, normal %.3g m/s, asymmetry %.3g m/s\n",
              in_plane, normal, asymmetry);
  // node.out writes five digits.
  EXPECT_LT(asymmetry, 1e-4 * in_plane);
  double middle_normal = 0.0;
  for (const int node : middle)
    for (const auto& v : h.at(node)) middle_normal = std::max(middle_normal, std::fabs(v[3]));
  EXPECT_LT(middle_normal, 1e-9 * in_plane);
}

}  // namespace qprism_in_plane_stretch_run
