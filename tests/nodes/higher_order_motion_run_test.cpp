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

// The small models of these tests run on one thread, unless a test sets
// another count.
class HigherOrderRun : public kestova_run::PassiveKestovaRun {
 protected:
  void SetUp() override {
    kestova_run::PassiveKestovaRun::SetUp();
    ::setenv("OMP_NUM_THREADS", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("OMP_NUM_THREADS");
    kestova_run::PassiveKestovaRun::TearDown();
  }
  // The deck of one element of each of the nine families (parts 1 to 9),
  // its steel made softer (E) and the cards before *TIME given.
  std::string nine_families(const std::string& modulus, const std::string& cards,
                            const std::string& time) {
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
    const StoredResultFile file =
        read_result_file(make_state_file_name(main_path, state), false, main.header.flags);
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
      const std::array<double, 3> a =
          c.cards == &gravity
              ? std::array<double, 3>{0.0, 0.0, -9.81}
              : std::array<double, 3>{0.0, 1e4 * (xn[1] + 1.0), 1e4 * (xn[2] + 1.0)};
      const double scale = c.cards == &gravity ? 9.81 : 1e4;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[3 * node + k] / h, a[k], 1e-6 * scale)
            << "node " << node + 1 << " at " << xn[0] << ", " << xn[1] << ", " << xn[2];
    }
  }
}

// A motion prescribed node by node prescribes the nodal coefficients of the
// extra nodes of quadratic and cubic elements, which only a uniform motion
// turns into the same motion of their points: the attention file names the
// *BC_MOTION entries that hold such nodes, and only those. (The edge node
// 409 between the set's corners 401 and 402 joins the set, the centre node
// 427 is named.)
TEST_F(HigherOrderRun, MotionPrescribedOnExtraNodesIsNamedInTheAttentionFile) {
  const std::string cards =
      "*SET_NODE\n10\n401, 402, 427\n*SET_NODE\n11\n201, 202\n*CURVE\n5\n0.0, 1.0\n1.0, 1.0\n"
      "*BC_MOTION\n1, 10, 0, 0, 0, 0, 0.0, 0.0\n1, 1, 5, 1.0, 0\n0, 0, 0, 0.0, 0\n"
      "*BC_MOTION\n1, 11, 0, 0, 0, 0, 0.0, 0.0\n1, 1, 5, 1.0, 0\n0, 0, 0, 0.0, 0\n";
  write("deck.k", nine_families("2.1e11", cards, "1.0e-7"));
  const RunResult r = run({"i=deck.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string attention = read(folder_ / "kestova.att");
  EXPECT_NE(attention.find(
                "*BC_MOTION entry 1 prescribes 2 extra nodes of quadratic or cubic elements.\n"
                "  It prescribes their nodal coefficients: their points follow a uniform motion "
                "exactly, any other only approximately.\n"),
            std::string::npos)
      << attention;
  EXPECT_EQ(attention.find("*BC_MOTION entry 2"), std::string::npos)
      << "corner nodes of a linear hexahedron";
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
    velocities << "6, " << f << ", 0.0, 0.0, 0.0, 0, 0, 0\n"
               << 3 * f + 0.5 << ", 0.5, 0.5, 3.0, -2.0, 1.0\n";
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
  for (const auto& row : energy)
    EXPECT_NEAR(row[25], energy.front()[25], 1e-3 * total) << "at " << row[0];
}

// *SET_NODE of the nodes, eight to a line.
std::string node_set(int id, const std::vector<int>& nodes) {
  std::ostringstream set;
  set << "*SET_NODE\n" << id << "\n";
  for (size_t k = 0; k < nodes.size(); ++k)
    set << nodes[k] << (k % 8 == 7 || k + 1 == nodes.size() ? "\n" : ", ");
  return set.str();
}

// Natural coordinates (L1, L2, L3, zeta) of the quadratic prism's nodes.
constexpr double priq_nodes[18][4] = {
    {1, 0, 0, -1},  {0, 1, 0, -1},   {0, 1, 0, 1},    {1, 0, 0, 1},   {0, 0, 1, -1},
    {0, 0, 1, 1},   {.5, .5, 0, -1}, {0, 1, 0, 0},    {.5, .5, 0, 1}, {1, 0, 0, 0},
    {0, 0, 1, 0},   {.5, 0, .5, -1}, {0, .5, .5, -1}, {0, .5, .5, 1}, {.5, 0, .5, 1},
    {.5, .5, 0, 0}, {0, .5, .5, 0},  {.5, 0, .5, 0}};

// A steel bar (Poisson's ratio 0, c = sqrt(E / rho) = 5172.2 m/s) of
// `cells` cubes of 1 mm along x, each cut into two quadratic prisms whose
// axis runs along the bar (axis 'x') or across it (axis 'z'). Every node
// lies on the grid of half millimetres; node 1 at the origin. Element
// 2i + 1 and 2i + 2 fill cell i. Node set 10 holds the nodes of the end
// x = 0, node set 12 all nodes. `cards` go before *END.
std::string priq_bar(char axis, int cells, const std::string& cards) {
  constexpr double d = 0.001;
  std::map<std::array<long, 3>, int> ids;
  std::ostringstream nodes, elements;
  nodes.precision(10);
  auto node_at = [&](const double p[3]) {
    const std::array<long, 3> key = {std::lround(2 * p[0] / d), std::lround(2 * p[1] / d),
                                     std::lround(2 * p[2] / d)};
    auto [it, added] = ids.emplace(key, static_cast<int>(ids.size()) + 1);
    if (added)
      nodes << it->second << ", " << key[0] * d / 2 << ", " << key[1] * d / 2 << ", "
            << key[2] * d / 2 << "\n";
    return it->second;
  };
  int element = 0;
  // A prism on the triangle a, b, c drawn out by h, numbered so that its
  // triangle turns against h, as the family's node order wants.
  auto prism = [&](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c,
                   const std::array<double, 3>& h) {
    const double n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                         (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                         (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
    if (n[0] * h[0] + n[1] * h[1] + n[2] * h[2] > 0.0) std::swap(b, c);
    elements << ++element << ", 1";
    for (int k = 0; k < 18; ++k) {
      const double* l = priq_nodes[k];
      double p[3];
      for (int i = 0; i < 3; ++i)
        p[i] = l[0] * a[i] + l[1] * b[i] + l[2] * c[i] + 0.5 * (l[3] + 1.0) * h[i];
      elements << (k == 8 ? "\n" : ", ") << node_at(p);
    }
    elements << "\n";
  };
  for (int i = 0; i < cells; ++i) {
    const double x = i * d;
    if (axis == 'x') {
      prism({x, 0, 0}, {x, d, 0}, {x, d, d}, {d, 0, 0});
      prism({x, 0, 0}, {x, d, d}, {x, 0, d}, {d, 0, 0});
    } else {
      prism({x, 0, 0}, {x + d, 0, 0}, {x + d, d, 0}, {0, 0, d});
      prism({x, 0, 0}, {x + d, d, 0}, {x, d, 0}, {0, 0, d});
    }
  }
  std::vector<int> end_nodes, all_nodes;
  for (const auto& [key, id] : ids) {
    if (key[0] == 0) end_nodes.push_back(id);
    all_nodes.push_back(id);
  }
  return "*NODE\n" + nodes.str() + "*ELEMENT_QPRISM\n" + elements.str() + node_set(10, end_nodes) +
         node_set(12, all_nodes) +
         "*PART\n\"Bar\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.0\n" + cards +
         "*END\n";
}

// The end x = 0 driven at 1 m/s: a compressive front of rho c v = 40.6 MPa
// runs along the bar and passes cells 19 and 79 (centres 19.5 and 79.5 mm)
// within 22 us. Its speed is the bar speed to 1 %, whichever way the
// prisms' axes lie (the lumping of the prism's through-thickness layers set
// it 5 % fast).
TEST_F(HigherOrderRun, QuadraticPrismBarWaveRunsAtTheBarSpeed) {
  const std::string drive =
      "*CURVE\n5\n0.0, 1.0\n1.0, 1.0\n*BC_MOTION\n"
      "1, 10, 0, 0, 0, 0, 0.0, 0.0\n1, 1, 5, 1.0, 0\n0, 0, 0, 0.0, 0\n*TIME\n2.2e-5, 0.7\n"
      "*OUTPUT\n1.0, 1.0e-9, 1.0\n*OUTPUT_ELEMENT\n4, 39\n4, 40\n4, 159\n4, 160\n";
  const double rho = 7850.0, c = std::sqrt(2.1e11 / rho), front = -rho * c;
  for (char axis : {'x', 'z'}) {
    SCOPED_TRACE(std::string("prism axis along ") + axis);
    write("bar.k", priq_bar(axis, 100, drive));
    const RunResult r = run({"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Mean axial stress of each cell over its two elements' 18 points.
    std::map<int, std::map<double, double>> mean;
    for (const auto& row : number_rows(read(folder_ / "element.out")))
      mean[(static_cast<int>(row[1]) - 1) / 2][row[0]] += row[3] / 18.0;
    ASSERT_EQ(mean.size(), 2u);
    std::map<int, double> arrival;
    for (const auto& [cell, history] : mean) {
      arrival[cell] = kestova_run::first_time_below(history, front / 2);
      ASSERT_GT(arrival[cell], 0.0) << "the front reached cell " << cell;
    }
    EXPECT_NEAR(0.060 / (arrival[79] - arrival[19]), c, 0.01 * c);
  }
}

// A free bar of 50 mm set stretching at 40 /s about its middle: the end
// velocity is then a triangle wave of period T = 2 L / c between +-1 m/s,
// mostly the first free-free mode. It must cross zero at T / 4, 3 T / 4 ...
// and come back to its full swing every half period; with layer masses out
// of proportion the mode beat against the prism's inner layers.
TEST_F(HigherOrderRun, QuadraticPrismFreeBarRingsInItsFirstModeWithoutBeats) {
  const std::string cards =
      "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 0, 0, 0\n0.025, 0, 0, 40.0, 0, 0\n" +
      node_set(11, {1}) + "*TIME\n6.0e-5, 0.9\n*OUTPUT\n1.0, 1.0e-7, 1.0\n*OUTPUT_NODE\n1, 11\n";
  const double period = 2.0 * 0.05 / std::sqrt(2.1e11 / 7850.0);
  for (char axis : {'x', 'z'}) {
    SCOPED_TRACE(std::string("prism axis along ") + axis);
    write("bar.k", priq_bar(axis, 50, cards));
    const RunResult r = run({"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = number_rows(read(folder_ / "node.out"));
    ASSERT_GT(rows.size(), 300u);
    std::vector<double> zeros;
    std::vector<double> swings(1, 0.0);
    for (size_t i = 1; i < rows.size(); ++i) {
      const double v0 = rows[i - 1][8], v1 = rows[i][8];
      if ((v0 > 0.0) != (v1 > 0.0)) {
        zeros.push_back(rows[i - 1][0] - v0 / (v1 - v0) * (rows[i][0] - rows[i - 1][0]));
        swings.push_back(0.0);
      }
      swings.back() = std::max(swings.back(), std::fabs(v1));
    }
    ASSERT_GE(zeros.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(zeros[k], (0.25 + 0.5 * k) * period, 0.01 * period) << k;
    for (size_t k = 1; k < 6; ++k) EXPECT_GT(swings[k], 0.9) << "half period " << k;
  }
}

// A plate of quadratic prisms (axes across it) stretched in its plane with
// Poisson's ratio 0 and no bulk viscosity: nothing drives a velocity normal
// to the plate. Node layers loaded out of proportion to their masses (the
// integration weights of an earlier build, 0.9 % off the Gauss line rule)
// made it 4e-3 of the in-plane speeds.
//
// The elastic steel is written as a Johnson-Cook card (yield out of reach)
// with an equation of state whose pressure is the elastic one,
// K ln(V0 / V), and whose bulk viscosity acts over a length of 1 nm, where
// it does nothing: the plate moves as the elastic material without a bulk
// viscosity did (normal speed 1.2e-5 m/s against 3.0 m/s in the plane,
// either way). A bulk viscosity is
// an isotropic pressure, so where the ringing plate compresses it pushes
// across the plate too: with the default one of the elastic material the
// normal speed is 4 % of the in-plane speeds, with the equation of state's
// over the cube root of the point volume 2.4 %; either hides the layer
// fault (3.8 % with the default one).
TEST_F(HigherOrderRun, QuadraticPrismPlateStretchedInItsPlaneKeepsItsThickness) {
  const std::string cards =
      "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 0, 0, 0\n"
      "0.002, 0.0005, 0.0005, 1000.0, 1000.0, 0\n"
      "*TIME\n2.0e-6, 0.9\n*OUTPUT\n1.0, 1.0e-8, 1.0\n*OUTPUT_NODE\n1, 12\n";
  const std::string deck = kestova_run::replaced_once(
      priq_bar('z', 4, cards), "*PART\n\"Bar\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.0\n",
      "*PART\n\"Bar\"\n1, 1, 1\n*MAT_JC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.0, 0, 0, 0, 0\n"
      "2.1e12, 0, 1, 0, 0, 300, 1800, 1\n*EOS_GRUNEISEN\n1, 0, 0, 1.0e-9\n");
  write("plate.k", deck);
  const RunResult r = run({"i=plate.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "node.out"));
  ASSERT_GT(rows.size(), 10u * 117u) << "the plate's 117 nodes, step by step";
  double in_plane = 0.0, normal = 0.0;
  for (const auto& row : rows) {
    in_plane = std::max({in_plane, std::fabs(row[8]), std::fabs(row[9])});
    normal = std::max(normal, std::fabs(row[10]));
  }
  EXPECT_GT(in_plane, 1.0);
  EXPECT_LT(normal, 1e-5 * in_plane);
}

// A block of n x n x n quadratic hexahedra of 1 mm (node 1 at the origin),
// falling under gravity while it vibrates from a stretching start; `cards`
// go before *END.
std::string hexq_block(int n, const std::string& cards) {
  // Local positions of the 27 nodes: corners, edge middles, face centres,
  // centre, in the family's node order.
  constexpr int local[27][3] = {
      {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
      {-1, 1, 1},   {0, -1, -1}, {1, 0, -1},  {0, 1, -1},  {-1, 0, -1}, {0, -1, 1}, {1, 0, 1},
      {0, 1, 1},    {-1, 0, 1},  {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},   {-1, 1, 0}, {-1, 0, 0},
      {1, 0, 0},    {0, -1, 0},  {0, 1, 0},   {0, 0, -1},  {0, 0, 1},   {0, 0, 0}};
  const int m = 2 * n + 1;
  auto id = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  std::ostringstream d;
  d << "*NODE\n";
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        d << id(i, j, k) << ", " << 5e-4 * i << ", " << 5e-4 * j << ", " << 5e-4 * k << "\n";
  d << "*ELEMENT_QHEX\n";
  int element = 0;
  for (int ck = 0; ck < n; ++ck)
    for (int cj = 0; cj < n; ++cj)
      for (int ci = 0; ci < n; ++ci) {
        d << ++element << ", 1\n";
        for (int a = 0; a < 27; ++a)
          d << id(2 * ci + 1 + local[a][0], 2 * cj + 1 + local[a][1], 2 * ck + 1 + local[a][2])
            << (a % 10 == 9 || a == 26 ? "\n" : ", ");
      }
  d << "*PART\n\"Block\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    << cards << "*END\n";
  return d.str();
}

// 4913 nodes and 512 elements: the node and element loops of every phase
// run threaded. The history files are the same to the last digit on one
// thread and on several.
TEST_F(HigherOrderRun, HistoryFilesOfAHigherOrderBlockAreTheSameOnOneThreadAndOnSeveral) {
  const std::string cards =
      "*CURVE\n5\n0.0, 9.81\n1.0, 9.81\n*LOAD_GRAVITY\n\"Gravity\"\n3, 5, 0, 0\n"
      "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 0, 0, 0\n0.004, 0.004, 0.004, 300.0, -200.0, 100.0\n"
      "*TIME\n3.0e-6\n*OUTPUT\n1.0, 1.0e-7, 1.0\n*OUTPUT_NODE\n0, 1\n0, 2500\n0, 4913\n"
      "*OUTPUT_ELEMENT\n4, 1\n4, 300\n";
  write("block.k", hexq_block(8, cards));
  expect_same_histories_on_thread_counts("block.k", {"energy.out", "part.out", "node.out", "element.out"}, 10);
}

}  // namespace higher_order_motion
