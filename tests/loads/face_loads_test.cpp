// Face loads of the step on unit elements: consistent nodal forces of
// pressure, shear and bolt faces, what interior faces and merged nodes get,
// the time window and the rows of "load_pressure.out".
#include <gtest/gtest.h>

#include <cmath>

#include "loads/air_blast_pressure.h"
#include "loads/face_loads.h"
#include "numerics/unit_systems.h"
#include "load_model.h"
#include "numerics/topology/mesh_fixture.h"
#include "report/output_units.h"

namespace {

// Integer fields 1-8 and real fields 1-9 of one record.
struct Record {
  // Fields are listed in storage order, so a braced list sets them by position. The curve fields
  // hold 1-based curve IDs, and row is the 1-based pressure output row, with 0 for none. The
  // default end of 1e20 leaves the time window open.
  int32_t face, curve, mode, merged = 0, vx = 0, vy = 0, vz = 0, row = 0;
  double scale = 1.0, start = 0.0, end = 1e20;
};

class FaceLoads : public LoadModelTest {
 protected:
  // Pads the record to ten integers and ten reals. The count goes up on each call, so a test that
  // loops over models has to reset the fixture between them.
  static void add(const Record& r) {
    put_i("ip_load_iface", {r.face, r.curve, r.mode, r.merged, r.vx, r.vy, r.vz, r.row, 0, 0});
    put_r("ip_load_rface", {r.scale, r.start, r.end, 0, 0, 0, 0, 0, 0, 0});
    load_face_count += 1;
  }
  // One pressure output row with its command ID.
  static void pressure_row(int32_t id) {
    put_i("ip_load_ioutput", {id, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put_r("ip_load_routput", std::vector<double>(10, 0.0));
    load_pressure_count += 1;
  }
  // Row and field both count from 1: row 1, field 4 (the area) is offset 3, and field 5 (the work)
  // is offset 4.
  static double row_real(int32_t row, int32_t k) { return ra[ip_load_routput + 10 * (row - 1) + k - 1]; }
  void unit_cube() {
    build_lone(2);
    finish_model();
  }
};

// The total is -p * area * rule_sum * normal, split equally over the corners. For the cube that is
// -2 * 1 * 0.99999 = -1.99998 along z, or -0.499995 for each of four corners. For family 1 the
// normal points down, so three corners share +0.9999996.
TEST_F(FaceLoads, ConstantPressureGivesEqualCornerForcesSummingToTheRuleTotal) {
  struct Case {
    int32_t family;
    std::array<double, 3> centre, normal;
    double area, rule_sum;
  };
  // rule_sum is slightly below 1, so the expected forces carry it as a factor. With an exact 1 the
  // 1e-8 tolerance would fail.
  const Case cases[] = {
      {2, {0.5, 0.5, 1.0}, {0.0, 0.0, 1.0}, 1.0, 0.99999},
      {1, {1.0 / 3.0, 1.0 / 3.0, 0.0}, {0.0, 0.0, -1.0}, 0.5, 0.9999996},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    build_lone(c.family);
    finish_model();
    curves({{{0.0, 1.0}, {1.0, 1.0}}});
    const int32_t face = face_at(c.centre);
    add({face, 1, 0, 0, 0, 0, 0, 0, 2.0});
    apply_face_loads();
    const double p = 2.0;
    const auto corners = face_corners(face);
    const auto total = total_eforce();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(total[k], -p * c.area * c.rule_sum * c.normal[k], 1e-8);
    for (const int32_t node : corners) {
      const auto f = eforce(node);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], total[k] / static_cast<double>(corners.size()), 1e-12);
    }
    // The stored face pressure is the plain 2.0 in single precision, without the rule_sum factor
    // that the forces carry.
    EXPECT_FLOAT_EQ(sa[ip_face_pressure + face - 1], 2.0f);
    // One test body runs several models, so the fixture is renewed by hand. Otherwise
    // load_face_count would reach 2 in the second pass.
    TearDown();
    SetUp();
  }
}

TEST_F(FaceLoads, InteriorFaceGetsNothingButCountsItsArea) {
  std::vector<double> coords;
  for (int k = 0; k < 12; ++k) coords.insert(coords.end(), {0, 0, 0});
  const double x[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                           {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}};
  for (int k = 0; k < 12; ++k)
    for (int c = 0; c < 3; ++c) coords[3 * k + c] = x[k][c];
  build_solids(12, {{2, hex_a}, {2, hex_b}}, coords, {1.0, 1.0});
  finish_model();
  curves({{{0.0, 1.0}, {1.0, 1.0}}});
  pressure_row(4);
  load_pressure_count = 1;
  const int32_t shared = face_at({1.0, 0.5, 0.5});
  // Makes sure the face found really is the interior one. On an exterior face the zero forces
  // expected below would mean something else.
  ASSERT_EQ(ia[ip_face_ext + shared - 1], 0);
  add({shared, 1, 0, 0, 0, 0, 0, 1, 5.0});
  apply_face_loads();
  for (int32_t n = 1; n <= n_nodes; ++n) EXPECT_EQ(eforce(n), (std::array<double, 3>{0.0, 0.0, 0.0}));
  // The area is exactly 1.0 although no force was applied, so it is counted before or apart from
  // the exterior check and without the 0.99999 factor.
  EXPECT_DOUBLE_EQ(row_real(1, 4), 1.0) << "the area of the entry counts every face";
}

TEST_F(FaceLoads, MergedNodeIsLeftOutOnlyWithTheSwitch) {
  unit_cube();
  curves({{{0.0, 1.0}, {1.0, 1.0}}});
  const int32_t top = face_at({0.5, 0.5, 1.0});
  const int32_t tied = face_corners(top)[0];
  // Only one corner gets a merge entry. The other three serve as the control and must keep their
  // share in both passes.
  ia[ip_node_merge + tied - 1] = 3;
  ia[ip_merge_n2f + tied - 1] = 0;
  add({top, 1, 0});
  for (const int32_t merged : {0, 1}) {
    SCOPED_TRACE(merged);
    clear_forces();
    // Offset 3 is integer field 4 of the first record, the merged switch. Changing it in place
    // avoids adding a second record.
    ia[ip_load_iface + 3] = merged;
    apply_face_loads();
    // A quarter of 0.99999 is 0.2499975. The share of the left-out node is not spread over the
    // others, so with the switch on the face carries only three quarters of the load.
    const double share = -0.99999 / 4.0;
    EXPECT_NEAR(eforce(tied)[2], merged == 1 ? 0.0 : share, 1e-9);
    for (const int32_t node : face_corners(top)) {
      if (node == tied) continue;
      EXPECT_NEAR(eforce(node)[2], share, 1e-9);
    }
  }
}

// Only the sign of the relative velocity matters, not its size. Against a reference of 0 the face
// moves at +2 and takes -2.99997; against 5 it moves at -3 and takes +2.99997; at equal speed the
// force is zero.
TEST_F(FaceLoads, ShearOpposesTheSlidingRelativeToTheReference) {
  struct Case {
    double reference;  // x velocity of the reference
    double expected;   // x force on the face
  };
  // The face slides at 2 along x; traction 3.
  const Case cases[] = {{0.0, -3.0 * 0.99999}, {2.0, 0.0}, {5.0, 3.0 * 0.99999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    unit_cube();
    // The second table becomes curve 2, which the record below names in its vx field. Both curves
    // are constant, so the time of the call does not matter.
    curves({{{0.0, 3.0}, {1.0, 3.0}}, {{0.0, c.reference}, {1.0, c.reference}}});
    for (int32_t n = 1; n <= n_nodes; ++n) ra[ip_node_velo + 3 * (n - 1)] = 2.0;
    add({face_at({0.5, 0.5, 1.0}), 1, -1, 0, 2});
    apply_face_loads();
    const auto total = total_eforce();
    EXPECT_NEAR(total[0], c.expected, 1e-8);
    EXPECT_NEAR(total[1], 0.0, 1e-12);
    EXPECT_NEAR(total[2], 0.0, 1e-12) << "a shear load has no normal part";
    TearDown();
    SetUp();
  }
}

TEST_F(FaceLoads, BoltFacePushesAlongTheReferenceNormal) {
  unit_cube();
  curves({{{0.0, 1.0}, {1.0, 1.0}}});
  const int32_t top = face_at({0.5, 0.5, 1.0});
  struct Case {
    int32_t reference;
    std::array<double, 3> d;
  };
  // A positive mode is the number of the face that gives the direction. The first case uses the
  // loaded face itself, the second a side face, which turns the whole -3.99996 from z to x.
  const Case cases[] = {{top, {0.0, 0.0, 1.0}}, {face_at({1.0, 0.5, 0.5}), {1.0, 0.0, 0.0}}};
  add({top, 1, top, 0, 0, 0, 0, 0, 4.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    clear_forces();
    // Offset 2 is integer field 3, the mode, so the same record is pointed at another reference
    // face.
    ia[ip_load_iface + 2] = c.reference;
    apply_face_loads();
    const auto total = total_eforce();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(total[k], -4.0 * 0.99999 * c.d[k], 1e-8);
  }
}

TEST_F(FaceLoads, RecordBeforeItsStartCountsItsAreaButLoadsNothing) {
  unit_cube();
  curves({{{0.0, 1.0}, {1.0, 1.0}}});
  pressure_row(1);
  // The start of 0.5 lies after the fixture's clock time of 0. Row 1 still receives the face area
  // of 1.0.
  add({face_at({0.5, 0.5, 1.0}), 1, 0, 0, 0, 0, 0, 1, 1.0, 0.5});
  apply_face_loads();
  EXPECT_EQ(total_eforce(), (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_DOUBLE_EQ(row_real(1, 4), 1.0);
}

// Pressure is twice the curve: 2, 4 and 6 at times 0, 0.5 and 1. The nodes move at -1 along the
// push, so with a step of 1e-3 the work grows by about 0.002, 0.004 and 0.006, giving 0.012 in the
// last row.
TEST_F(FaceLoads, GoldenPressureRows) {
  unit_cube();
  curves({{{0.0, 1.0}, {1.0, 3.0}}});
  pressure_row(7);
  add({face_at({0.5, 0.5, 1.0}), 1, 0, 0, 0, 0, 0, 1, 2.0});
  for (int32_t n = 1; n <= n_nodes; ++n) ra[ip_node_velo + 3 * (n - 1) + 2] = -1.0;
  ASSERT_TRUE(open_output_unit(134, file("load_pressure.out").string(), "w"));
  // An elapsed time equal to the interval makes the first call write a row. It is then set to 0,
  // so the second call writes none and the third writes only because the clock stands at end_time.
  history_elapsed = history_interval;
  apply_face_loads();
  history_elapsed = 0.0;
  step_clock.time = 0.5;
  apply_face_loads();
  EXPECT_NEAR(row_real(1, 5), 6.0 * 0.99999 * 1e-3, 1e-10) << "the work adds up between rows";
  step_clock.time = end_time;
  apply_face_loads();
  // Closed before the file is read back, so that buffered rows are in it.
  close_output_unit(134, false);
  EXPECT_EQ(read_file("load_pressure.out"),
            " 0.000000E+00         7  0.20000E+01  0.00000E+00  0.00000E+00 -0.20000E+01  0.10000E+01  0.20000E-02\n"
            " 0.100000E+01         7  0.59999E+01  0.00000E+00  0.00000E+00 -0.59999E+01  0.10000E+01  0.12000E-01\n")
      << "a row at the first history time and at the end time, none in between";
}

TEST_F(FaceLoads, AirBlastFaceTakesTheBlastPressureTimesItsWeight) {
  init_unit_systems();
  unit_cube();
  const int32_t top = face_at({0.5, 0.5, 1.0});
  // Weight 0.5, path 4, normal incidence, end time 1, 2 kg, shifted to
  // 0.1 ms after arrival.
  const double shift = blast_arrival_time(2.0, 4.0) + 1e-4;
  put_i("ip_load_iface", {top, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Here the real fields differ from those of Record: field 2 is the path and not a start time,
  // field 7 the end time, field 8 the mass and field 9 the time shift. The record is therefore
  // written directly and not through add.
  put_r("ip_load_rface", {0.5, 4.0, 0.0, 0, 0, 0, 1.0, 2.0, shift, 0});
  load_face_count = 1;
  apply_face_loads();
  const double p = 0.5 * air_blast_pressure(2.0, shift, 4.0, 0.0);
  // Guards against an empty check: with p at zero, a face without any load would pass the
  // comparison below.
  ASSERT_GT(p, 0.0);
  EXPECT_NEAR(total_eforce()[2], -p * 0.99999, 1e-8 * p);
  // 1.5 is past the end time of 1.0 in field 7, so the force must be exactly zero once the earlier
  // one is cleared.
  step_clock.time = 1.5;
  clear_forces();
  apply_face_loads();
  EXPECT_EQ(total_eforce()[2], 0.0) << "after its end time";
}

}  // namespace
