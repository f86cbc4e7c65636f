// Material axes of the Lankford sheet plasticity (type 33) at set-up: from
// the faces of a hexahedron, from a Cartesian coordinate system and from a
// cylindrical one (the first axis radial through the integration point).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/element_queries.h"
#include "elements/ip_tables.h"
#include "geometry_update/face_geometry.h"
#include "materials/mat_forming_r.h"
#include "numerics/topology/mesh_fixture.h"
#include "report/command_codes.h"
#include "state/run_control.h"

namespace forming_r_axes_test {

constexpr double degree = 0.017453292519943295;

class FormingRAxes : public TopologyTest {
 protected:
  // One linear hexahedron: the unit cube turned by `turn` about z and moved
  // to `at`.
  void cube(double turn, const double at[3]) {
    const double c = std::cos(turn), s = std::sin(turn);
    const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<double> xyz;
    for (const auto& p : corners) {
      xyz.push_back(at[0] + c * p[0] - s * p[1]);
      xyz.push_back(at[1] + s * p[0] + c * p[1]);
      xyz.push_back(at[2] + p[2]);
    }
    load_mesh(8, {{2, hex_a}}, xyz);
    build_tables();
    for (const char* name : {"ip_face_area", "ip_face_size"}) room(name, "r", n_faces);
    room("ip_face_norm", "r", 3 * int64_t{n_faces});
    room("ip_face_center", "r", 3 * int64_t{n_faces});
    step_clock.time = 0.0;
    // A lone element: every face lies on the exterior and gets its normal.
    for (int32_t f = 0; f < n_faces; ++f) ia[ip_face_ext + f] = 1;
    update_face_geometry();
    fill_ip_tables();
  }

  // Coordinate systems (id, type, origin, x axis, y axis, z axis) as the
  // set-up stores them.
  struct System {
    int32_t id, type;
    double origin[3], x[3], y[3], z[3];
  };
  void systems(const std::vector<System>& list) {
    room("ip_csys_idat", "i", 20 * static_cast<int64_t>(list.size()));
    room("ip_csys_rdat", "r", 20 * static_cast<int64_t>(list.size()));
    command_count[command_coordinate_system] = static_cast<int32_t>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      ia[ip_csys_idat + 20 * i] = list[i].id;
      ia[ip_csys_idat + 20 * i + 1] = list[i].type;
      for (int d = 0; d < 3; ++d) {
        ra[ip_csys_rdat + 20 * i + d] = list[i].origin[d];
        ra[ip_csys_rdat + 20 * i + 3 + d] = list[i].x[d];
        ra[ip_csys_rdat + 20 * i + 6 + d] = list[i].y[d];
        ra[ip_csys_rdat + 20 * i + 9 + d] = list[i].z[d];
      }
    }
  }
  void TearDown() override {
    command_count[command_coordinate_system] = 0;
    TopologyTest::TearDown();
  }

  // The set-up's axes (h5..h13) of point ip with system id and axes option.
  static std::vector<double> axes(int32_t system, int32_t option, int32_t ip = 1) {
    std::vector<double> prm(100, 0.0), his(20, 0.0);
    set_slot(prm.data(), forming_r::coordinate_system, system);
    set_slot(prm.data(), forming_r::axes_option, option);
    const forming_r::History h(his.data());
    h.yield = 300e6;  // a yield stress already there: no hardening curve needed
    init_mat_forming_r(prm.data(), his.data(), 1, ip, 2);
    return {h.axes, h.axes + 9};
  }
};

void expect_axes(const std::vector<double>& got, const double want[9], const char* why) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[static_cast<size_t>(i)], want[i], 1e-12) << why << " entry " << i;
}

TEST_F(FormingRAxes, HexahedronTakesItsAxesFromItsFaces) {
  const double origin[3] = {0, 0, 0};
  const double turn = 30.0 * degree, c = std::cos(turn), s = std::sin(turn);
  cube(turn, origin);
  const double turned[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const double global[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_axes(axes(0, 0), turned, "option 0: the face normals, signs kept from the identity");
  expect_axes(axes(0, 1), global, "option 1: no system, no faces: the identity");
  // A Cartesian system whose first axis points against the faces' normals:
  // the faces win, each turned to agree in sign with the system's axis.
  systems({{7, 1, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
  const double against[9] = {-c, -s, 0, s, -c, 0, 0, 0, 1};
  expect_axes(axes(7, 0), against, "system 7 with faces");
  const double system[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  expect_axes(axes(7, 1), system, "system 7 alone");
}

TEST_F(FormingRAxes, CylindricalSystemPointsTheFirstAxisAwayFromItsAxis) {
  const double at[3] = {3.0, 4.0, 0.0};
  cube(0.0, at);
  // The system's axis is the line through (1, 1, 0) along z.
  systems({{3, 2, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}}});
  for (int32_t ip : {1, 7}) {
    SCOPED_TRACE(ip);
    int32_t e = 1, f = 2;
    double p[3];
    IP_COORD(&e, &f, &ip, p);
    const double rx = p[0] - 1.0, ry = p[1] - 1.0, r = std::hypot(rx, ry);
    const double want[9] = {rx / r, ry / r, 0, -ry / r, rx / r, 0, 0, 0, 1};
    expect_axes(axes(3, 1, ip), want, "radial, tangential, axial");
    // The faces of the brick (aligned with x, y, z) replace them again.
    const double faces[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expect_axes(axes(3, 0, ip), faces, "option 0 on a hexahedron");
  }
  // Two points see different radial directions.
  EXPECT_GT(std::fabs(axes(3, 1, 1)[1] - axes(3, 1, 7)[1]), 1e-3);
}

}  // namespace forming_r_axes_test
