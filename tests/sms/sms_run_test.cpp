// Selective mass scaling through the whole program: the critical step, the
// momentum of a free scaled bar, the cluster report and the input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

std::vector<std::string> data_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

class SmsRun : public KestovaRun {
 protected:
  // The bar deck with the text inserted in front of *TIME.
  void write_bar(const std::string& name, const std::string& scaling) {
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "sms" / "bar.k");
    deck.insert(deck.find("\n*TIME") + 1, scaling);
    write(name, deck);
  }

  // The first step of the run, from its first "Time, dt:" line (seven
  // digits, as dt.out prints it).
  static double first_step(const std::string& screen) {
    const std::string mark = "Time, dt: 0.000000E+00 ";
    const size_t at = screen.find(mark);
    if (at == std::string::npos) return 0.0;
    return std::stod(screen.substr(at + mark.size()));
  }

  // Column k (1-based, after the part ID) of a "part.out" row.
  static std::string part_column(const std::string& row, int k, int count = 1) {
    return row.substr(23 + 13 * (k - 1), 13 * count);
  }
};

// Each kind of scaling lengthens the critical step of the bar by its factor:
// *SMS by sqrt(1 + 0.9 beta), *SMS_LINEAR by sqrt(1 + 0.9 alpha), and a
// cluster by sqrt(1 + sf) through the sizes of the covered elements.
TEST_F(SmsRun, CriticalStepGrowsByTheScalingFactor) {
  write_bar("plain.k", "");
  const RunResult plain = run({"i=plain.k"});
  ASSERT_EQ(plain.exit_code, 0) << plain.output;
  const double unscaled = first_step(plain.output);
  ASSERT_GT(unscaled, 0.0) << plain.output;
  const struct {
    const char* scaling;
    double factor;
  } cases[] = {
      {"*SMS\n    6,    1,   4.0,   0.0,   0.0,    0\n", std::sqrt(1.0 + 0.9 * 4.0)},
      {"*SMS\n  100,    0,   1.5,   0.0,   0.0,    0\n", std::sqrt(1.0 + 0.9 * 1.5)},
      {"*SMS_LINEAR\n    1\n    6,    1,   2.0,   1.0,   0.0, 0.0, 0.0\n    1, 0, 0\n    0, 0, 0\n    0, 0, 0\n",
       std::sqrt(1.0 + 0.9 * 2.0)},
      {"*SMS_CLUSTER\n    6,    1,   3.0,   0.0,    0,   0.0\n", 2.0},
  };
  for (const auto& c : cases) {
    write_bar("scaled.k", c.scaling);
    const RunResult r = run({"i=scaled.k"});
    ASSERT_EQ(r.exit_code, 0) << c.scaling << r.output;
    EXPECT_NEAR(first_step(r.output) / unscaled, c.factor, 1e-6 * c.factor) << c.scaling;
  }

  // A target step 1.5 times the elements' own step (the unscaled step over
  // the scale 0.7) gives them beta = 2.25, below the largest factor 10.
  const double own = unscaled / 0.7;
  char card[160];
  std::snprintf(card, sizeof card, "*SMS\n    6,    1,  10.0, %.9e,   0.0,    0\n", 1.5 * own);
  write_bar("target.k", card);
  const RunResult r = run({"i=target.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NEAR(first_step(r.output) / unscaled, std::sqrt(1.0 + 0.9 * 2.25), 1e-5) << card;
}

// The free bar under *SMS: every "part.out" row keeps the bar's momentum and
// velocity while its deformation carries the added, non-physical kinetic
// energy of the coupling.
TEST_F(SmsRun, ScaledFreeBarKeepsItsMomentum) {
  write_bar("bar.k", "*SMS\n    6,    1,   4.0,   0.0,   0.0,    0\n");
  const RunResult r = run({"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> part = data_rows(read(folder_ / "part.out"));
  ASSERT_GE(part.size(), 40u) << r.output;
  for (const std::string& row : part) {
    EXPECT_EQ(part_column(row, 2), "  0.23550E-01") << "mass\n" << row;
    EXPECT_EQ(part_column(row, 11, 3), "  0.20000E+01 -0.10000E+01  0.50000E+00") << "velocity\n" << row;
    EXPECT_EQ(part_column(row, 14, 3), "  0.47100E-01 -0.23550E-01  0.11775E-01") << "momentum\n" << row;
  }
  // At the start the added kinetic energy is that of the couplings: per
  // element 16 node pairs across x differ by 10 m/s, each pair carrying
  // beta m / 56: 3 x 1/2 x 4 x (0.00785 / 56) x 16 x 100 = 1.3457 J.
  EXPECT_EQ(part_column(part.front(), 6), "  0.13457E+01") << "non-physical kinetic energy\n" << part.front();
  EXPECT_GT(std::stod(part.back().substr(0, 13)), 9.9e-5) << "the run reached its end";
}

// The vibrating bar of 24 hexahedra under gravity, with *SMS (beta 4): its
// centre of mass falls freely, vz = -9.81 (t - 0.5 us) at every row, while
// the stretch carries a non-physical kinetic energy far above the weight's
// work. (The rigid share of the forces is small next to the vibration's, so
// an iteration stopped on the whole force vector lost most of it.)
TEST_F(SmsRun, ScaledVibratingBarFallsAsAFreeBody) {
  write("bar.k", read(std::filesystem::path(KESTOVA_DECKS) / "sms" / "gravity_bar.k"));
  const RunResult r = run({"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::vector<double>> rows = kestova_run::number_rows(read(folder_ / "part.out"));
  ASSERT_GE(rows.size(), 10u);
  for (const std::vector<double>& row : rows) {
    ASSERT_GE(row.size(), 15u);
    const double t = row[0], vz = row[14];
    if (t == 0.0) continue;
    EXPECT_NEAR(vz, -9.81 * (t - 0.5e-6), 5e-5 * 9.81 * t) << "at t = " << t;  // five digits
    EXPECT_GT(row[7], 1.0) << "the stretch's non-physical kinetic energy at t = " << t;
  }
}

// The cluster section of the run report, as the user reads it.
TEST_F(SmsRun, ClusterSectionOfTheReport) {
  write_bar("one.k", "*SMS_CLUSTER\n    6,    1,   3.0,   0.0,    0,   0.0\n");
  const RunResult one = run({"i=one.k"});
  ASSERT_EQ(one.exit_code, 0) << one.output;
  const std::string text = read(folder_ / "kestova.info");
  const std::string golden =
      "[ SMS CLUSTER ]\n"
      "\n"
      "  COMMAND ID                  1\n"
      "  dist_max                    1.0000E+10\n"
      "  sf                          3.0\n"
      "  sf_rot                      4.0\n"
      "  Inertia flag                0\n"
      "  Number of clusters          1\n"
      "\n";
  EXPECT_NE(text.find(golden), std::string::npos) << text;
}

struct ErrorCase {
  const char* scaling;
  const char* message;
};

// Input errors of the scaling commands stop the run and name the command.
TEST_F(SmsRun, InputErrorsStopTheRun) {
  const ErrorCase cases[] = {
      {"*SMS_CLUSTER\n    1,   99,   3.0\n", "Invalid node set ID"},
      {"*SMS_CLUSTER\n    6,   99,   3.0\n", "Invalid part ID"},
      {"*SMS_CLUSTER\n    7,   99,   3.0\n", "Invalid part set ID"},
      {"*SMS_CLUSTER\n    3,    1,   3.0\n", "Invalid entity type"},
      {"*PART\n\"Empty\"\n    2,    1\n*SMS_CLUSTER\n    6,    2,   3.0\n", "No nodes inside entity"},
      {"*SMS_CLUSTER\n    6,    1,   3.0\n  100,    0,   2.0\n", "Node can only occur in one cluster"},
      {"*SMS\n    6,    1,   4.0\n*SMS_LINEAR\n    1\n    6,    1,   2.0\n    1, 1, 1\n    1, 1, 1\n    1, 1, 1\n",
       "Can not be combined with *SMS"},
      {"*SMS\n    6,   99,   4.0\n", "Invalid part ID"},
  };
  for (const ErrorCase& c : cases) {
    write_bar("bad.k", c.scaling);
    std::filesystem::remove(folder_ / "kestova.err");
    const RunResult r = run({"i=bad.k"});
    EXPECT_NE(r.exit_code, 0) << c.scaling << r.output;
    const std::string err = read(folder_ / "kestova.err");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.scaling << "\n" << err << r.output;
  }
}

// A distance tolerance that puts more than 10000 nodes into one front of the
// neighbour search stops the run.
TEST_F(SmsRun, TooManyNodesInOneFrontStopTheRun) {
  std::string deck = "*NODE\n";
  const int nodes = 10002;
  for (int k = 1; k <= nodes; ++k) deck += std::to_string(k) + ", " + std::to_string(1e-6 * k) + ", 0, 0\n";
  deck += "*SET_NODE\n    5\n";
  for (int k = 1; k <= nodes; ++k) deck += std::to_string(k) + (k % 8 == 0 || k == nodes ? "\n" : ", ");
  deck += "*SMS_CLUSTER\n    1,    5,   3.0,   1.0\n*TIME\n   1.0e-4\n*END\n";
  write("many.k", deck);
  const RunResult r = run({"i=many.k"});
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.err").find("Too large distance tolerance"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// Neighbours closer than dist_max join one cluster; a node farther than
// that from every other is in none, and so are nodes of a too small
// distance. Node set 5: the bottom edge nodes 1 to 4 (10 mm apart) and
// node 13 (14 mm from node 1).
TEST_F(SmsRun, ClusterCountFollowsTheDistance) {
  const struct {
    const char* dist_max;
    const char* clusters;
  } cases[] = {{"0.0101", "1"}, {"0.0050", "0"}, {"0.0150", "1"}, {"0.0", "1"}};
  for (const auto& c : cases) {
    write_bar("set.k", std::string("*SET_NODE\n    5\n    1, 2, 3, 4, 13\n*SMS_CLUSTER\n    1,    5,   3.0,   ") +
                           c.dist_max + "\n");
    const RunResult r = run({"i=set.k", "m=4"});
    const std::string report = read(folder_ / "kestova.info");
    EXPECT_NE(report.find(std::string("  Number of clusters          ") + c.clusters + "\n"), std::string::npos)
        << c.dist_max << "\n" << report << r.output;
  }
}

}  // namespace

namespace {

// The velocity relaxation of *SMS_LINEAR shows as artificial damping energy
// ("energy.out" column 13); without relaxation (b = 1) that column stays 0
// but for rounding.
TEST_F(SmsRun, LinearRelaxationEnergyIsReported) {
  const struct {
    const char* base;
    bool damped;
  } cases[] = {{"1.0", false}, {"4.0", true}};
  for (const auto& c : cases) {
    write_bar("lin.k", std::string("*SMS_LINEAR\n    1\n    6,    1,   2.0,   ") + c.base +
                           ", 0.0, 0.0, 0.0\n    1, 0, 0\n    0, 0, 0\n    0, 0, 0\n");
    const RunResult r = run({"i=lin.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> energy = data_rows(read(folder_ / "energy.out"));
    ASSERT_GE(energy.size(), 2u);
    const double damping = std::stod(energy.back().substr(13 + 13 * 12, 13));
    // Without relaxation only rounding is left.
    if (c.damped)
      EXPECT_GT(std::fabs(damping), 1e-4) << energy.back();
    else
      EXPECT_LT(std::fabs(damping), 1e-12) << energy.back();
  }
}

}  // namespace
