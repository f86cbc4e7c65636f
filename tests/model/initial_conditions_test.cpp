// Initial conditions on a model the program set up: temperatures and
// stresses from functions, material directions and the weld state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "maths/integration_points.h"
#include "database/history_tables.h"
#include "model/initial/weld_state.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_fixture.h"

namespace {

using thermal_test::keep;

class InitialConditions : public thermal_test::ThermalSetupTest {};

const char* const metal =
    "*CURVE\n9\n0, 3e8\n1, 5e8\n"
    "*MAT_METAL\n\"steel\"\n1, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n9, 0.5, 0.4\n";

std::string metal_cubes(int n) {
  return thermal_test::cube_row(n, 0.1, false) + "*PART\n\"metal\"\n1, 1\n" + metal;
}

// The nine direction values of a point.
void directions(int32_t e, int32_t f, int32_t p, double d[9]) {
  const int32_t position = his_pos_material_direction[element_material_type(e, f)];
  for (int32_t k = 0; k < 9; ++k) element_ip_history_get(e, f, p, position + k, d[k]);
}

// Largest deviation of the three directions from an orthonormal,
// right-handed frame.
double frame_error(const double d[9]) {
  double worst = 0.0;
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      double dot = 0.0;
      for (int32_t k = 0; k < 3; ++k) dot += d[3 * i + k] * d[3 * j + k];
      worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
    }
  const double c[3] = {d[1] * d[5] - d[2] * d[4], d[2] * d[3] - d[0] * d[5], d[0] * d[4] - d[1] * d[3]};
  for (int32_t k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(c[k] - d[6 + k]));
  return worst;
}

TEST_F(InitialConditions, TemperaturesFromAFunctionOfThePosition) {
  const std::string deck = thermal_test::cube_row(2, 0.1, true) +
                           "*PART\n\"warm\"\n1, 1\n*PART\n\"left alone\"\n2, 2\n"
                           "*MAT_ELASTIC\n1, 1000.0, 1.0e9, 0.3, 0, 4\n"
                           "*MAT_METAL\n2, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n9, 0.5, 0.4\n*CURVE\n9\n0, 3e8\n1, 5e8\n"
                           "*PROP_THERMAL\n4, 0.0, 500.0, 0.0, 0.0, 0.0, 0.0, 1\n"
                           "*FUNCTION\n40\n300 + 1000 * x\n"
                           "*INITIAL_TEMPERATURE\n6, 1, 40\n*END\n";
  const auto v = after_setup(deck, [] {
    double worst = 0.0;
    for (int32_t p = 1; p <= 8; ++p) {
      int32_t e = 1, f = 2;
      double xyz[3];
      IP_COORD(&e, &f, &p, xyz);
      worst = std::max(worst, std::fabs(ip_temperature(1, 2, p, element_temperature_position(1, 2)) -
                                        (300.0 + 1000.0 * xyz[0])));
    }
    keep("worst", worst);
    double metal_t = 0.0;
    element_ip_history_get(2, 2, 1, his_pos_temperature[3], metal_t);
    keep("metal", metal_t);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_LT(v.at("worst"), 1e-9);
  EXPECT_EQ(v.at("metal"), 0.0) << "a part not selected keeps its temperature";
}

// An elastic point given a stress gets the strain whose elastic response is
// that stress, and an initial volume that makes the current volume its
// stretched form; a metal point only its volumetric strain.
TEST_F(InitialConditions, AnElasticStressSetByFunctionRecomputesFromItsStoredStrain) {
  const std::string deck = thermal_test::cube_row(2, 0.1, true) +
                           "*PART\n\"elastic\"\n1, 1\n*PART\n\"metal\"\n2, 2\n"
                           "*MAT_ELASTIC\n1, 7850.0, 2.0e11, 0.25\n"
                           "*MAT_METAL\n2, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n9, 0.5, 0.4\n*CURVE\n9\n0, 3e8\n1, 5e8\n"
                           "*FUNCTION\n41\n1.0e8\n*FUNCTION\n42\n-2.0e7\n*FUNCTION\n43\n3.0e7\n"
                           "*INITIAL_STRESS_FUNCTION\n6, 1, 41, 42, 0, 43, 0, 0\n0\n"
                           "*INITIAL_STRESS_FUNCTION\n6, 2, 41, 42, 0, 43, 0, 0\n0\n*END\n";
  const auto v = after_setup(deck, [] {
    double s[6], e[6];
    element_ip_stress_get(1, 2, 3, s);
    element_ip_strain_get(1, 2, 3, e);
    // Hooke's law with G = 8e10 and K = 2e11 / (3 * 0.5) from the strain.
    const double g = 2.0e11 / 2.5, k = 2.0e11 / 1.5;
    const double tr = e[0] + e[1] + e[2];
    for (int32_t c = 0; c < 3; ++c) keep("s" + std::to_string(c), 2.0 * g * (e[c] - tr / 3.0) + k * tr - s[c]);
    keep("s3", g * e[3] - s[3]);
    int32_t el = 1, f = 2, p = 3;
    keep("volume", IP_INITIAL_VOLUME(&el, &f, &p) * std::exp(tr) - IP_VOLUME(&el, &f, &p));
    double h6 = 0.0, ms[6];
    element_ip_history_get(2, 2, 1, 6, h6);
    element_ip_stress_get(2, 2, 1, ms);
    keep("metal_h6", h6);
    keep("metal_s11", ms[0]);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  for (const char* c : {"s0", "s1", "s2", "s3"}) EXPECT_NEAR(v.at(c), 0.0, 1e-3) << c;
  EXPECT_NEAR(v.at("volume"), 0.0, 1e-15);
  EXPECT_EQ(v.at("metal_s11"), 1.0e8);
  // -p / K with p = -(1e8 - 2e7) / 3 and K = 2.1e11 / 1.2.
  EXPECT_NEAR(v.at("metal_h6"), (8.0e7 / 3.0) / (2.1e11 / 1.2), 1e-12);
}

// Wrapped and vector frames are orthonormal and right-handed; on a
// quadratic hexahedron every point gets its own wrapped frame.
TEST_F(InitialConditions, MaterialDirectionFramesAreOrthonormal) {
  const struct Row {
    std::string entry, why;
  } rows[] = {
      {"*INITIAL_MATERIAL_DIRECTION_WRAP\n1, 6, 1, 0, 0, 0, 0, 1\n0, 0, -1, 1, 1, 0, 30, 0\n", "wrap, 30 degrees"},
      {"*INITIAL_MATERIAL_DIRECTION_VECTOR\n1, 6, 1, 0, 0, 0, 0, 2\n1, 2, 0, 0, 1, 1, 0, 0\n", "vector a, b"},
      {"*INITIAL_MATERIAL_DIRECTION_VECTOR\n1, 6, 1, 0, 0, 0, 0, 2\n1, 2, 3, 0, 0, 0, 0, 0\n",
       "vector a alone: projected on the boundary face"},
  };
  for (const Row& row : rows) {
    const auto v = after_setup(metal_cubes(2) + row.entry + "*END\n", [] {
      double worst = 0.0, d[9];
      for (int32_t e = 1; e <= 2; ++e)
        for (int32_t p = 1; p <= 8; ++p) {
          directions(e, 2, p, d);
          worst = std::max(worst, frame_error(d));
        }
      keep("worst", worst);
    });
    ASSERT_EQ(v.at("exit"), 0) << row.why << "\n" << screen();
    EXPECT_LT(v.at("worst"), 1e-12) << row.why;
  }
}

TEST_F(InitialConditions, WrappedFramesOfAQuadraticHexahedronArePerPoint) {
  const std::string deck = metal_cubes(1) +
                           "*CHANGE_P-ORDER\n6, 1, 2\n"
                           "*INITIAL_MATERIAL_DIRECTION_WRAP\n1, 6, 1, 0, 0, 0, 0, 1\n0, 0, -1, 1, 1, 0, 0, 0\n*END\n";
  const auto v = after_setup(deck, [] {
    keep("hexq", element_count[family_hexq]);
    double worst = 0.0, d[9];
    for (int32_t p = 1; p <= 27; ++p) {
      directions(1, 4, p, d);
      worst = std::max(worst, frame_error(d));
    }
    keep("worst", worst);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("hexq"), 1);
  EXPECT_LT(v.at("worst"), 1e-12);
}

TEST_F(InitialConditions, WrapAlongTheFaceNormalStops) {
  // One cube: every face is a boundary face of equal area, so the first
  // (across the natural xi axis, along y here) gives the normal; a vector
  // along it has no projection on the face.
  const auto v = after_setup(metal_cubes(1) +
                                 "*INITIAL_MATERIAL_DIRECTION_WRAP\n1, 6, 1, 0, 0, 0, 0, 1\n"
                                 "0.05, -1, 0.05, 0, 1, 0, 0, 0\n*END\n",
                             [] {});
  EXPECT_NE(v.at("exit"), 0);
  EXPECT_NE(read(folder_ / "kestova.err").find("Ply orientation must not conincide with element face normal"),
            std::string::npos)
      << read(folder_ / "kestova.err");
}

// Nodal vectors a = (x, y, 1) and b = (0, 0, z) are linear in the position:
// the corner interpolation reproduces them at every point.
TEST_F(InitialConditions, TextureReproducesALinearField) {
  std::string deck = metal_cubes(2) + "*INITIAL_STATE_TEXTURE\n";
  for (int i = 0; i <= 2; ++i) {
    const double yz[4][2] = {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}};
    for (int k = 0; k < 4; ++k) {
      char line[120];
      std::snprintf(line, sizeof line, "%d, %.6g, %.6g, 1, 0, 0, %.6g\n", 4 * i + k + 1, 0.1 * i, yz[k][0],
                    yz[k][1]);
      deck += line;
    }
  }
  const auto v = after_setup(deck + "*END\n", [] {
    double worst = 0.0, d[9];
    for (int32_t e = 1; e <= 2; ++e)
      for (int32_t p = 1; p <= 8; ++p) {
        int32_t el = e, f = 2, pp = p;
        double x[3];
        IP_COORD(&el, &f, &pp, x);
        directions(e, 2, p, d);
        const double expected[9] = {x[0], x[1], 1.0, 0.0, 0.0, x[2], x[1] * x[2], -x[0] * x[2], 0.0};
        for (int32_t k = 0; k < 9; ++k) worst = std::max(worst, std::fabs(d[k] - expected[k]));
      }
    keep("worst", worst);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_LT(v.at("worst"), 1e-5) << "point coordinates are stored to four digits";
}

// Damage 0.2 raised twice by q2 = 0.5: 0.6, then 0.8; the lowered value
// takes q1 while it is 0, then only decreases.
TEST_F(InitialConditions, WeldStateRaisesDamageAndLowersStrength) {
  const auto v = after_setup(metal_cubes(1) + "*END\n", [] {
    element_ip_history_set(1, 2, 1, 3, 0.2);
    element_ip_history_set(1, 2, 1, 25, 0.0);
    update_mapped_history(1, 2, 1, 4.0e8, 0.5);
    double d = 0.0, w = 0.0;
    element_ip_history_get(1, 2, 1, 3, d);
    element_ip_history_get(1, 2, 1, 25, w);
    keep("d1", d);
    keep("w1", w);
    update_mapped_history(1, 2, 1, 5.0e8, 0.5);
    element_ip_history_get(1, 2, 1, 3, d);
    element_ip_history_get(1, 2, 1, 25, w);
    keep("d2", d);
    keep("w2", w);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_DOUBLE_EQ(v.at("d1"), 0.6);
  EXPECT_DOUBLE_EQ(v.at("d2"), 0.8);
  EXPECT_EQ(v.at("w1"), 4.0e8);
  EXPECT_EQ(v.at("w2"), 4.0e8);
}

// A nodal stress field on all corners of the first cube (the second lacks
// values at its far corners): the metal points of the first take it and
// the matching volumetric strain in history value 6; the second keeps 0.
TEST_F(InitialConditions, WeldStressMapsOnlyElementsWithAllCornersListed) {
  std::string deck = metal_cubes(2) + "*INITIAL_STRESS_WELDSIM\n2.0\n";
  for (int n = 1; n <= 8; ++n) deck += std::to_string(n) + ", 1e7, 2e7, 3e7, 0, 0, 0\n";
  const auto v = after_setup(deck + "*END\n", [] {
    double s[6], h6 = 0.0, h16 = 0.0, other[6];
    element_ip_stress_get(1, 2, 4, s);
    element_ip_history_get(1, 2, 4, 6, h6);
    element_ip_history_get(1, 2, 4, 16, h16);
    element_ip_stress_get(2, 2, 4, other);
    keep("s11", s[0]);
    keep("s33", s[2]);
    keep("h6", h6);
    keep("h16", h16);
    keep("other", other[0]);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_NEAR(v.at("s11"), 2e7, 1e-6);
  EXPECT_NEAR(v.at("s33"), 6e7, 1e-6);
  EXPECT_NEAR(v.at("h6"), 1.2e8 / (3.0 * 2.1e11 / 1.2), 1e-15);
  EXPECT_EQ(v.at("h16"), 1.0) << "the direction block keeps its identity start";
  EXPECT_EQ(v.at("other"), 0.0);
}

}  // namespace
