// Mass properties of one rigid body from its nodes, cones and override.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "connectors/rigid_body_mass.h"

namespace rigid_body_mass_test {

// Eight unit masses at the corners of a box of half sides a, b, c about
// centre, moving with v + w x (x - centre).
std::vector<RigidMassPoint> box(double a, double b, double c, const double centre[3], const double v[3],
                                const double w[3]) {
  std::vector<RigidMassPoint> points;
  for (int k = 0; k < 8; ++k) {
    RigidMassPoint p{};
    p.mass = 1.0;
    const double r[3] = {(k & 1) ? a : -a, (k & 2) ? b : -b, (k & 4) ? c : -c};
    for (int j = 0; j < 3; ++j) p.x[j] = centre[j] + r[j];
    const double wr[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]};
    for (int j = 0; j < 3; ++j) p.v[j] = v[j] + wr[j];
    p.mark = 1;
    points.push_back(p);
  }
  return points;
}

const double origin[3] = {0.0, 0.0, 0.0};
const double still[3] = {0.0, 0.0, 0.0};

TEST(RigidBodyMass, RigidRotationOfTheNodesGivesBackTheSpin) {
  const double centre[3] = {1.0, -2.0, 0.5}, v[3] = {3.0, 0.0, -1.0}, w[3] = {10.0, -4.0, 7.0};
  // Half sides 1, 0.8, 0.7: no moment below a tenth of the largest.
  const auto points = box(1.0, 0.8, 0.7, centre, v, w);
  const RigidMass m = rigid_body_mass_properties(points, {}, RigidMassMode::part, nullptr);
  EXPECT_DOUBLE_EQ(m.mass, 8.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(m.centre[k], centre[k], 1e-14);
    EXPECT_NEAR(m.velocity[k], v[k], 1e-13);
    EXPECT_NEAR(m.spin[k], w[k], 1e-12) << k;
  }
}

TEST(RigidBodyMass, SlenderBodyIsRaisedToATenthOfTheLargestMomentBeforeTheBlend) {
  // A rod along x: moments about y and z 8 (1 + 1e-4), about x 1.6e-3 (below
  // a tenth).
  const auto points = box(1.0, 0.01, 0.01, origin, still, still);
  const RigidMass m = rigid_body_mass_properties(points, {}, RigidMassMode::part, nullptr);
  const double largest = 8.0 * (1.0 + 1e-4);
  const double d = 0.999 * largest + 0.001 * largest;
  EXPECT_NEAR(m.inertia[0], 0.999 * 0.1 * largest + 0.001 * d, 1e-12) << "raised to exactly 0.1 largest";
  EXPECT_NEAR(m.inertia[4], d, 1e-12);
  EXPECT_NEAR(m.inverse[0] * m.inertia[0], 1.0, 1e-12);
}

TEST(RigidBodyMass, ConnectorBodiesAreIsotropicAndOnePointBodiesDoNotSpin) {
  auto points = box(1.0, 0.5, 0.2, origin, still, still);
  points[0].mass = 5.0;
  const RigidMass m = rigid_body_mass_properties(points, {}, RigidMassMode::connector, nullptr);
  EXPECT_EQ(m.inertia[0], m.inertia[4]);
  EXPECT_EQ(m.inertia[4], m.inertia[8]);
  EXPECT_EQ(m.inertia[1], 0.0);
  // All the mass at one point: no inverse, the body only translates.
  const RigidMassPoint single{2.0, {1.0, 1.0, 1.0}, {1.0, 0.0, 0.0}, 1};
  const RigidMass one = rigid_body_mass_properties({&single, 1}, {}, RigidMassMode::connector, nullptr);
  for (double x : one.inverse) EXPECT_EQ(x, 0.0);
  for (double x : one.spin) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(one.velocity[0], 1.0);
}

TEST(RigidBodyMass, InertiaOverride) {
  const auto points = box(1.0, 0.8, 0.7, origin, still, still);
  const RigidMass computed = rigid_body_mass_properties(points, {}, RigidMassMode::part, nullptr);
  const struct {
    double record[13];
    const char* why;
  } cases[] = {
      {{16.0, 0.1, 0.2, 0.3, 0.0, 0.0, 0.0}, "Ixx = 0: computed centre, tensor scaled by 16/8"},
      {{16.0, 0.1, 0.2, 0.3, 5.0, 0.0, 9.0}, "Iyy = 0: Ixx isotropic about the given centre"},
      {{16.0, 0.1, 0.2, 0.3, 5.0, 6.0, 7.0, 0.5, 0.25, 0.125}, "full tensor about the given centre"},
  };
  const double expected[3][9] = {
      {2 * computed.inertia[0], 0, 0, 0, 2 * computed.inertia[4], 0, 0, 0, 2 * computed.inertia[8]},
      {5, 0, 0, 0, 5, 0, 0, 0, 5},
      {5, 0.5, 0.125, 0.5, 6, 0.25, 0.125, 0.25, 7}};
  const double centres[3][3] = {{0, 0, 0}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}};
  for (int c = 0; c < 3; ++c) {
    const RigidMass m = rigid_body_mass_properties(points, {}, RigidMassMode::part, cases[c].record);
    EXPECT_EQ(m.mass, 16.0) << cases[c].why;
    EXPECT_EQ(m.node_mass_factor, 2.0) << cases[c].why;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.centre[k], centres[c][k], 1e-14) << cases[c].why;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m.inertia[k], expected[c][k], 1e-12) << cases[c].why << " " << k;
  }
}

TEST(RigidBodyMass, ACone) {
  // A part made only of a cone: its mass and centre, and its inertia turned
  // from the cone's axes (x' = global y) into global axes.
  RigidCone cone{};
  cone.mass = 3.0;
  cone.centre[0] = 1.0;
  cone.centre[1] = 2.0;
  cone.centre[2] = 3.0;
  const double axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double local[9] = {2, 0, 0, 0, 5, 0, 0, 0, 5};
  for (int k = 0; k < 9; ++k) {
    cone.axes[k] = axes[k];
    cone.inertia[k] = local[k];
  }
  const RigidMass m = rigid_body_mass_properties({}, {&cone, 1}, RigidMassMode::part, nullptr);
  EXPECT_EQ(m.mass, 3.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.centre[k], cone.centre[k], 1e-14);
  EXPECT_NEAR(m.inertia[0], 5.0, 1e-12) << "about global x: the cone's transverse moment";
  EXPECT_NEAR(m.inertia[4], 0.999 * 2.0 + 0.001 * 5.0, 1e-12) << "about global y: its axial moment";
  EXPECT_NEAR(m.inertia[8], 5.0, 1e-12);
}

}  // namespace rigid_body_mass_test
