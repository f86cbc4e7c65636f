// *SPH_WATER_ENTRY_LAB: the solitary waves against their closed forms, the
// basin lattice in three and two dimensions, the speed limit and the
// contact stiffness cap, the records handed to the module, and the input
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sph/sph_setup_runs.h"
#include "sph/sph_water_entry_lab.h"

namespace sph_water_entry_lab_test {
namespace {

using sph_runs::SetupRun;

constexpr double g = 9.81;

WaterEntryWave wave(int32_t code, double h, double x0, double d) {
  WaterEntryWave w;
  w.code = code;
  w.height = h;
  w.crest = x0;
  w.depth = d;
  w.gravity = g;
  return w;
}

TEST(WaterEntryWaves, BoussinesqAgainstItsClosedForm) {
  // eta = H sech^2(k (x - x0)), k = sqrt(3H / 4d^3); with a = k (x - x0),
  // s = sech^2 a, t = tanh a: eta' = -2Hk s t, eta'' = 2Hk^2 s (2 - 3s),
  // eta''' = -8Hk^3 s t (1 - 3s).
  const double h = 0.05, d = 0.5, x0 = 0.2;
  const WaterEntryWave w = wave(4, h, x0, d);
  const double k = std::sqrt(3 * h / (4 * d * d * d));
  for (const double x : {x0, x0 + 0.3, x0 - 1.1, x0 + 2.5}) {
    for (const double z : {0.0, -0.2, -0.5}) {
      const double a = k * (x - x0), s = 1.0 / (std::cosh(a) * std::cosh(a)), t = std::tanh(a);
      const double eta = h * s, e1 = -2 * h * k * s * t, e2 = 2 * h * k * k * s * (2 - 3 * s);
      const double e3 = -8 * h * k * k * k * s * t * (1 - 3 * s);
      const double bz = z + d, root = std::sqrt(g / d);
      const double u = root * (eta - eta * eta / (4 * d) + (d * d / 3 - bz * bz / 2) * e2);
      const double wz = -bz * root * ((1 - eta / (2 * d)) * e1 + (d * d - bz * bz / 2) / 3 * e3);
      EXPECT_NEAR(wave_elevation(w, x, 0.3), eta, 1e-15);
      double v[3];
      wave_velocity(w, x, 0.3, z, v);
      EXPECT_NEAR(v[0], u, 1e-6 * std::fabs(u) + 1e-12) << x << " " << z;
      EXPECT_EQ(v[1], 0.0);
      EXPECT_NEAR(v[2], wz, 1e-4 * std::fabs(wz) + 1e-9) << x << " " << z;
    }
  }
}

TEST(WaterEntryWaves, LaitoneAtTheCrestAndAboutIt) {
  // At the crest theta = 0: eta = H, u = eps sqrt(g d) (1 + eps (-0.75 +
  // 0.75 zeta^2)), w = 0; eta and u are even about the crest, w is odd.
  const double h = 0.04, d = 0.4, eps = h / d;
  const WaterEntryWave w = wave(5, h, 0.0, d);
  EXPECT_NEAR(wave_elevation(w, 0.0, 0.0), h, 1e-15);
  for (const double z : {0.0, -0.1, -0.4}) {
    const double zeta = (z + d) / d;
    double v[3];
    wave_velocity(w, 0.0, 0.0, z, v);
    EXPECT_NEAR(v[0], eps * std::sqrt(g * d) * (1 + eps * (-0.75 + 0.75 * zeta * zeta)), 1e-12);
    EXPECT_NEAR(v[2], 0.0, 1e-15);
    double right[3], left[3];
    wave_velocity(w, 0.7, 0.0, z, right);
    wave_velocity(w, -0.7, 0.0, z, left);
    EXPECT_NEAR(right[0], left[0], 1e-12);
    EXPECT_NEAR(right[2], -left[2], 1e-12);
    if (z > -d) {
      EXPECT_GT(right[2], 0.0) << "ahead of the crest the water rises";
    }
  }
  EXPECT_NEAR(wave_elevation(w, 0.7, 0.0), wave_elevation(w, -0.7, 0.0), 1e-15);
  // Still water and the named still waves.
  for (const int32_t code : {0, 1, 2}) {
    double v[3];
    wave_velocity(wave(code, 0.1, 0, d), 0.3, 0.1, -0.1, v);
    EXPECT_EQ(wave_elevation(wave(code, 0.1, 0, d), 0.3, 0.1), 0.0);
    EXPECT_EQ(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0.0);
  }
}

TEST(WaterEntryWaves, LatticeCountsAndSpacings) {
  // Still water 1.0 x 0.5 x 0.3 for 1000 particles: J = cbrt(0.15 / 1000),
  // counts trunc(extent / J + 0.01), spacings edge to edge.
  const WaterEntryWave still = wave(0, 0, 0, 0.3);
  const WaterEntryLattice l3 = water_entry_lattice(still, 1.0, 0.5, 1000);
  const double j = std::cbrt(0.15 / 1000);
  EXPECT_EQ(l3.nx, static_cast<int>(1.0 / j + 0.01));
  EXPECT_EQ(l3.ny, static_cast<int>(0.5 / j + 0.01));
  EXPECT_EQ(l3.nz, static_cast<int>(0.3 / j + 0.01));
  EXPECT_DOUBLE_EQ(l3.dx, 1.0 / (l3.nx - 1));
  EXPECT_FLOAT_EQ(l3.h, static_cast<float>(1.3 * std::max({l3.dx, l3.dy, l3.dz})));
  // Two dimensions: cell-centred, J = sqrt(0.3 / 500), h = 1.6 max spacing.
  const WaterEntryLattice l2 = water_entry_lattice(still, 1.0, 0.0, 500);
  const double j2 = std::sqrt(0.3 / 500);
  EXPECT_TRUE(l2.two_d);
  EXPECT_EQ(l2.nx, static_cast<int>(1.0 / j2 + 0.01));
  EXPECT_EQ(l2.nz, static_cast<int>(0.3 / j2 + 0.01));
  EXPECT_DOUBLE_EQ(l2.dx, 1.0 / l2.nx);
  EXPECT_DOUBLE_EQ(l2.dy, 1.0);
  EXPECT_FLOAT_EQ(l2.h, static_cast<float>(1.6 * std::max(l2.dx, l2.dz)));
  // One particle asked for in three dimensions: two points per axis, the
  // spacings the basin's extents (no division by zero).
  const WaterEntryLattice one = water_entry_lattice(still, 1.0, 0.5, 1);
  EXPECT_EQ(one.nx * one.ny * one.nz, 8);
  EXPECT_DOUBLE_EQ(one.dz, 0.3);
  // No particle asked for: still finite.
  const WaterEntryLattice none = water_entry_lattice(still, 1.0, 0.5, 0);
  EXPECT_TRUE(std::isfinite(none.dx) && std::isfinite(none.dz));
}

class WaterEntryLab : public sph_runs::SphSetupRun {
 protected:
  std::string lab_deck() { return read(std::filesystem::path(KESTOVA_DECKS) / "sph" / "water_entry.k"); }
  // The deck with card 1 (after the entity fields) and card 3 replaced.
  std::string with(const std::string& card1, const std::string& card3 = ", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0") {
    std::string d = lab_deck();
    d.replace(d.find("    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0"), 36, card1);
    d.replace(d.find(", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0"), 35, card3);
    return d;
  }
};

TEST_F(WaterEntryLab, StillBasinIsHandedToTheModule) {
  const SetupRun r = run_setup(lab_deck());
  ASSERT_EQ(r.exit_code, 0) << r.screen << r.errors;
  ASSERT_TRUE(r.created) << r.screen;
  const auto& c = r.store["create"][0];
  const WaterEntryLattice l = water_entry_lattice(wave(0, 0, 0, 0.3), 1.0, 0.5, 1000);
  EXPECT_EQ(c[0], 2) << "the water-entry module";
  EXPECT_EQ(c[1], -1) << "automatic cell table";
  EXPECT_EQ(c[2], l.nx * l.ny * l.nz) << "no particle lies in the hull above the water";
  EXPECT_FLOAT_EQ(c[3], 2 * l.h);
  EXPECT_EQ(c[4], 3);
  EXPECT_EQ(c[5], 4) << "Renormalized Classic";
  EXPECT_EQ(c[6], 0);
  EXPECT_EQ(c[7], 1);
  EXPECT_EQ(c[8], 0);
  const auto& prop = r.store["prop"][0];
  const double c0 = 250.0;  // vmax 0 means 25
  EXPECT_EQ(prop[0], 1000);
  EXPECT_FLOAT_EQ(prop[1], static_cast<float>(1000 * c0 * c0));
  EXPECT_FLOAT_EQ(prop[3], -1e20f);
  EXPECT_FLOAT_EQ(prop[5], 0.03f);
  EXPECT_FLOAT_EQ(prop[7], l.h);
  EXPECT_EQ(prop[8], c0);
  const double basin[12] = {-0.5, -0.25, -0.3, 0.5, 0.25, 0.0, 0, 0, 1, 1, 0, 0};
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(prop[10 + k], static_cast<float>(basin[k])) << k;
  const double dt = r.store["time_step"][0][0];
  EXPECT_NEAR(dt, 0.3 * l.h / (1.036 * c0), 1e-12);
  const auto& rdata = r.store["rdata"][0];
  EXPECT_FLOAT_EQ(rdata[0], l.h);
  EXPECT_FLOAT_EQ(rdata[44], static_cast<float>(2 * dt));
  EXPECT_FLOAT_EQ(rdata[45], 1e20f) << "no cap while vmax is 0";
  // Every particle: in the basin, at rest, of mass rho dx dy dz, in the
  // basin's own part (one past the model's one part).
  double total = 0.0;
  for (const auto& p : r.store["particle"]) {
    EXPECT_LE(std::fabs(p[0]), 0.5 + 1e-6);
    EXPECT_LE(p[2], 1e-6);
    EXPECT_EQ(p[4] * p[4] + p[5] * p[5] + p[6] * p[6], 0.0);
    EXPECT_FLOAT_EQ(p[7], static_cast<float>(1000 * l.dx * l.dy * l.dz));
    EXPECT_EQ(p[9], -2);
    total += p[7];
  }
  EXPECT_NEAR(total, 1000 * l.dx * l.dy * l.dz * l.nx * l.ny * l.nz, 1e-3);
  // The hull: six faces, eight nodes; the face geometry follows the lab,
  // and the nodes' particle forces have their segment.
  EXPECT_EQ(r.store["contact_face"][0].size(), 6u);
  EXPECT_EQ(r.store["contact_node"][0].size(), 8u);
  EXPECT_EQ(r.store["face_geometry"][0][0], 1);
  EXPECT_EQ(r.store["pforce_length"][0][0], 24);
}

TEST_F(WaterEntryLab, TwoDimensionalLab) {
  const SetupRun r = run_setup(with("    6, 2, 1.0, 0.0, 0.3, 500.0, 0.0"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const WaterEntryLattice l = water_entry_lattice(wave(0, 0, 0, 0.3), 1.0, 0.0, 500);
  EXPECT_EQ(r.store["create"][0][2], l.nx * l.nz);
  EXPECT_EQ(r.store["create"][0][4], 2);
  for (const auto& p : r.store["particle"]) {
    EXPECT_EQ(p[1], 0.0);
    EXPECT_FLOAT_EQ(p[7], static_cast<float>(1000 * l.dx * l.dz)) << "mass per unit thickness";
  }
}

TEST_F(WaterEntryLab, SpeedLimitAndStiffnessCap) {
  struct Case {
    const char* vmax;
    double c0, cap_speed;  // cap_speed 0: no cap
  } cases[] = {{"200.0", 1500, 150}, {"20.0", 200, 20}};
  for (const Case& c : cases) {
    const SetupRun r = run_setup(with(std::string("    6, 2, 1.0, 0.5, 0.3, 1000.0, ") + c.vmax));
    ASSERT_TRUE(r.created) << r.screen << r.errors;
    const double h = r.store["rdata"][0][0];
    EXPECT_EQ(r.store["prop"][0][8], c.c0) << c.vmax;
    EXPECT_FLOAT_EQ(r.store["rdata"][0][45], static_cast<float>(1000 * c.cap_speed * c.cap_speed / (0.1 * h)));
  }
}

TEST_F(WaterEntryLab, SolitaryWaveGivesTheParticlesItsVelocity) {
  const SetupRun r = run_setup(with("    6, 2, 4.0, 0.5, 0.3, 20000.0, 0.0", "BOUSSINESQ, 0.05, -1.0, 0, 0, 0, 0, 0"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const WaterEntryWave w = wave(4, 0.05, -1.0, 0.3);
  double momentum = 0.0;
  bool above = false;
  for (const auto& p : r.store["particle"]) {
    double v[3];
    wave_velocity(w, static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), v);
    EXPECT_FLOAT_EQ(p[4], static_cast<float>(v[0]));
    EXPECT_FLOAT_EQ(p[6], static_cast<float>(v[2]));
    EXPECT_LE(p[2], wave_elevation(w, p[0], p[1]) + 1e-6) << "under the surface";
    above = above || p[2] > 1e-6;
    momentum += p[7] * p[4];
  }
  EXPECT_TRUE(above) << "the crest lifts the water above z = 0";
  EXPECT_GT(momentum, 0.0);
}

TEST_F(WaterEntryLab, FunctionWaveIsReadAtEachPoint) {
  // u = 0.1 x + 0.2 z from function 11, w = 0.5 y from function 13, the
  // level 0.05 + 0.1 x from function 14.
  std::string d = with("    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0", "fcn, 11, 0, 13, 14, 0, 0, 0");
  d.insert(d.find("*TIME"), "*FUNCTION\n11\n0.1*x+0.2*z\n*FUNCTION\n13\n0.5*y\n*FUNCTION\n14\n0.05+0.1*x\n");
  const SetupRun r = run_setup(d);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  bool above = false;
  for (const auto& p : r.store["particle"]) {
    EXPECT_NEAR(p[4], 0.1 * p[0] + 0.2 * p[2], 1e-6);
    EXPECT_EQ(p[5], 0.0);
    EXPECT_NEAR(p[6], 0.5 * p[1], 1e-6);
    EXPECT_LE(p[2], 0.05 + 0.1 * p[0] + 1e-6);
    above = above || p[2] > 1e-6;
  }
  EXPECT_TRUE(above);
}

TEST_F(WaterEntryLab, InputErrors) {
  const std::string base = lab_deck();
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string d = base;
    d.replace(d.find(from), from.size(), to);
    return d;
  };
  struct Case {
    std::string deck;
    const char* message;
  } cases[] = {
      {replace("*UNIT_SYSTEM\nSI\n", ""), "Unit system must be specified (see *UNIT_SYSTEM)"},
      {replace("*UNIT_SYSTEM\nSI\n", "*UNIT_SYSTEM\nMMTONS\n"), "Invalid unit system"},
      {with("    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0", "WAVES, 0, 0, 0, 0, 0, 0, 0"), "Invalid wave type"},
      {with("    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0", "fcn, 99, 0, 0, 0, 0, 0, 0"), "Invalid curve/function ID"},
      {with("    6, 2, 0.0, 0.5, 0.3, 1000.0, 0.0"), "Water domain size must be positive"},
      {replace("    3, 5, 0, 0", "    1, 5, 0, 0"), "Gravity direction must be Z if using *SPH_WATER_ENTRY_LAB"},
      {replace("    0.0, 9.81\n    1.0, 9.81", "    0.0, -9.81\n    1.0, -9.81"),
       "Gravity constant must be positive if using *SPH_WATER_ENTRY_LAB"},
      {with("    6, 2, 1.0, 0.5, 0.3, 1000.0, -1.0"), "The initial velocity of a fluid particle exceeds vmax"},
      {with("    3, 2, 1.0, 0.5, 0.3, 1000.0, 0.0"), "Invalid entity type"},
      {with("    6, 99, 1.0, 0.5, 0.3, 1000.0, 0.0"), "Invalid part ID"},
      {with("    7, 99, 1.0, 0.5, 0.3, 1000.0, 0.0"), "Invalid part set ID"},
      {with("    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0", "BOUSSINESQ, 0.0, 0, 0, 0, 0, 0, 0"),
       "the wave height of a BOUSSINESQ wave must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const SetupRun r = run_setup(c.deck);
    EXPECT_FALSE(r.created);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.screen << r.errors;
  }
}

}  // namespace
}  // namespace sph_water_entry_lab_test
