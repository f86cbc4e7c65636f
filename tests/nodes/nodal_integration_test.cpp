// The nodal phases of a step on bare nodes: accelerations from the forces,
// the central-difference update with its masks, cap, ties and symmetry
// planes, and the force check on a hexahedron.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "../geometry_update/lone_element.h"
#include "materials/eroded_elements.h"
#include "model/run_controls.h"
#include "node_model.h"
#include "nodes/constraint_work.h"
#include "nodes/interior_weights.h"
#include "nodes/nodal_accelerations.h"
#include "nodes/nodal_velocities.h"
#include "state/boundary_state.h"
#include "state/energy_terms.h"
#include "state/expression_state.h"
#include "numerics/expression/model_accessors.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "platform/full_teams.h"

namespace {

// Drives the acceleration and velocity phases on small models and compares the resulting nodal
// arrays with values worked out by hand. A test writes forces, velocities or accelerations into
// the shared database arrays, runs one or both phases, and reads the arrays back. When both run,
// accelerations come first, because the velocity update integrates them with the two step lengths
// in step_clock. Later fixtures check NaN forces, the spreading of interior forces on cubic
// elements, and bitwise agreement between thread counts and between the two acceleration paths.
// Controls are globals, so whatever a test switches on must be switched off again.
class NodalIntegration : public NodeModelTest {
 protected:
  // The cap, the maximum request and the plane flags are not part of the node model, so they are
  // reset here; otherwise the next test would start with them on.
  void TearDown() override {
    velocity_cap_nodes = 0.0;
    amax_request = 0;
    for (int32_t& flag : symmetry_plane_active) flag = 0;
    NodeModelTest::TearDown();
  }
  // The old step length is stored before the new one replaces it. The velocity update averages the
  // two: starting from 1e-20, a first step of 0.01 gives a half step of about 0.005.
  void step(double dt) {
    update_nodal_accelerations();
    step_clock.previous_step = time_step;
    step_clock.step = dt;
    update_nodal_velocities();
  }
};

// With these masses and velocities the starting momentum is x: 1 - 4.5 = -3.5, y: 4 - 4.5 = -0.5,
// z: 9 + 4.5 = 13.5. The forces sum to zero in each direction, so it must hold while single nodes
// speed up.
TEST_F(NodalIntegration, FreeBodyKeepsItsMomentum) {
  build_nodes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0, 2.0, 3.0, 4.5});
  const double v0[4][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {-1, -1, 1}};
  double p0[3] = {0, 0, 0};
  for (int32_t i = 1; i <= 4; ++i)
    for (int d = 0; d < 3; ++d) {
      v(i, d) = v0[i - 1][d];
      p0[d] += ra[ip_node_mass + i - 1] * v0[i - 1][d];
    }
  // step() copies this into previous_step, so the first step is already a full 1e-3 instead of
  // half of one.
  step_clock.step = 1e-3;
  for (int s = 0; s < 5; ++s) {
    // Internal forces of a free body: they cancel.
    const double forces[4][3] = {{3, -1, 2}, {-1, 4, -2}, {-1, -2, 1}, {-1, -1, -1}};
    // The factor s + 1 changes the accelerations from step to step, yet scaling a set of forces
    // that cancels leaves its sum at zero.
    for (int32_t i = 1; i <= 4; ++i)
      for (int d = 0; d < 3; ++d) f(i, d) = forces[i - 1][d] * (s + 1);
    step(1e-3);
  }
  for (int d = 0; d < 3; ++d) {
    double p = 0.0;
    for (int32_t i = 1; i <= 4; ++i) p += ra[ip_node_mass + i - 1] * v(i, d);
    EXPECT_NEAR(p, p0[d], 1e-13) << "direction " << d;
  }
}

TEST_F(NodalIntegration, ConstantForceGivesFOverM) {
  build_nodes({0, 0, 0, 1, 0, 0}, {2.0, 0.5});
  ra[ip_node_addmass + 1] = 0.5;  // added mass counts in the divisor
  step_clock.step = step_clock.previous_step = 1e-20;
  for (int s = 1; s <= 3; ++s) {
    for (int32_t i = 1; i <= 2; ++i)
      for (int d = 0; d < 3; ++d) f(i, d) = 0.0;  // no internal forces
    // Set again in each pass because the step clears the external forces; without this, only the
    // first step would be loaded.
    fe(1, 0) = 4.0;
    fe(2, 2) = -3.0;
    step(0.01);
    EXPECT_DOUBLE_EQ(a(1, 0), 2.0);
    // The divisor is 0.5 mass plus 0.5 added mass, so -3 / 1 = -3. Without the added mass it would
    // be -6.
    EXPECT_DOUBLE_EQ(a(2, 2), -3.0);
    EXPECT_EQ(fe(1, 0), 0.0) << "the external force array is cleared after the step";
  }
  // Velocities: the first half step is h = (1e-20 + 0.01) / 2, then 0.01.
  EXPECT_NEAR(v(1, 0), 2.0 * (0.005 + 0.02), 1e-15);
  // Each step books the force along half the last step's displacement and
  // half its own: under a steady force the work is F . dx summed over the
  // steps but for the second half of the last step, which the next step
  // books.
  const double last_half = 0.5 * 0.01 * (4.0 * v(1, 0) - 3.0 * v(2, 2));
  // Node 1 has x velocities 0.01, 0.03, 0.05 and node 2 z velocities -0.015, -0.045, -0.075. The
  // full F . dx is 4 * 0.0009 + 3 * 0.00135 = 0.00765; the half step still open is 0.002125, so
  // 0.005525 is booked. Both coordinates start at zero, so they equal the displacements.
  EXPECT_NEAR(energy_terms.external_work + last_half, 4.0 * x(1, 0) - 3.0 * x(2, 2), 1e-15)
      << "the external work is F . dx summed over the steps";
  // The velocities of the second step are 2 * 0.015 = 0.03 and -3 * 0.015 = -0.045, which gives
  // 0.005 * (0.12 + 0.135) = 0.001275.
  EXPECT_NEAR(external_work_entering, 0.5 * 0.01 * (4.0 * 2.0 * 0.015 - 3.0 * -3.0 * 0.015), 1e-15)
      << "the first half of the last step: the force along half the step before";
}

TEST_F(NodalIntegration, BoundaryCodesMaskTheirDirections) {
  struct Case {
    int32_t code;
    std::array<double, 3> velocity;
  };
  // Codes 1 to 3 hold x, y or z; 4 holds x and y, 5 y and z, 6 x and z, and 7 all three. The free
  // directions show 1, 2, 3, so a mix-up of axes is visible in the value.
  const Case cases[] = {{0, {1, 2, 3}}, {1, {0, 2, 3}}, {2, {1, 0, 3}}, {3, {1, 2, 0}},
                        {4, {0, 0, 3}}, {5, {1, 0, 0}}, {6, {0, 2, 0}}, {7, {0, 0, 0}}};
  build_nodes(std::vector<double>(24, 0.0), std::vector<double>(8, 1.0));
  for (int32_t i = 1; i <= 8; ++i) {
    bc(i) = cases[i - 1].code;
    for (int d = 0; d < 3; ++d) a(i, d) = d + 1.0;
  }
  // With both step lengths at 1 and nodes starting at rest in the origin, velocity and coordinate
  // both equal the unmasked acceleration. Only the velocity phase runs, so the accelerations
  // written above are used as they stand.
  step_clock.step = step_clock.previous_step = 1.0;
  update_nodal_velocities();
  for (int32_t i = 1; i <= 8; ++i)
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(v(i, d), cases[i - 1].velocity[d]) << "code " << cases[i - 1].code;
      EXPECT_EQ(x(i, d), cases[i - 1].velocity[d]) << "code " << cases[i - 1].code << " moves so";
    }
}

TEST_F(NodalIntegration, SpeedCapAndRigidNodes) {
  build_nodes(std::vector<double>(9, 0.0), {1.0, 1.0, 1.0});
  // Node 1 is scaled by 5 / 50 = 0.1, which keeps its direction: (30, 40) becomes (3, 4).
  velocity_cap_nodes = 5.0;
  v(1, 0) = 30.0, v(1, 1) = 40.0;             // speed 50: capped to 5
  v(2, 0) = 3.0, v(2, 1) = 4.0;               // exactly at the cap: left alone
  v(3, 0) = 30.0, v(3, 1) = 40.0, bc(3) = 1;  // rigid: masked, not capped
  ia[ip_node_rigid + 2] = 1;
  // Over a step of 1e-3 this would add 1000 to the velocity, so the unchanged 40 in y shows that
  // the rigid node skips both the acceleration and the cap.
  a(3, 0) = a(3, 1) = 1e6;                    // and not accelerated
  step_clock.step = step_clock.previous_step = 1e-3;
  update_nodal_velocities();
  EXPECT_DOUBLE_EQ(v(1, 0), 3.0);
  EXPECT_DOUBLE_EQ(v(1, 1), 4.0);
  EXPECT_EQ(v(2, 0), 3.0);
  EXPECT_EQ(v(2, 1), 4.0);
  EXPECT_EQ(v(3, 0), 0.0);
  EXPECT_EQ(v(3, 1), 40.0);
}

TEST_F(NodalIntegration, TiedNodeHandsItsForceAndMassToItsMasters) {
  build_nodes({0, 0, 0, 2, 0, 0, 1, 0, 0}, {1.0, 1.0, 0.5});
  // Each master receives 2 * 0.5 = 1 of force and 0.5 * 0.5 = 0.25 of mass, hence an acceleration
  // of 1 / 1.25 = 0.8.
  tie(3, {{1, 0.5}, {2, 0.5}});
  f(3, 1) = 2.0;
  v(1, 0) = 1.0;
  v(2, 0) = 3.0;
  // A stale value, so that the zero expected below must have been written by the acceleration
  // phase.
  a(3, 1) = 7.0;
  update_nodal_accelerations();
  EXPECT_EQ(a(3, 1), 0.0) << "a tied node gets zero acceleration";
  EXPECT_DOUBLE_EQ(a(1, 1), 1.0 / 1.25) << "master: F w over its mass plus the tied mass share";
  EXPECT_DOUBLE_EQ(a(2, 1), 1.0 / 1.25);
  EXPECT_EQ(f(3, 1), 0.0);
  step_clock.step = step_clock.previous_step = 0.1;
  update_nodal_velocities();
  // 0.5 * 1 + 0.5 * 3 = 2, and over a step of 0.1 the node moves from x = 1 to 1.2.
  EXPECT_DOUBLE_EQ(v(3, 0), 2.0) << "the tied node moves with its masters' weighted velocity";
  EXPECT_DOUBLE_EQ(x(3, 0), 1.2);
  // A master turned free releases the tie before anything moves.
  ia[ip_node_free] = 1;
  update_nodal_velocities();
  // Node 3 loses its tie although only master 1 was freed, and the contact update is requested.
  // The request is a global that no TearDown here resets, so the test clears it itself.
  EXPECT_EQ(ia[ip_merge_n2f + 2], -1);
  EXPECT_EQ(contact_update_request, 1);
  contact_update_request = 0;
}

TEST_F(NodalIntegration, NodeCrossingASymmetryPlaneIsPutBack) {
  build_nodes({0.001, 0, 0, 0.001, 1, 0}, {1.0, 1.0});
  db_resize_by("ip_symm_plane_coord", 1, 9, "r");
  db_resize_by("ip_symm_plane_dir", 1, 9, "r");
  ra[ip_symm_plane_dir] = 1.0;  // plane 1: x = 0, normal +x
  symmetry_plane_active[0] = 1;
  ia[ip_symm_plane_node + 1] = 1;  // node 2 lies on plane 1: not checked
  for (int32_t i = 1; i <= 2; ++i) v(i, 0) = -1.0, v(i, 1) = 0.5;
  step_clock.step = step_clock.previous_step = 0.01;
  update_nodal_velocities();
  // Both nodes would end at -0.009. Node 1 is moved by 1.01 times that depth to +0.00009, just
  // inside the plane, while node 2 stays where the step took it.
  const double s1 = 0.001 - 0.01;
  EXPECT_NEAR(x(1, 0), s1 - 1.01 * s1, 1e-17) << "back on its side at 1 % of its depth";
  EXPECT_EQ(v(1, 0), 0.0) << "normal velocity removed";
  EXPECT_EQ(v(1, 1), 0.5);
  EXPECT_NEAR(x(2, 0), s1, 1e-17) << "a node on the plane is not corrected";
  // The speed comes from the corrected displacement: hypot(-0.00091, 0.005) / 0.01 is about 0.508.
  // The uncorrected move would give about 1.118.
  EXPECT_NEAR(ra[ip_node_vabs], std::hypot(x(1, 0) - 0.001, 0.005) / 0.01, 1e-12)
      << "the speed sees the correction";
}

TEST_F(NodalIntegration, MasslessNodesKeepTheirAccelerationAndStayOutOfTheMaximum) {
  build_nodes({0, 0, 0, 1, 0, 0}, {0.0, 2.0});
  // Larger than the 6 / 2 = 3 of node 2, so a maximum that took in the massless node would read 5.
  a(1, 0) = 5.0;
  f(1, 0) = 1.0;
  f(2, 0) = 6.0;
  amax_request = 1;
  update_nodal_accelerations();
  EXPECT_EQ(a(1, 0), 5.0) << "no working mass: the previous acceleration stays";
  EXPECT_EQ(max_nodal_acceleration, 3.0) << "the massless node is left out";
  EXPECT_EQ(run_max_acceleration(), 3.0) << "the expression language reads it";
}

// Runs the force check on one lone element and sends the erosion report to a file of the test's
// own, so that its rows can be counted. The unit is closed before the file name is cleared, and
// the erosion flags are reset for the next test.
class ForceCheck : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    output_file_names.eroded_elements = file("eroded_elements.info").string();
    build_lone(2);
  }
  void TearDown() override {
    close_output_unit(eroded_elements_unit, false);
    output_file_names.eroded_elements.clear();
    surface_rebuild_state = element_eroded_in_step = erosion_pending = 0;
    SolidModelTest::TearDown();
  }
  // Closing the unit first puts the rows written so far into the file before it is read. A row
  // counts when it is longer than six characters and ends in five blanks and a 7; other lines are
  // passed over.
  int eroded_rows() {
    close_output_unit(eroded_elements_unit, false);
    std::ifstream in(file("eroded_elements.info"));
    int rows = 0;
    for (std::string line; std::getline(in, line);)
      if (line.size() > 6 && line.substr(line.size() - 6) == "     7") ++rows;
    return rows;
  }
};

TEST_F(ForceCheck, NanInAnyComponentIsCaughtAndItsElementErodedOnce) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int component;
    const char* why;
  };
  for (const Case& c : {Case{1, "NaN only in y"}, Case{2, "NaN only in z"}, Case{0, "NaN in x"}}) {
    // Revives the element, so that each of the three cases can erode it anew and add its own row.
    ia[ip_hexl_fail] = 0;
    for (int32_t node : {1, 2}) ra[ip_node_force + 3 * (node - 1) + c.component] = nan;
    ra[ip_node_force + 3 * 2] = 5.0;
    // Six stress components are stored per point, so 6 * 3 is the start of point 4. The NaN stress
    // is what leads to erosion; the next test has only a NaN force and erodes nothing.
    ra[ip_hexl_stress + 6 * 3 + 4] = nan;  // point 4
    EXPECT_EQ(nodal_force_check(), 2) << c.why;
    for (int d = 0; d < 3; ++d) EXPECT_EQ(ra[ip_node_force + d], 0.0) << c.why;
    EXPECT_EQ(ra[ip_node_force + 6], 5.0) << c.why << ": other nodes keep their force";
    EXPECT_EQ(ia[ip_hexl_fail], 1) << c.why;
  }
  // Three cases with two NaN nodes each would give six rows if the element were reported once per
  // node.
  EXPECT_EQ(eroded_rows(), 3) << "one report per NaN event, not one per NaN node around the element";
}

// The NaN force is still counted and set to zero, but with finite stresses around it the element
// stays.
TEST_F(ForceCheck, FiniteStressesAroundANanNodeErodeNothing) {
  ra[ip_node_force + 1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(nodal_force_check(), 1);
  EXPECT_EQ(ra[ip_node_force + 1], 0.0);
  EXPECT_EQ(ia[ip_hexl_fail], 0);
}

}  // namespace

namespace {

class CubicInterior : public SolidModelTest {};

// The applied forces add up to 57 + ... + 64 = 484. Spreading moves them between nodes without
// changing the sum, within the 0.00484 that single-precision weights may cost.
TEST_F(CubicInterior, InteriorForcesSpreadOverTheElementKeepTheTotal) {
  build_lone(6);
  for (int32_t n = 0; n < n_nodes; ++n) ra[ip_node_mass + n] = 1.0;
  for (int32_t q = 57; q <= 64; ++q) {
    // Interior nodes of the element carry the mark 2; the face test below uses 1 for nodes inside
    // a face.
    ia[ip_node_geofree + q - 1] = 2;
    ra[ip_node_force + 3 * (q - 1)] = q;  // x forces on the interior nodes
  }
  ra[ip_node_force + 1] = 7.0;  // and a y force on corner 1
  update_nodal_accelerations();
  double total_x = 0.0, total_y = 0.0;
  for (int32_t n = 0; n < n_nodes; ++n) {
    total_x += ra[ip_node_force + 3 * n];
    total_y += ra[ip_node_force + 3 * n + 1];
  }
  double applied = 0.0;
  for (int32_t q = 57; q <= 64; ++q) applied += q;
  EXPECT_NEAR(total_x, applied, 1e-5 * applied) << "the columns sum to 1 (single-precision weights)";
  EXPECT_EQ(total_y, 7.0) << "ordinary nodes keep their forces";
  EXPECT_GT(ra[ip_node_force], 0.0) << "a corner takes a share";
  // The largest weight in the interior rows is 0.026012294, so the node ends with at most about
  // 0.026 * 484 = 12.6.
  EXPECT_LT(ra[ip_node_force + 3 * 56], 57.0) << "an interior node keeps only its share";
}

}  // namespace

namespace {

TEST_F(CubicInterior, GeometryFreeFaceSpreadsItsInteriorForcesOverItsSixteenNodes) {
  build_lone(6);
  for (int32_t n = 0; n < n_nodes; ++n) ra[ip_node_mass + n] = 1.0;
  const int32_t face = 1;
  // The face and its four interior nodes are both marked, the face here and the nodes in the loop
  // below.
  ia[ip_face_geofree + face - 1] = 1;
  int32_t nodes[16];
  geofree_face_nodes(face, nodes);
  // Entries 12 to 15 of the face list are its interior nodes. The list holds node numbers counted
  // from 1, hence the - 1 in each index.
  for (int k = 12; k < 16; ++k) {
    ia[ip_node_geofree + nodes[k] - 1] = 1;
    ra[ip_node_force + 3 * (nodes[k] - 1) + 2] = 2.0;
  }
  update_nodal_accelerations();
  double total = 0.0, on_face = 0.0;
  for (int32_t n = 0; n < n_nodes; ++n) total += ra[ip_node_force + 3 * n + 2];
  for (int k = 0; k < 16; ++k) on_face += ra[ip_node_force + 3 * (nodes[k] - 1) + 2];
  EXPECT_NEAR(total, 8.0, 1e-5);
  EXPECT_NEAR(on_face, 8.0, 1e-5) << "all of it stays on the face's nodes";
  // The corner is nearest to one interior node, at middle distance from two and farthest from one:
  // 2 * 0.308642 is about 0.6173.
  EXPECT_NEAR(ra[ip_node_force + 3 * (nodes[0] - 1) + 2], 2.0 * (0.197528884 + 2 * 0.0493829623 + 0.0123459259),
              1e-6) << "a corner: aa + 2 ab + bb of the four interior nodes";
}

}  // namespace

namespace {

// The nodal phases on a model of a few thousand free nodes, with a speed
// cap, a symmetry plane, damping and body forces and external forces:
// every value of three steps, on teams of 1 and 4 threads.
class NodalThreads : public NodalIntegration {
 protected:
  static constexpr int32_t n = 3000;

  void build() {
    std::vector<double> coords(3 * n), masses(n);
    for (int32_t i = 0; i < n; ++i) {
      masses[i] = 1.0 + (i % 7);
      for (int d = 0; d < 3; ++d) coords[3 * i + d] = 0.001 * i + d;
    }
    build_nodes(coords, masses);
    db_resize_by("ip_symm_plane_coord", 1, 9, "r");
    db_resize_by("ip_symm_plane_dir", 1, 9, "r");
    // The x coordinates run from 0 to 2.999, so the plane cuts the row of nodes near its middle
    // and about half start on its negative side.
    ra[ip_symm_plane_coord] = 1.5;  // plane 1: x = 1.5, normal +x
    ra[ip_symm_plane_dir] = 1.0;
    amax_request = 1;
  }

  // The state after three steps from the given start, on `threads` threads.
  std::vector<double> run(int threads, bool planes_and_cap) {
    omp_set_num_threads(threads);
    symmetry_plane_active[0] = planes_and_cap ? 1 : 0;
    velocity_cap_nodes = planes_and_cap ? 2.5e3 : 0.0;
    // Two runs share the same arrays, so positions, velocities and displacements go back to the
    // start; otherwise the second run would continue from the first.
    for (int32_t i = 1; i <= n; ++i)
      for (int d = 0; d < 3; ++d) {
        x(i, d) = 0.001 * (i - 1) + d;
        v(i, d) = 0.0;
        ra[ip_node_disp + 3 * (i - 1) + d] = 0.0;
        // The start of the last step, as the set-up leaves it: the work of
        // the external forces takes half along it.
        ra[ip_node_old_coord + 3 * (i - 1) + d] = x(i, d);
      }
    // The sums must start at zero too, since they are compared bit for bit at the end of the
    // state.
    energy_terms.external_work = energy_terms.damping_energy = energy_terms.constraint_work = 0.0;
    start_constraint_ledger();
    mass_damping_count = 1;
    step_clock.step = step_clock.previous_step = 1e-20;
    for (int s = 0; s < 3; ++s) {
      double* body = node_body_force_rows();
      for (int32_t i = 1; i <= n; ++i)
        for (int d = 0; d < 3; ++d) {
          // The forces depend on the node, the direction and the step, and are written afresh
          // before each step. The external ones have to be, as the step clears them.
          f(i, d) = std::sin(0.37 * i + d + s);
          fe(i, d) = 0.1 * std::cos(0.11 * i - d);
          ra[ip_node_dforce + 3 * (i - 1) + d] = -0.01 * std::sin(0.05 * i + d);
          body[3 * (i - 1) + d] = d == 2 ? -9.81 * ra[ip_node_mass + i - 1] : 0.0;
        }
      step(1e-4);
    }
    // Damping is on only during these steps; it is put back here because TearDown does not reset
    // it.
    mass_damping_count = 0;
    // The layout is four blocks of 3n values (coordinates, velocities, accelerations,
    // displacements), n speeds, then four totals. The index helper in BothPathsGiveTheSameBits
    // relies on this order.
    std::vector<double> state(ra + ip_node_coord, ra + ip_node_coord + 3 * int64_t{n});
    for (int64_t segment : {ip_node_velo, ip_node_acc, ip_node_disp})
      state.insert(state.end(), ra + segment, ra + segment + 3 * int64_t{n});
    state.insert(state.end(), ra + ip_node_vabs, ra + ip_node_vabs + n);
    state.insert(state.end(), {energy_terms.external_work, energy_terms.damping_energy, max_nodal_acceleration,
                               energy_terms.constraint_work});
    return state;
  }
};

TEST_F(NodalThreads, ResultsDoNotDependOnTheThreadCount) {
  build();
  const FullTeams full;
  const int previous = omp_get_max_threads();
  struct Case {
    bool planes_and_cap;
    int32_t tied;  // a node tied to nodes 1 and 2 (the stepwise path), or 0
    const char* why;
  };
  const Case cases[] = {{false, 0, "free nodes, node by node"},
                        {true, 0, "symmetry plane and speed cap"},
                        {true, n, "a tied node: the passes step by step"}};
  for (const Case& c : cases) {
    // The tie is not undone afterwards, so the tied case has to stay last in the table.
    if (c.tied != 0) tie(c.tied, {{1, 0.5}, {2, 0.5}});
    const std::vector<double> one = run(1, c.planes_and_cap), several = run(4, c.planes_and_cap);
    // Exact equality without a tolerance: a sum added up in another order on four threads would
    // fail here, and so would a NaN.
    EXPECT_TRUE(one == several) << c.why;
    EXPECT_GT(energy_terms.external_work, 0.0) << c.why;
  }
  omp_set_num_threads(previous);
}

// A node tied far away sends the acceleration phase through its passes step
// by step; every node the tie does not touch gets the same bits as on the
// node-by-node path.
TEST_F(NodalThreads, BothPathsGiveTheSameBits) {
  build();
  const FullTeams full;
  const int previous = omp_get_max_threads();
  // This run must come before tie(), since the model has no way to free a node again.
  const std::vector<double> node_by_node = run(4, true);
  tie(n, {{1, 0.5}, {2, 0.5}});
  const std::vector<double> stepwise = run(4, true);
  omp_set_num_threads(previous);
  // Coordinates, velocities, accelerations, displacements (3 per node),
  // then speeds (1 per node).
  auto at = [](int block, int32_t node, int d) {
    // With n = 3000, at(1, 1, 0) is 9000, the first velocity, and at(4, 1, 0) is 36000, the first
    // speed. Speeds have one value per node, so d is ignored there.
    return block < 4 ? 3 * static_cast<size_t>(n) * block + 3 * static_cast<size_t>(node - 1) + d
                     : 12 * static_cast<size_t>(n) + static_cast<size_t>(node - 1);
  };
  int64_t compared = 0, differ = 0;
  for (int block = 0; block < 5; ++block)
    for (int32_t i = 3; i < n; ++i)  // nodes 1, 2 (masters) and n (tied) aside
      for (int d = 0; d < (block < 4 ? 3 : 1); ++d) {
        ++compared;
        differ += node_by_node[at(block, i, d)] != stepwise[at(block, i, d)];
      }
  EXPECT_EQ(differ, 0) << "of " << compared << " values";
  // Guards the comparison above: if the tie had no effect, both runs would take the same path and
  // agree trivially.
  EXPECT_NE(node_by_node[at(0, n, 0)], stepwise[at(0, n, 0)]) << "the tied node moves with its masters";
}

}  // namespace
