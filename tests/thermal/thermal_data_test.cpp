// The integration points next to each element face, their distance from
// it, and the part thermal energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "database/work_arrays.h"
#include "maths/integration_points.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_fixture.h"

namespace {

using thermal_test::keep;

// The listed points of every face lie nearest the face: on hexahedra they
// are exactly the points at the face's extreme natural coordinate (weight
// smallest), on tetrahedra no unlisted point is nearer the face than a
// listed one. Prisms: the counts (their lists follow another numbering of
// the points than the stored coordinates, so only the counts are checked).
TEST(FaceIntegrationPoints, ListThePointsNearestEachFace) {
  fill_integration_point_coords();
  const struct Family {
    int32_t code, faces, per_face[5];
  } families[] = {
      {2, 6, {4}}, {3, 4, {3}}, {4, 6, {9}}, {5, 4, {6}}, {6, 6, {16}},
      {7, 5, {4, 4, 4, 3, 3}}, {8, 5, {6, 6, 6, 3, 3}}, {9, 5, {12, 12, 12, 6, 6}},
  };
  for (const Family& fam : families) {
    for (int32_t face = 1; face <= fam.faces; ++face) {
      int32_t points[16] = {}, count = 0;
      face_integration_points(fam.code, face, points, count);
      const int32_t expected = fam.code >= 7 ? fam.per_face[face - 1] : fam.per_face[0];
      EXPECT_EQ(count, expected) << "family " << fam.code << " face " << face;
      const std::set<int32_t> listed(points, points + count);
      EXPECT_EQ(static_cast<int32_t>(listed.size()), count) << "no point twice";
      double listed_max = -1.0, other_min = 2.0;
      for (int32_t p = 1; p <= points_per_element[fam.code]; ++p) {
        const double w = face_distance_weight(fam.code, p, face);
        if (listed.count(p) != 0) {
          listed_max = std::max(listed_max, w);
        } else {
          other_min = std::min(other_min, w);
        }
      }
      if (fam.code == 2 || fam.code == 4 || fam.code == 6) {
        EXPECT_LT(listed_max, 0.5) << "family " << fam.code << " face " << face;
        EXPECT_GT(other_min, listed_max + 0.05) << "family " << fam.code << " face " << face;
      } else if (fam.code == 3 || fam.code == 5) {
        EXPECT_LE(listed_max, other_min + 1e-12) << "family " << fam.code << " face " << face;
      }
    }
  }
}

TEST(FaceIntegrationPoints, OtherCodesAndFacesLeaveTheCount) {
  const struct Case {
    int32_t family, face;
  } cases[] = {{1, 5}, {2, 7}, {7, 6}, {100, 1}, {0, 1}};
  for (const Case& c : cases) {
    int32_t points[16] = {}, count = -7;
    face_integration_points(c.family, c.face, points, count);
    EXPECT_EQ(count, -7) << c.family << " " << c.face;
  }
  int32_t points[16] = {}, count = 0;
  face_integration_points(1, 3, points, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(points[0], 1);
}

TEST(FaceDistanceWeight, RunsFromTheFaceToTheOppositeSide) {
  fill_integration_point_coords();
  // Linear hexahedron point 1 at (-g, -g, -g), g = 1/sqrt(3).
  const double near = (1.0 - 1.0 / std::sqrt(3.0)) / 2.0;
  EXPECT_NEAR(face_distance_weight(2, 1, 1), near, 1e-4);
  EXPECT_NEAR(face_distance_weight(2, 1, 2), 1.0 - near, 1e-4);
  EXPECT_DOUBLE_EQ(face_distance_weight(1, 1, 2), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(face_distance_weight(200, 1, 1), 1.0);
}

class PartThermalEnergy : public thermal_test::ThermalSetupTest {};

// One cube of mass 8 (edge 2, density 1), reference temperature 20: with a
// constant heat capacity the energy is c M (T - 20); with a heat capacity
// curve it is M times the curve's integral from 20 to T, negative below 20.
TEST_F(PartThermalEnergy, FollowsTheHeatCapacityCurveAndGoesNegativeBelowTheReference) {
  const std::string mesh = thermal_test::cube_row(1, 2.0, false);
  const std::string part = "*PART\n\"cube\"\n1, 1\n*MAT_ELASTIC\n1, 1.0, 1.0e6, 0.3, 0, 4\n";
  const auto body = [] {
    for (const double t : {50.0, -10.0}) {
      for (int32_t p = 1; p <= 8; ++p) set_ip_temperature(1, 2, p, element_temperature_position(1, 2), t);
      compute_part_thermal_energy();
      keep(t > 0 ? "warm" : "cold", part_field(1, part_slot_thermal_energy));
    }
  };
  auto v = after_setup(mesh + part + "*PROP_THERMAL\n4, 0.0, 3.0, 0.0, 0.0, 20.0, 0.0, 1\n*END\n", body);
  ASSERT_EQ(v["exit"], 0) << screen();
  EXPECT_NEAR(v["warm"], 3.0 * 8.0 * 30.0, 1e-9);
  EXPECT_NEAR(v["cold"], -3.0 * 8.0 * 30.0, 1e-9);
  // c(T) = 1 + T / 10: integral from 20 to 50 is 30 + (2500 - 400) / 20 = 135;
  // from 20 down to -10 it is -(30 + (400 - 100) / 20) = -45.
  v = after_setup(mesh + part +
                      "*CURVE\n12\n-100, -9\n100, 11\n"
                      "*PROP_THERMAL\n4, 0.0, fcn(12), 0.0, 0.0, 20.0, 0.0, 1\n*END\n",
                  body);
  ASSERT_EQ(v["exit"], 0) << screen();
  EXPECT_NEAR(v["warm"], 8.0 * 135.0, 1e-9);
  EXPECT_NEAR(v["cold"], -8.0 * 45.0, 1e-9);
}

}  // namespace

namespace {

// The expansion curve of a thermal property is read through a curve's
// integral record, which a *FUNCTION lacks; the heat capacity and
// conductivity curves are stored as plain record indices.
TEST_F(PartThermalEnergy, ThermalPropertyCurveSlots) {
  const std::string mesh = thermal_test::cube_row(1, 2.0, false) +
                           "*PART\n\"cube\"\n1, 1\n*MAT_ELASTIC\n1, 1.0, 1.0e6, 0.3, 0, 4\n"
                           "*CURVE\n12\n0, 1\n100, 2\n*FUNCTION\n13\n1 + T\n";
  auto v = after_setup(mesh + "*PROP_THERMAL\n4, fcn(13), 3.0, 0.0, 0.0, 20.0, 0.0, 1\n*END\n", [] {});
  EXPECT_NE(v.at("exit"), 0);
  EXPECT_NE(read(folder_ / "kestova.err").find("Invalid curve/function ID"), std::string::npos);
  v = after_setup(mesh + "*PROP_THERMAL\n4, fcn(12), fcn(12), fcn(13), 0.0, 20.0, 0.0, 1\n*END\n", [] {
    keep("c_curve", material_curve(1, parm_heat_capacity_curve));
    keep("k_curve", material_curve(1, parm_conductivity_curve));
    keep("expansion", material_curve(1, 77));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("c_curve"), 1) << "the first curve record";
  EXPECT_EQ(v.at("k_curve"), 2) << "the function's record after the one curve";
  EXPECT_EQ(v.at("expansion"), 1 + 2) << "the curve's integral record after the curve and the function";
}

}  // namespace
