// Forces of the particle-to-structure contact: the penalty stiffness
// k = 0.1 m / T^2 with T = max(dt, the step before, t_c), the structure side balancing the
// particle side node by node (negative shape values of a quadratic face
// included), the tied pull-back k (x_p - x_a), the energies the step
// books, and the row of "sph_contact.out".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "sph/sph_contact_faces.h"
#include "sph/sph_contact_forces.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace sph_contact_forces_test {
namespace {

// The unit square z = 0 (nodes 1-4, face 1) and a quadratic quadrilateral
// over [-1, 1]^2 bulging to z = 0.2 (1 - x^2) (nodes 5-13, face 2); node
// masses 1, one particle of mass 2.
class SphContactForces : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<double> x, n;
    sph_contact_faces::add_square_and_bulge(x, n);
    n_nodes = 13;
    n_faces = 2;
    put_r("ip_node_coord", x);
    put_r("ip_node_norm", n);
    put_r("ip_node_velo", std::vector<double>(39, 0.0));
    put_r("ip_node_force", std::vector<double>(39, 0.0));
    put_r("ip_node_pforce", std::vector<double>(39, 0.0));
    put_r("ip_node_mass", std::vector<double>(13, 1.0));
    put_i("ip_node_type2", std::vector<int32_t>(13, 1));
    std::vector<int32_t> icon1, icon2;
    for (int k = 1; k <= 14; ++k) icon1.push_back(k);
    for (int k = 1; k <= 13; ++k) icon2.push_back(k);
    put_i("ip_icon1", icon1);
    put_i("ip_icon2", icon2);
    put_r("ip_rcon2", std::vector<double>(13, 1.0));
    put_i("ip_face_1", {1, 2, 3, 4, 2, 2, 5, 6, 7, 8, 4, 4});
    put_i("ip_face_4", {1, 1, 6});
    put_i("ip_face_5", {9, 10, 11, 12, 13});
    put_i("ip_face_ext", {1, 1});
    put_s("ip_sph_velo", {0.0f, 0.0f, 0.0f, 2.0f});
    put_s("ip_sph_force", {0.0f, 0.0f, 0.0f, 0.0f});
    put_r("ip_sph_cont_force", {0.0, 0.0, 0.0});
    put_s("ip_sph_cont_eta", {0.0f});
    put_s("ip_sph_cont_tsearch", {5.0f});
    put_s("ip_sph_cont_xi", {0.0f, 0.0f});
    put_i("ip_sph_cont_cflg2", {0});
  }

  // The record of particle 1 at x against the face.
  static SphFaceTest record(int32_t face, std::vector<double> x) {
    SphFaceTest t;
    t.face = face;
    t.particle = 1;
    for (int c = 0; c < 3; ++c) t.x[c] = x[static_cast<size_t>(c)];
    t.search = 0.05;
    double nearest = 1e10;
    sph_contact_face_test(t, nearest);
    return t;
  }
};

TEST_F(SphContactForces, QuadraticFaceForceBalancesNodeByNode) {
  SphFaceTest t = record(2, {0.5, -0.2, 0.15 - 0.01});
  ASSERT_TRUE(t.contact);
  // Corner 1 of the nine-node face at (0.5, -0.2): 0.25 xi (xi - 1) eta (eta - 1) < 0.
  EXPECT_NEAR(t.projection.shape[0], 0.25 * 0.5 * -0.5 * -0.2 * -1.2, 1e-4);
  SphSearchStep s;
  s.node_pforce = true;  // the fixture keeps the nodes' particle loads
  s.dt = 1e-3;
  SphContactStiffness st;
  st.time_scale = 0.01;
  SphContactStep sums;
  sph_contact_force_stage(s, st, t, sums, true, nullptr);
  // m = 2 x 1 / 3, k = 0.1 m / T^2.
  const double k = static_cast<double>(0.1f) * (2.0 / 3.0) / 1e-4;
  double node_sum[3] = {};
  for (int j = 0; j < 13; ++j)
    for (int c = 0; c < 3; ++c) node_sum[c] += ra[ip_node_force + 3 * j + c];
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const double expected = k * t.gap * t.projection.normal[c];
    EXPECT_NEAR(node_sum[c], expected, 1e-9 * std::abs(k));
    EXPECT_NEAR(sa[ip_sph_force + c], -expected, 1e-5 * std::abs(expected) + 1e-9);
    EXPECT_NEAR(ra[ip_node_pforce + 3 * 4 + c], t.projection.shape[0] * expected * 1e-3, 1e-9);
  }
  // The corner with a negative shape value is pulled the other way.
  EXPECT_LT(ra[ip_node_force + 3 * 4 + 2] * node_sum[2], 0.0);
  EXPECT_NEAR(sums.elastic, 0.5 * k * t.gap * t.gap, 1e-6 * sums.elastic);
  EXPECT_EQ(sums.deepest_particle, 1);
  EXPECT_EQ(sa[ip_sph_cont_tsearch], 0.0f);
}

TEST_F(SphContactForces, StiffnessTakesTheLongerOfStepAndTimeScale) {
  struct Case {
    const char* why;
    double dt, time_scale, T;
  };
  const std::vector<Case> cases = {
      {"step below the time scale", 1e-3, 0.01, 0.01},
      {"step above the time scale", 0.02, 0.01, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ra[ip_node_force + 2] = 0.0;
    SphFaceTest t = record(1, {0.5, 0.5, -0.01});
    ASSERT_TRUE(t.contact);
    SphSearchStep s;
    s.dt = c.dt;
    SphContactStiffness st;
    st.time_scale = std::max(c.dt, c.time_scale);
    SphContactStep sums;
    sph_contact_force_stage(s, st, t, sums, false, nullptr);
    const double k = static_cast<double>(0.1f) * (2.0 / 3.0) / (c.T * c.T);
    EXPECT_NEAR(sums.force[2], k * -0.01, 1e-4 * k * 0.01);
    // nodes = false leaves the nodes alone.
    EXPECT_EQ(ra[ip_node_force + 2], 0.0);
  }
}

// A particle resting 0.01 deep on the square under steps of 1e-3 is
// pushed with the same force when one step is cut short (to meet the end
// time): the step before keeps the stiffness. With T = dt alone the cut
// step pushed it with 16 times its load and kicked it off the face.
TEST_F(SphContactForces, AStepCutShortKeepsTheStiffnessOfTheStepBefore) {
  struct Case {
    const char* why;
    double dt, dt_prev, time_scale, T;
  };
  const std::vector<Case> cases = {
      {"steady steps", 1e-3, 1e-3, 0.0, 1e-3},
      {"a step cut to a quarter", 2.5e-4, 1e-3, 0.0, 1e-3},
      {"a longer step", 2e-3, 1e-3, 0.0, 2e-3},
      {"the first step (no step before)", 1e-3, 1e-20, 0.0, 1e-3},
      {"a time scale above both steps", 2.5e-4, 1e-3, 0.01, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SphFaceTest t = record(1, {0.5, 0.5, -0.01});
    ASSERT_TRUE(t.contact);
    SphSearchStep s;
    s.dt = c.dt;
    SphContactStiffness st;
    st.time_scale = sph_contact_time_scale(c.dt, c.dt_prev, c.time_scale);
    SphContactStep sums;
    sph_contact_force_stage(s, st, t, sums, false, nullptr);
    const double k = static_cast<double>(0.1f) * (2.0 / 3.0) / (c.T * c.T);
    EXPECT_NEAR(sums.force[2], k * -0.01, 1e-4 * k * 0.01);
  }
}

TEST_F(SphContactForces, TiedParticleIsPulledBackToItsAttachmentPoint) {
  // Attached at (xi, eta) = (0.2, -0.4) of the unit square: x_a = (0.6, 0.3, 0).
  SphFaceTest t = record(1, {0.5, 0.5, -0.01});
  ASSERT_TRUE(t.contact);
  t.projection.local[0] = 0.2;
  t.projection.local[1] = -0.4;
  t.x[0] = 0.7;
  t.x[1] = 0.25;
  t.x[2] = 0.3;
  SphSearchStep s;
  s.node_pforce = true;  // the fixture keeps the nodes' particle loads
  s.dt = 1e-3;
  s.tied = true;
  SphContactStiffness st;
  st.time_scale = 0.01;
  SphContactStep sums;
  sph_contact_force_stage(s, st, t, sums, true, nullptr);
  const double k = static_cast<double>(0.1f) * (2.0 / 3.0) / 1e-4;
  EXPECT_NEAR(sums.force[0], k * 0.1, 1e-4 * k);
  EXPECT_NEAR(sums.force[1], k * -0.05, 1e-4 * k);
  EXPECT_NEAR(sums.force[2], k * 0.3, 1e-4 * k);
  EXPECT_FLOAT_EQ(sa[ip_sph_cont_xi], 0.2f);
  EXPECT_FLOAT_EQ(sa[ip_sph_cont_xi + 1], -0.4f);
}

// The ledger takes the elastic energy as a state (the last step's) and
// the damping work as a flow (every step's, summed since set-up).
TEST_F(SphContactForces, DampingWorkAddsUpOverSteps) {
  energy_terms.sph_contact_elastic_energy = energy_terms.sph_contact_damping_work = 0.0;
  SphContactStep first, second;
  first.elastic = 0.5f;
  first.damping = 0.25f;
  second.elastic = 0.125f;
  second.damping = 0.0625f;
  sph_book_contact_energies(first);
  sph_book_contact_energies(second);
  EXPECT_EQ(energy_terms.sph_contact_elastic_energy, 0.125);
  EXPECT_EQ(energy_terms.sph_contact_damping_work, 0.3125);
  EXPECT_EQ(energy_terms.contact_friction_column(), energy_terms.contact.friction + 0.3125);
  energy_terms.sph_contact_elastic_energy = energy_terms.sph_contact_damping_work = 0.0;
}

TEST_F(SphContactForces, RowOfTheContactFile) {
  SphContactStep s;
  s.force[0] = 1.0f;
  s.force[1] = -2.5f;
  s.force[2] = 0.0f;
  s.elastic = 0.125f;
  s.deepest = 0.01;
  s.deepest_particle = 7;
  EXPECT_EQ(sph_contact_row(1.25, s),
            "   0.1250E+01         1   0.1000E+01  -0.2500E+01   0.0000E+00   0.1250E+00   0.0000E+00   0.1000E-01"
            "         7");
}

// Faces of a held tank, unit squares meeting at the origin: the nodes
// (coordinates and nodal normals), the faces' corner nodes and normals;
// every node of mass 1, one particle of mass 1 (k = 0.1 x 0.5 / dt^2 =
// 500) and smoothing length 2.
class SphContactTankFaces : public sph_contact_faces::FaceModelTest {
 protected:
  void make_tank(const std::vector<double>& coord, const std::vector<double>& norm,
                 const std::vector<int32_t>& corners, const std::vector<double>& face_norm) {
    make_contact_faces(coord, norm, corners, face_norm);
    const int32_t nodes = n_nodes;
    put_r("ip_node_force", std::vector<double>(3 * nodes, 0.0));
    put_r("ip_node_pforce", std::vector<double>(3 * nodes, 0.0));
    put_r("ip_node_mass", std::vector<double>(nodes, 1.0));
    put_i("ip_node_type2", std::vector<int32_t>(nodes, 1));
    add_resting_particle(0.0f, 0.0f, 0.0f, 2.0f);
    put_s("ip_sph_force", {0.0f, 0.0f, 0.0f, 0.0f});
    put_s("ip_sph_rdata", std::vector<float>(50, 0.0f));
    put_s("ip_sph_cont_data", std::vector<float>(50, 0.0f));
    put_s("ip_sph_scyc_force", std::vector<float>(3 * nodes, 0.0f));
    n_sph_particles = 1;
    step_clock.step = 0.01;
  }
  void TearDown() override {
    n_sph_particles = 0;
    step_clock.step = 1e-20;
    ModelTest::TearDown();
  }
  // One contact step of the particle at x: the force on it.
  static std::vector<double> push_at(const double x[3]) {
    for (int c = 0; c < 3; ++c) {
      sa[ip_sph_coord + c] = static_cast<float>(x[c]);
      sa[ip_sph_force + c] = 0.0f;
    }
    sa[ip_sph_cont_eta] = sa[ip_sph_cont_tsearch] = 0.0f;
    ia[ip_sph_cont_cflg2] = 0;
    sph_structure_contact(nullptr);
    return {sa[ip_sph_force], sa[ip_sph_force + 1], sa[ip_sph_force + 2]};
  }
};

// A tank's inner edge: a floor (z = 0, facing +z) and a wall (x = 0,
// facing +x) meeting along the y axis, their edge nodes carrying the
// diagonal nodal normal the model gives a node of two such faces.
class SphContactTankEdge : public SphContactTankFaces {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    const double r = 1.0 / std::sqrt(2.0);
    make_tank({0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1},
              {r, 0, r, r, 0, r, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0}, {1, 3, 4, 2, 1, 2, 6, 5}, {0, 0, 1, 1, 0, 0});
  }
  // The force on the particle at (x, 0.5, z).
  static std::vector<double> push(float x, float z) {
    const double at[3] = {x, 0.5, z};
    return push_at(at);
  }
};

// In the corner the particle is pushed out of both faces, each along its
// own normal by k times its own depth, on either side of the corner's
// diagonal; against the wall alone, near the edge, it is pushed straight
// off the wall. Before, the corner particle was held by one face only
// (sinking unresisted into the other, which later threw it out), then by
// the face on its side of the diagonal only (the push turning through 90
// degrees as it crossed), and near the edge the push followed the diagonal
// nodal normal: the wall lifted the particle by k times its depth in the
// wall, a force field whose work round a closed path is not zero.
TEST_F(SphContactTankEdge, EachFacePushesAlongItsOwnNormal) {
  struct Case {
    const char* why;
    float x, z;
    double fx, fz;
  };
  const std::vector<Case> cases = {
      {"in the corner, as deep in both", -0.01f, -0.01f, 5.0, 5.0},
      {"in the corner, nearer the floor's side of its diagonal", -0.004f, -0.012f, 2.0, 6.0},
      {"in the corner, nearer the wall's side of its diagonal", -0.012f, -0.004f, 6.0, 2.0},
      {"against the wall just above the floor", -0.01f, 0.002f, 5.0, 0.0},
      {"on the floor just off the wall", 0.002f, -0.01f, 0.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> f = push(c.x, c.z);
    EXPECT_NEAR(f[0], c.fx, 0.02 * 5.0);
    EXPECT_NEAR(f[1], 0.0, 1e-6);
    EXPECT_NEAR(f[2], c.fz, 0.02 * 5.0);
  }
}

// Round a closed path through the corner and along both faces the
// contact does no work: what it stores going in it gives back coming out.
TEST_F(SphContactTankEdge, TheContactDoesNoWorkRoundAClosedPath) {
  const double corners[5][2] = {{-0.012, 0.004}, {-0.002, 0.004}, {-0.002, -0.012}, {-0.012, -0.012}, {-0.012, 0.004}};
  double work = 0.0, largest = 0.0;
  constexpr int pieces = 400;
  for (int side = 0; side < 4; ++side) {
    const double* a = corners[side];
    const double* b = corners[side + 1];
    for (int k = 0; k < pieces; ++k) {
      const double s = (k + 0.5) / pieces;
      const std::vector<double> f = push(static_cast<float>(a[0] + s * (b[0] - a[0])),
                                         static_cast<float>(a[1] + s * (b[1] - a[1])));
      work += (f[0] * (b[0] - a[0]) + f[2] * (b[1] - a[1])) / pieces;
      largest = std::max(largest, std::hypot(f[0], f[2]));
    }
  }
  ASSERT_GT(largest, 5.0);
  // Against the largest force times the path: the discrete steps of the
  // path across the corner's diagonal, where both faces push (the push
  // along the nodal normals gained 0.02 J a round, 3 % of it).
  EXPECT_NEAR(work, 0.0, 4e-3 * largest * 0.052);
}

// A tank's corner: the floor (z = 0, facing +z) and two walls (x = 0
// facing +x, y = 0 facing +y) meeting at the origin, each edge node
// carrying the diagonal of its two faces' normals and the corner node the
// diagonal of all three.
class SphContactTankCorner : public SphContactTankFaces {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    const double r = 1.0 / std::sqrt(2.0), q = 1.0 / std::sqrt(3.0);
    make_tank({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1},
              {q, q, q, 0, r, r, r, 0, r, 0, 0, 1, r, r, 0, 1, 0, 0, 0, 1, 0},
              {1, 2, 4, 3, 1, 3, 6, 5, 1, 5, 7, 2}, {0, 0, 1, 1, 0, 0, 0, 1, 0});
  }
};

// Wherever it lies in the corner the particle is pushed out of each plane
// it lies behind, k times its depth along that plane's normal, whichever
// face the search meets first. Before, it was pushed by the one face on
// its side of the corner's diagonals (and of the edges' diagonal planes),
// so the push turned through 90 degrees from step to step as the particle
// crossed them: a corner particle of the tank twin rattled at 1.6 m/s.
TEST_F(SphContactTankCorner, EveryPlaneTheParticleLiesBehindPushesIt) {
  struct Case {
    const char* why;
    double x[3];
  };
  const std::vector<Case> cases = {
      {"on the corner's diagonal", {-0.01, -0.01, -0.01}},
      {"deepest in the floor", {-0.004, -0.008, -0.012}},
      {"deepest in the first wall", {-0.012, -0.004, -0.008}},
      {"deepest in the second wall", {-0.008, -0.012, -0.004}},
      {"in the floor's edge with the first wall, before the second", {-0.006, 0.002, -0.01}},
      {"in the walls' edge, above the floor", {-0.01, -0.003, 0.002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> f = push_at(c.x);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(f[axis], 500.0 * std::max(0.0, -c.x[axis]), 0.01 * 5.0);
  }
}

}  // namespace
}  // namespace sph_contact_forces_test
