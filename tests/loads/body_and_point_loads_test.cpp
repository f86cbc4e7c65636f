// Point forces, gravity, centrifugal loads and added mass on a unit cube
// (element mass 1): the nodal forces and masses they give, their windows
// and their history rows.
#include <gtest/gtest.h>

#include <cmath>

#include "database/element_relations.h"
#include "load_model.h"
#include "loads/added_mass.h"
#include "loads/cone_contact.h"
#include "loads/external_loads.h"
#include "loads/point_forces.h"
#include "model/mesh/lumping_weights.h"

namespace {

class BodyLoads : public LoadModelTest {
 protected:
  void SetUp() override {
    LoadModelTest::SetUp();
    build_lone(2);
    finish_model();
    curves({{{0.0, 1.0}, {1.0, 3.0}}, {{0.0, 2.0}, {1.0, 2.0}}, {{0.0, -1.0}, {1.0, -1.0}}});
  }
  // One frame by index 1: origin and three axes, rotated by the angle about z.
  static void frame(std::array<double, 3> origin, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<double> r(20, 0.0);
    const double values[12] = {origin[0], origin[1], origin[2], c, s, 0, -s, c, 0, 0, 0, 1};
    for (int k = 0; k < 12; ++k) r[static_cast<size_t>(k)] = values[k];
    put_i("ip_csys_idat", std::vector<int32_t>(20, 0));
    put_r("ip_csys_rdat", r);
  }
  static double& mass(int32_t node) { return ra[ip_node_mass + node - 1]; }
  static double& added(int32_t node) { return ra[ip_node_addmass + node - 1]; }
  static double* coord(int32_t node) { return &ra[ip_node_coord + 3 * (node - 1)]; }
};

TEST_F(BodyLoads, PointForcesAlongGlobalAndLocalAxesWithRowsAndWork) {
  frame({0, 0, 0}, std::atan(1.0));
  // Two entries: node 3 along global y with factor 4; node 5 along the
  // frame's y axis with factor 2, only from t = 0.5.
  put_i("ip_node_iload", {3, 1, 2, 0, 11, 1, 0, 0, 0, 0, 5, 2, 2, 1, 12, 2, 0, 0, 0, 0});
  put_r("ip_node_rload", {4.0, 0, 1e10, 0, 0, 0, 0, 0, 0, 0, 2.0, 0.5, 1e10, 0, 0, 0, 0, 0, 0, 0});
  put_i("ip_load_ioutput", {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_r("ip_load_routput", std::vector<double>(20, 0.0));
  load_force_count = 2;
  load_node_count = 2;
  ra[ip_node_velo + 3 * 2 + 1] = 10.0;
  ASSERT_TRUE(open_output_unit(133, file("load_force.out").string(), "w"));
  history_elapsed = history_interval;
  apply_point_forces();
  EXPECT_EQ(eforce(3), (std::array<double, 3>{0.0, 4.0, 0.0}));
  EXPECT_EQ(eforce(5), (std::array<double, 3>{0.0, 0.0, 0.0})) << "before its start time";
  history_elapsed = 0.0;
  clear_forces();
  step_clock.time = 0.5;
  apply_point_forces();
  EXPECT_NEAR(eforce(3)[1], 8.0, 1e-12);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(eforce(5)[0], -2.0 * 2.0 * h, 1e-12) << "the force follows the frame's axis";
  EXPECT_NEAR(eforce(5)[1], 2.0 * 2.0 * h, 1e-12);
  step_clock.time = 1.0;
  apply_point_forces();
  close_output_unit(133, false);
  EXPECT_EQ(read_file("load_force.out"),
            " 0.000000E+00        11  0.40000E+01  0.00000E+00  0.40000E+01  0.00000E+00  0.40000E-01\n"
            " 0.000000E+00        12  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\n"
            " 0.100000E+01        11  0.12000E+02  0.00000E+00  0.12000E+02  0.00000E+00  0.24000E+00\n"
            " 0.100000E+01        12  0.40000E+01 -0.28284E+01  0.28284E+01  0.00000E+00  0.00000E+00\n");
}

TEST_F(BodyLoads, GravityOnNodalAndAddedMassAlongGlobalAndLocalAxes) {
  frame({0, 0, 0}, std::atan(1.0));
  for (int32_t n = 1; n <= n_nodes; ++n) {
    mass(n) = n;
    added(n) = 0.5;
  }
  struct Case {
    int32_t direction, csys, on_added;
    std::array<double, 3> axis;
    double extra;  // mass beyond the nodal mass
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {{3, 0, 1, {0, 0, 1}, 0.5}, {3, 0, 0, {0, 0, 1}, 0.0}, {1, 1, 1, {h, h, 0}, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction * 10 + c.csys);
    clear_forces();
    reset_load_state();
    gravity_direction[0] = c.direction;
    gravity_curve[0] = 2;
    gravity_csys[0] = c.csys;
    gravity_added_mass[0] = c.on_added;
    apply_gravity();
    EXPECT_EQ(gravity_value[0], 2.0);
    for (int32_t n = 1; n <= n_nodes; ++n) {
      const auto f = body(n);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], -2.0 * (n + c.extra) * c.axis[k], 1e-12);
    }
  }
  // Two slots load in turn; a negative value pushes along the axis.
  clear_forces();
  reset_load_state();
  gravity_direction[0] = 1;
  gravity_curve[0] = 3;
  gravity_direction[1] = 2;
  gravity_curve[1] = 2;
  apply_gravity();
  EXPECT_NEAR(body(4)[0], 4.0, 1e-12);
  EXPECT_NEAR(body(4)[1], -8.0, 1e-12);
  EXPECT_EQ(eforce(4), (std::array<double, 3>{0.0, 0.0, 0.0}))
      << "body loads act on the nodal values";
}

// A cone record has mass but no nodes: gravity puts m g on the record of a
// rigid part, where the body's motion picks it up (and clears it); the
// cone of a part that is not rigid gets nothing.
TEST_F(BodyLoads, GravityActsOnTheConeRecordsOfRigidParts) {
  std::vector<int32_t> ints(100, 0);
  std::vector<double> reals(100, 0.0);
  ints[0] = 5;  // a truncated cone
  ints[1] = 1;  // of part 1
  reals[20] = 3.0;
  put_i("ip_efc_idata", ints);
  put_r("ip_efc_rdata", reals);
  efc_record_count = 1;
  gravity_direction[0] = 3;
  gravity_curve[0] = 2;  // 2.0 throughout
  int32_t& type = ia[ip_mat_type + part_material(1) - 1];
  const int32_t elastic = type;
  apply_gravity();
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(ra[ip_efc_rdata + 50 + k], 0.0) << "part 1 not rigid, word " << k;
  type = 4;
  apply_gravity();
  apply_gravity();
  type = elastic;
  efc_record_count = 0;
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(ra[ip_efc_rdata + 50 + k], k == 2 ? -12.0 : 0.0)
        << "two steps of m g on the rigid cone, word " << k;
}

TEST_F(BodyLoads, CentrifugalLoadPushesEachNodeAwayFromTheAxisInsideItsWindow) {
  frame({0, 0, 0}, 0.0);
  put_i("ip_cent_idata", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  put_r("ip_cent_rdata", {0.25, 0.75, 0, 0, 0, 0, 0, 0, 0, 0});
  put_i("ip_cent_ptr", {1, 2});
  put_i("ip_cent_node", {1, 2});
  centrifugal_count = 1;
  struct Case {
    double t;
    int32_t reverse, failed;
    double sign;  // 0: no load
  };
  const Case cases[] = {{0.5, 0, 0, 1.0}, {0.5, 1, 0, -1.0}, {0.1, 0, 0, 0.0}, {0.8, 0, 0, 0.0}, {0.5, 0, 1, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t * 100 + c.reverse * 10 + c.failed);
    clear_forces();
    step_clock.time = c.t;
    ia[ip_cent_idata + 2] = c.reverse;
    ia[ip_hexl_fail] = c.failed;
    apply_centrifugal_loads();
    for (int32_t n = 1; n <= n_nodes; ++n) {
      const double* x = coord(n);
      // Element mass 1 over eight nodes, omega 2 about the x axis.
      const std::array<double, 3> expected = {0.0, c.sign * 4.0 / 8.0 * x[1], c.sign * 4.0 / 8.0 * x[2]};
      const auto f = body(n);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], expected[k], 1e-12) << n;
    }
  }
}

// The centrifugal load spreads an element's mass as the nodal masses do, so
// that each node's load is its own mass times omega^2 r.
TEST_F(BodyLoads, CentrifugalSharesAreTheLumpedMassShares) {
  for (int32_t f = 1; f <= 9; ++f) {
    double sum = 0.0;
    for (int k = 0; k < nodes_per_element[f]; ++k) {
      sum += centrifugal_node_share(f, k);
      EXPECT_EQ(centrifugal_node_share(f, k), lumping_weights(f)[static_cast<size_t>(k)])
          << f << " " << k;
    }
    EXPECT_NEAR(sum, 1.0, 1e-14) << f;
  }
  EXPECT_DOUBLE_EQ(centrifugal_node_share(6, 0), 1.0 / 27) << "a cubic hexahedron's corner";
  EXPECT_DOUBLE_EQ(centrifugal_node_share(4, 26), 1.0 / 216) << "a quadratic hexahedron's centre";
}

TEST_F(BodyLoads, AddedMassIsSpreadAndTakenAwayExactly) {
  struct Case {
    int32_t distribution;
    double mass;
    double first, second;  // added to nodes 1 and 2
  };
  // Nodal masses 1 and 3, nodal areas 0.2 and 0.6.
  const Case cases[] = {{0, 1.0, 0.25, 0.75}, {1, 1.0, 0.25, 0.75}, {2, 10.0, 2.0, 6.0}};
  put_i("ip_addmass_idata", {9, 0, 0, 1, 2, 0, 0, 0, 0, 0});
  put_r("ip_addmass_rdata", std::vector<double>(10, 0.0));
  put_i("ip_addmass_list", {1, 2});
  add_mass_count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distribution);
    ia[ip_addmass_idata + 2] = c.distribution;
    ra[ip_addmass_rdata] = c.mass;
    mass(1) = 1.0;
    mass(2) = 3.0;
    ra[ip_node_area] = 0.2;
    ra[ip_node_area + 1] = 0.6;
    added(1) = 0.1;
    added(2) = 0.3;
    ra[ip_node_velo] = 2.0;
    update_added_mass(AddedMassChange::add);
    EXPECT_NEAR(added(1), 0.1 + c.first, 1e-15);
    EXPECT_NEAR(added(2), 0.3 + c.second, 1e-15);
    EXPECT_NEAR(added_mass_totals.mass, c.first + c.second, 1e-15);
    EXPECT_NEAR(added_mass_totals.kinetic_energy, 0.5 * c.first * 4.0, 1e-15);
    // What the TOTAL row of "part.out" adds to the parts: the added mass,
    // its momentum (node 1 moves at 2 along x) and its first moment.
    double total = 0.0, momentum[3], moment[3];
    added_mass_motion(total, momentum, moment);
    EXPECT_NEAR(total, c.first + c.second, 1e-15);
    EXPECT_NEAR(momentum[0], 2.0 * c.first, 1e-15);
    EXPECT_EQ(momentum[1], 0.0);
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(moment[d], c.first * coord(1)[d] + c.second * coord(2)[d], 1e-15);
    update_added_mass(AddedMassChange::remove);
    EXPECT_EQ(added(1), 0.1) << "bit for bit";
    EXPECT_EQ(added(2), 0.3);
  }
}

TEST_F(BodyLoads, AddedMassRowsWithTheirCentreAndMotion) {
  put_i("ip_addmass_idata", {9, 0, 0, 1, 2, 0, 0, 0, 0, 0});
  put_r("ip_addmass_rdata", {4.0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_i("ip_addmass_list", {1, 2});
  add_mass_count = 1;
  mass(1) = mass(2) = 1.0;
  for (int c = 0; c < 3; ++c) ra[ip_node_velo + c] = 1.0;
  ASSERT_TRUE(open_output_unit(128, file("add_mass.out").string(), "w"));
  history_elapsed = history_interval;
  update_added_mass(AddedMassChange::add);
  update_added_mass(AddedMassChange::remove);
  history_elapsed = 0.0;
  update_added_mass(AddedMassChange::add);
  update_added_mass(AddedMassChange::remove);
  close_output_unit(128, false);
  // Nodes 1 (0, 0, 0) moving at (1, 1, 1) and 2 (1, 0, 0) at rest, 2 each.
  EXPECT_EQ(read_file("add_mass.out"),
            "  0.00000E+00         9  0.40000E+01  0.50000E+00  0.00000E+00  0.00000E+00  0.50000E+00"
            "  0.50000E+00  0.50000E+00  0.20000E+01  0.20000E+01  0.20000E+01  0.30000E+01\n");
}

}  // namespace
