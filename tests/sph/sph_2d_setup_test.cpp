// The two-dimensional SPH set-up (a *SPH_FLUID of formulation 24): box and
// disc lattices in the plane z = 0 with masses per unit thickness, the y
// symmetry plane's ghosts, the stops for the other planes and for motion
// out of the plane, and the record handed to the two-dimensional module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sph/sph_setup_runs.h"

namespace sph_2d_setup_test {
namespace {

using sph_runs::SetupRun;

// Columns of a "particle" row.
enum Column { x, y, z, h, vx, vy, vz, mass, density, part, set, ghost, state };

// Water of part 1 in geometry 1 (a 1.0 x 0.5 box from the origin, or a
// sphere of radius 1 about the origin) at spacing 0.1, formulation 24.
std::string deck(const std::string& geometry, const std::string& extra = "") {
  return "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n" + geometry +
         "*SPH_FLUID\n0, 0, 24, 0, 0, 0, 0\n1, 1, 0.1, 0, 0, 0, 0, 0\n" + extra;
}
const std::string box = "*GEOMETRY_BOX\n\"box\"\n1, 0\n0, 0, -1, 1.0, 0.5, 1, 0, 0\n0\n";
const std::string sphere = "*GEOMETRY_SPHERE\n1, 0\n0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0\n";

class Sph2dSetup : public sph_runs::SphSetupRun {};

TEST_F(Sph2dSetup, BoxCellsInThePlane) {
  const SetupRun r = run_setup(deck(box));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& c = r.store["create"][0];
  EXPECT_EQ(c[0], 3) << "the two-dimensional module";
  EXPECT_EQ(c[2], 50);
  EXPECT_FLOAT_EQ(c[3], 0.32f) << "support 2h, h = 1.6 x 0.1";
  EXPECT_EQ(c[4], 2);
  EXPECT_EQ(c[5], 1) << "Classic";
  EXPECT_EQ(c[6], 0);
  const auto& particles = r.store["particle"];
  ASSERT_EQ(particles.size(), 50u);
  // x outer, y inner, half a spacing inside the edges.
  EXPECT_NEAR(particles[0][x], 0.05, 1e-6);
  EXPECT_NEAR(particles[0][y], 0.05, 1e-6);
  EXPECT_NEAR(particles[1][y], 0.15, 1e-6);
  EXPECT_NEAR(particles[49][x], 0.95, 1e-6);
  EXPECT_NEAR(particles[49][y], 0.45, 1e-6);
  for (const auto& p : particles) {
    EXPECT_EQ(p[z], 0.0);
    EXPECT_FLOAT_EQ(p[h], 0.16f);
    EXPECT_FLOAT_EQ(p[mass], 10.0f) << "0.01 rho per unit thickness";
    EXPECT_EQ(p[state], 0);
  }
  EXPECT_EQ(r.store["idata"][0][5], 2);
  EXPECT_EQ(r.store["idata"][0][6], 1);
}

TEST_F(Sph2dSetup, DiscOfASphere) {
  // R 1 at spacing 0.1: 20 x 20 lattice points 2/19 apart from -1 to 1; the
  // points closer than 1.000001 to the centre become particles.
  const SetupRun r = run_setup(deck(sphere));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const double s = 2.0 / 19;
  int expected = 0;
  for (int k = 0; k < 20; ++k)
    for (int l = 0; l < 20; ++l) expected += std::hypot(-1 + k * s, -1 + l * s) < 1.000001;
  const auto& particles = r.store["particle"];
  EXPECT_EQ(static_cast<int>(particles.size()), expected);
  EXPECT_LT(expected, 400) << "the corners are left out";
  for (const auto& p : particles) {
    EXPECT_LT(std::hypot(p[x], p[y]), 1.000001);
    EXPECT_FLOAT_EQ(p[h], static_cast<float>(1.6 * s));
    EXPECT_FLOAT_EQ(p[mass], static_cast<float>(1000 * s * s));
  }
}

TEST_F(Sph2dSetup, YSymmetryGhostsTheRowsNearThePlane) {
  // h = 0.16: rows at y = 0.05 ... 0.55 lie closer than 4h = 0.64 to the
  // plane: six rows of ten get a ghost (the box is 1.0 high here).
  const std::string tall = "*GEOMETRY_BOX\n\"box\"\n1, 0\n0, 0, -1, 1.0, 1.0, 1, 0, 0\n0\n";
  const SetupRun r = run_setup(deck(tall, "*BC_SYMMETRY\n2, 0, 0, 0, 0.0\n"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  EXPECT_EQ(r.store["create"][0][2], 100 + 60);
  EXPECT_EQ(r.store["create"][0][6], 2) << "the y plane";
  int ghosts = 0;
  const auto& particles = r.store["particle"];
  for (size_t k = 0; k < particles.size(); ++k) {
    const auto& p = particles[k];
    if (p[ghost] == 0) continue;
    ++ghosts;
    const auto& parent = particles[static_cast<size_t>(p[ghost]) - 1];
    EXPECT_EQ(p[y], -parent[y]);
    EXPECT_EQ(p[x], parent[x]);
    EXPECT_LT(parent[y], 0.64);
  }
  EXPECT_EQ(ghosts, 60);
}

TEST_F(Sph2dSetup, PlanesAndMotionOutOfThePlaneStop) {
  struct Case {
    std::string deck;
    const char* message;
  } cases[] = {
      {deck(box, "*BC_SYMMETRY\n1, 0, 0, 0, 0.0\n"), "Error only Y symmetry axis to be defined"},
      {deck(box, "*BC_SYMMETRY\n3, 0, 0, 0, 0.0\n"), "Error only Y symmetry axis to be defined"},
      {deck(box, "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.5, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"),
       "ERROR 2D cannot allow velocity or rotation in this axis"},
      {deck(box, "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"),
       "ERROR 2D cannot allow velocity or rotation in this axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const SetupRun r = run_setup(c.deck);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
  }
  // Only a sphere set with the x plane: no stop, no ghosts, no plane.
  const SetupRun r = run_setup(deck(sphere, "*BC_SYMMETRY\n1, 0, 0, 0, 0.0\n"));
  ASSERT_TRUE(r.created) << r.screen;
  EXPECT_EQ(r.store["create"][0][6], 0);
}

TEST_F(Sph2dSetup, SpinAboutZInThePlane) {
  // omega_z = 2 about (0.5, 0.25): v = (-2 (y - 0.25), 2 (x - 0.5), 0).
  const SetupRun r = run_setup(
      deck(box, "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0\n0.5, 0.25, 0.0, 0.0, 0.0, 0.0\n"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  for (const auto& p : r.store["particle"]) {
    EXPECT_NEAR(p[vx], -2 * (p[y] - 0.25), 1e-6);
    EXPECT_NEAR(p[vy], 2 * (p[x] - 0.5), 1e-6);
    EXPECT_EQ(p[vz], 0.0);
  }
}

}  // namespace
}  // namespace sph_2d_setup_test
