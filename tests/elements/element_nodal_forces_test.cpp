// Nodal forces of one hexahedron for the section output, against the
// internal-force phase on the same state.
#include "elements/element_nodal_forces.h"

#include <array>
#include <cmath>
#include <vector>

#include "element_fixture.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

int32_t forces_of(int family, double* out) {
  switch (family) {
    case 2: return hexl_element_forces(1, out);
    case 4: return hexq_element_forces(1, out);
    default: return hexc_element_forces(1, out);
  }
}

// Distinct stored stresses and rotations at every point, so that the mean
// stress of the linear hexahedron and the frame turn both matter.
void load_points(int f) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  for (int k = 1; k <= points_per_element[f]; ++k) {
    double* st = ElementTest::at(f, &PhaseSegments::stress, 6, 1, k);
    const double w = 0.1 * k;
    const double values[6] = {3.0 + w, -1.0 - 2 * w, 2.0 + w * w, 0.5, -0.7 + w, 1.1};
    for (int i = 0; i < 6; ++i) st[i] = values[i];
    double* r = ElementTest::at(f, &PhaseSegments::rmat, 9, 1, k);
    const double rot[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) r[i] = rot[i];
  }
}

class ElementNodalForces : public ElementTest {};

TEST_F(ElementNodalForces, EqualMinusTheForcePhaseAndSumToZero) {
  for (int f : {2, 4, 6}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    deform([](const double* x) {
      return std::array<double, 3>{1.1 * x[0] + 0.05 * x[1] * x[1], x[1] - 0.03 * x[0] * x[2],
                                   0.9 * x[2] + 0.1 * x[0]};
    });
    step_kinematics();
    load_points(f);
    internal_forces();
    std::vector<double> out(3 * static_cast<size_t>(n_nodes), 7.0);
    forces_of(f, out.data());
    double sum[3] = {0, 0, 0}, largest = 0.0;
    for (int n = 1; n <= n_nodes; ++n)
      for (int i = 0; i < 3; ++i) {
        const double v = out[3 * (n - 1) + i];
        EXPECT_NEAR(v, -node_force(n)[i], 1e-9) << "node " << n << " component " << i;
        sum[i] += v;
        largest = std::fmax(largest, std::fabs(v));
      }
    EXPECT_GT(largest, 0.1);
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-10);
    TearDown();
  }
}

TEST_F(ElementNodalForces, FailedElementGivesZerosRigidOneIsNotSkipped) {
  struct Case {
    int family, values;
  } cases[] = {{2, 24}, {4, 81}, {6, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(family_names[c.family]);
    // Rigid: the force phase skips it, these forces come from its stresses.
    SetUp();
    build_single(c.family, 4);
    set_up_reference();
    step_kinematics();
    load_points(c.family);
    std::vector<double> out(static_cast<size_t>(c.values) + 1, 7.0);
    forces_of(c.family, out.data());
    double largest = 0.0;
    for (int i = 0; i < c.values; ++i) largest = std::fmax(largest, std::fabs(out[i]));
    EXPECT_GT(largest, 0.1);
    // Failed: every value zero, nothing written past the element's values.
    ia[*element_kernels::phase_segments[c.family].fail] = 1;
    forces_of(c.family, out.data());
    for (int i = 0; i < c.values; ++i) EXPECT_EQ(out[i], 0.0) << i;
    EXPECT_EQ(out[c.values], 7.0);
    TearDown();
  }
}

TEST_F(ElementNodalForces, EqualPointStressesNeedNoMeanStressShift) {
  // With equal stresses at every point the mean-stress step changes
  // nothing: f_a = sigma . (sum over points of V grad N_a).
  build_single(2);
  set_up_reference();
  step_kinematics();
  const double sigma[6] = {2.0, -1.0, 0.5, 0.3, 0.0, -0.4};
  for (int k = 1; k <= 8; ++k) {
    double* st = at(2, &PhaseSegments::stress, 6, 1, k);
    for (int i = 0; i < 6; ++i) st[i] = sigma[i];
  }
  double out[24];
  hexl_element_forces(1, out);
  // The reference cube [-1, 1]^3: node a at (xa, ya, za) = +-1; the integral
  // of grad N_a over the cube is (xa, ya, za) * 4 / 4 = (xa, ya, za) * 1.
  for (int n = 1; n <= 8; ++n) {
    const double* x = ra + ip_node_coord + 3 * (n - 1);
    const double g[3] = {x[0], x[1], x[2]};
    EXPECT_NEAR(out[3 * (n - 1)], sigma[0] * g[0] + sigma[3] * g[1] + sigma[5] * g[2], 1e-4);
    EXPECT_NEAR(out[3 * (n - 1) + 1], sigma[3] * g[0] + sigma[1] * g[1] + sigma[4] * g[2], 1e-4);
    EXPECT_NEAR(out[3 * (n - 1) + 2], sigma[5] * g[0] + sigma[4] * g[1] + sigma[2] * g[2], 1e-4);
  }
}

TEST_F(ElementNodalForces, CollapsedElementAddsNothingAndStaysFinite) {
  for (int f : {2, 4, 6}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    step_kinematics();
    load_points(f);
    deform([](const double*) { return std::array<double, 3>{1.0, 2.0, 3.0}; });
    std::vector<double> out(3 * static_cast<size_t>(n_nodes), 7.0);
    forces_of(f, out.data());
    for (double v : out) EXPECT_EQ(v, 0.0);
    TearDown();
  }
}

}  // namespace
