// Truncated-cone records of cylinder components: their mass properties
// against the closed forms, and the cone contact taking its moments about
// the cone's centroid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "database/model_fixture.h"
#include "loads/cone_contact.h"
#include "loads/cone_records.h"
#include "state/setup_counts.h"
#include "state/run_control.h"

namespace {

class ConeRecords : public ModelTest {
 protected:
  static constexpr double rho = 2000.0;
  void SetUp() override {
    ModelTest::SetUp();
    put_i("ip_part_matid", {1});
    std::vector<double> parameters(100, 0.0);
    parameters[0] = rho;
    put_r("ip_mat_parm", parameters);
    room("ip_efc_idata", "i", 100);
    room("ip_efc_rdata", "r", 100);
  }
  void TearDown() override {
    efc_record_count = contact_count = 0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  // One record along z from the origin, turned by no coordinate system.
  static void add_cone(double length, double r0, double r1) {
    const double card[8] = {0.0, 0.0, 0.0, 0.0, 0.0, length, r0, r1};
    const double o[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
    cone_record_add(card, o, a1, a2, a3, 1);
    cone_geometry_mass_properties();
  }
  static double real(int n) { return ra[ip_efc_rdata + n - 1]; }
};

TEST_F(ConeRecords, MassCentroidAndInertiaOfTheClosedForms) {
  const double pi = 3.141592653589793, length = 2.0, r = 0.5;
  struct Case {
    double r1;
    double mass, centroid_z, axial, transverse;
    const char* why;
  } cases[] = {
      {0.0 /* radius 2 of 0 is radius 1 */, rho * pi * r * r * length, 1.0,
       0.5 * rho * pi * r * r * length * r * r,
       rho * pi * r * r * length * (r * r / 4 + length * length / 12), "a cylinder"},
      {1e-300, rho * pi * r * r * length / 3, length / 4, 0.3 * rho * pi * r * r * length / 3 * r * r,
       rho * pi * r * r * length / 3 * (3.0 / 20 * r * r + 3.0 / 80 * length * length),
       "a pointed cone: centroid a quarter of the length from its base"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    efc_record_count = 0;
    add_cone(length, r, c.r1);
    EXPECT_NEAR(real(21), c.mass, 1e-9 * c.mass);
    EXPECT_NEAR(real(24), c.centroid_z, 1e-12);
    EXPECT_NEAR(real(34), c.axial, 1e-9 * c.axial);
    EXPECT_NEAR(real(38), c.transverse, 1e-9 * c.transverse);
    EXPECT_NEAR(real(42), c.transverse, 1e-9 * c.transverse);
    // The cone contact's moment point real 9 P0 + (1 - real 9) P1 is the centroid.
    EXPECT_NEAR((1.0 - real(9)) * length, c.centroid_z, 1e-12);
    // The frame: axis along z, e1 and e2 along the other two axes.
    EXPECT_EQ(real(27), 1.0);
    EXPECT_EQ(std::fabs(real(28)) + std::fabs(real(29)), 1.0);
  }
}

TEST_F(ConeRecords, ConeContactTakesItsMomentAboutTheCentroid) {
  add_cone(2.0, 1.0, 1e-300);
  n_nodes = 1;
  contact_count = 1;
  step_clock.time = 1.0;
  step_clock.step = 0.1;
  // A node inside the cone, at a quarter of its length from the base.
  const double x[3] = {0.5, 0.0, 0.5};
  put_r("ip_node_coord", {x[0], x[1], x[2]});
  put_r("ip_node_mass", {1.0});
  put_i("ip_node_type2", {1});
  put_i("ip_node_ext", {1});
  room("ip_csup_force", "s", 3);
  efc_node_grid();
  const double f[3] = {-real(51), -real(52), -real(53)};
  ASSERT_GT(f[0], 0.0) << "the node is pushed out";
  // n x (x - centroid) with the centroid at z = 0.5: the arm is along x
  // only, so the moment is f_z x_arm about y (n x arm).
  const double arm[3] = {x[0], x[1], x[2] - 0.5};
  const double moment_y = f[2] * arm[0] - f[0] * arm[2];
  EXPECT_NEAR(real(55), moment_y, 1e-9 * std::fabs(moment_y));
  EXPECT_NEAR(real(54), 0.0, 1e-12);
}

}  // namespace
