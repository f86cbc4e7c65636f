// Solid SPH: the point formulas (artificial stress, Jaumann turn, material
// updates, Wendland C4 kernel) against closed forms and hand values, and
// the kernels through the module (uniform stress, pair forces and energy
// rates, materials of different density, the six-block stress, the
// downloads of result steps, a sound speed that is not a number).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gpu/cuda_checks.h"
#include "sph/device/sph_solid.h"
#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

// A solid set: density rho0, bulk modulus 2.25e9, shear modulus 1e9, the
// material type and the artificial-stress coefficient given.
std::vector<float> solid_set(float h, int32_t material_type = material_type_elastic, float coefficient = 0.0f,
                             float rho0 = 1000.0f) {
  std::vector<float> set = water_set(h);
  set[sph_prop_rho0] = rho0;
  set[sph_prop_material_type] = static_cast<float>(material_type);
  set[sph_prop_shear_modulus] = 1.0e9f;
  set[sph_prop_yield_stress] = 1.0e6f;
  set[sph_prop_artificial_stress] = coefficient;
  return set;
}

SphVec4 v4(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

TEST(SphSolidPoint, ArtificialStressTakesTheTensilePrincipalStressesReversed) {
  // A principal stress state diag(4, 1, -3) turned by 30 degrees about z
  // and then 40 degrees about x: R is -Q diag(4, 1, 0) Q^T.
  const double cz = std::cos(M_PI / 6), sz = std::sin(M_PI / 6), cx = std::cos(2 * M_PI / 9), sx = std::sin(2 * M_PI / 9);
  const double qz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  const double qx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  double q[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) q[i][j] += qx[i][k] * qz[k][j];
  const auto turned = [&](const double d[3], int i, int j) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += q[i][k] * d[k] * q[j][k];
    return s;
  };
  const double principal[3] = {4.0, 1.0, -3.0}, tensile[3] = {4.0, 1.0, 0.0};
  struct Case {
    SphVec4 a, b;
    float p;
    double r[6];  // expected xx yy zz xy yz xz
    const char* why;
  };
  const Case cases[] = {
      {v4(7, 0, 0), v4(0, 0, 0), 0.0f, {-7, 0, 0, 0, 0, 0}, "uniaxial tension T: R_xx = -T"},
      {v4(0, 0, 0), v4(0, 0, 0), 5.0f, {0, 0, 0, 0, 0, 0}, "pure compression: no artificial stress"},
      {v4(1, 1, 1), v4(0, 0, 0), -2.0f, {-3, -3, -3, 0, 0, 0}, "isotropic tension: the axes x, y, z"},
      {v4(float(turned(principal, 0, 0)), float(turned(principal, 1, 1)), float(turned(principal, 2, 2))),
       v4(float(turned(principal, 0, 1)), float(turned(principal, 1, 2)), float(turned(principal, 0, 2))),
       0.0f,
       {-turned(tensile, 0, 0), -turned(tensile, 1, 1), -turned(tensile, 2, 2), -turned(tensile, 0, 1),
        -turned(tensile, 1, 2), -turned(tensile, 0, 2)},
       "a turned state of two tensions and a compression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SphSymmetric r;
    sph_artificial_stress(c.a, c.b, c.p, r);
    const float got[6] = {r.xx, r.yy, r.zz, r.xy, r.yz, r.xz};
    // Single precision, and a double root of the cubic found by its arc
    // cosine near 1: a few 1e-5 of the largest stress.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], c.r[k], 1e-4 * 7.0) << k;
  }
}

TEST(SphSolidPoint, ARigidSpinTurnsAUniaxialStressWithTheBody) {
  // Spin about z at Omega: w_xy = (dvx/dy - dvy/dx) / 2 = -Omega. After the
  // body has turned by theta the stress T e e^T has e = (cos, sin, 0).
  const float t = 2.0e6f, omega = 50.0f, dt = 1e-5f;
  SphVec4 a = v4(t, 0, 0), b = v4(0, 0, 0);
  const int steps = 1000;
  for (int s = 0; s < steps; ++s) sph_jaumann_turn(a, b, v4(-omega, 0, 0), dt);
  const double theta = omega * dt * steps, c = std::cos(theta), s = std::sin(theta);
  EXPECT_NEAR(a.x, t * c * c, 1e-3 * t);
  EXPECT_NEAR(a.y, t * s * s, 1e-3 * t);
  EXPECT_NEAR(b.x, t * c * s, 1e-3 * t);
  EXPECT_EQ(a.z, 0.0f);
  EXPECT_EQ(b.y, 0.0f);
  EXPECT_EQ(b.z, 0.0f);
  EXPECT_EQ(a.w, 0.0f);
}

TEST(SphSolidPoint, JohnsonCookReturnsOnlyPastItsMargin) {
  // Pure shear: the trial s_xy = k gamma with k = G (dt + dt_prev), q =
  // sqrt(3) s_xy; the yield stress 1e6.
  struct Case {
    double q_over_yield;
    bool returned;
    const char* why;
  };
  const Case cases[] = {
      {0.5, false, "elastic"},
      {1.000004, false, "within 1.00001 of the yield stress: not returned"},
      {2.0, true, "twice the yield stress: back on it"},
  };
  const std::vector<float> set = solid_set(0.1f, material_type_johnson_cook);
  const float dt = 1e-6f, shear = 1e9f, k = shear * 2 * dt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const double q = c.q_over_yield * 1e6;
    SphSolidPoint pt;
    pt.rho = 1000.0f;
    sph_solid_material<3>(set.data(), v4(0, 0, 0), v4(float(q / std::sqrt(3.0) / k), 0, 0), dt, dt, pt);
    const double trial = std::sqrt(3.0) * double(float(q / std::sqrt(3.0) / k)) * k;
    if (c.returned) {
      EXPECT_NEAR(pt.effective_stress, 1e6, 1.0);
      EXPECT_EQ(pt.fail, 1u);
      EXPECT_NEAR(pt.plastic_increment, (trial - 1e6) / (3.0 * shear), 1e-6 * trial / shear);
    } else {
      EXPECT_NEAR(pt.effective_stress, trial, 1e-6 * trial);
      EXPECT_EQ(pt.fail, 0u);
      EXPECT_EQ(pt.plastic_increment, 0.0f);
    }
  }
}

TEST(SphSolidPoint, FluidSetsAndTheTwoDimensionalFormKeepTheirZeros) {
  const SphVec4 rate_a = v4(1.0f, -2.0f, 0.5f, -0.5f / 3.0f), rate_b = v4(3.0f, 2.0f, 1.0f);
  // A fluid set in the solid scheme carries no deviatoric stress.
  const std::vector<float> fluid = solid_set(0.1f, material_type_fluid);
  SphSolidPoint pt;
  pt.stress_a = v4(5, 6, 7);
  pt.stress_b = v4(1, 2, 3);
  sph_solid_material<3>(fluid.data(), rate_a, rate_b, 1e-6f, 1e-6f, pt);
  for (float v : {pt.stress_a.x, pt.stress_a.y, pt.stress_a.z, pt.stress_b.x, pt.stress_b.y, pt.stress_b.z})
    EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(pt.effective_stress, 0.0f);
  // The two-dimensional form: s_yz and s_xz stay 0 whatever the rates and
  // the start values.
  const std::vector<float> elastic = solid_set(0.1f);
  SphSolidPoint flat;
  flat.stress_b = v4(1, 2, 3);
  sph_solid_material<2>(elastic.data(), rate_a, rate_b, 1e-6f, 1e-6f, flat);
  EXPECT_NE(flat.stress_b.x, 0.0f);
  EXPECT_EQ(flat.stress_b.y, 0.0f);
  EXPECT_EQ(flat.stress_b.z, 0.0f);
}

// A JH ceramic set (the values of a silicon carbide; C = 0 makes the rate
// factor 1, D2 = 1).
std::vector<float> ceramic_set() {
  std::vector<float> set = solid_set(0.1f, material_type_jh_ceramic, 0.0f, 3215.0f);
  set[sph_prop_eos_type] = sph_eos_type_jh_ceramic;
  set[sph_prop_shear_modulus] = 193.0e9f;
  const float jh[16] = {0.96f, 0.35f, 0.0f, 1.0f, 0.65f, 1.0f, 0.37e9f, 0.8f, 14.567e9f, 5.9e9f, 1.0f,
                        0.48f, 0.48f, 204.785e9f, 0.0f, 0.0f};
  for (int k = 0; k < 16; ++k) set[sph_prop_solid_param + k] = jh[k];
  return set;
}

TEST(SphSolidPoint, JhCeramicAgainstHandValues) {
  const std::vector<float> set = ceramic_set();
  const double k1 = 204.785e9, rho0 = 3215.0, phel = 5.9e9, shear = 193.0e9;
  const double sigma_hel = 1.5 * (14.567e9 - phel);
  // Compressed by 1 %: p = K1 mu, sound speed sqrt(K1 e^mu / rho0).
  {
    SCOPED_TRACE("elastic, compressed 1 %");
    SphSolidPoint pt;
    pt.rho = float(1.01 * rho0);
    sph_solid_material<3>(set.data(), v4(0, 0, 0), v4(0, 0, 0), 1e-8f, 1e-8f, pt);
    const double mu = double(pt.rho) / rho0 - 1.0;
    EXPECT_NEAR(pt.pressure, k1 * mu, 1e-5 * k1 * mu);
    EXPECT_NEAR(pt.sound_speed, std::sqrt(k1 * std::exp(mu) / rho0), 1e-5 * std::sqrt(k1 / rho0));
    EXPECT_EQ(pt.jh.z, 0.0f);
    EXPECT_EQ(pt.fail, 0u);
  }
  {
    // Sheared past the intact strength: r = (sigma_y 3 G eps_f + q (sf -
    // si)) / (q 3 G eps_f + q (sf - si)), damage dep / eps_f, the bulking
    // from the strength released.
    SCOPED_TRACE("plastic, compressed 1 %");
    SphSolidPoint pt;
    pt.rho = float(1.01 * rho0);
    pt.stress_b = v4(6.0e9f, 0, 0);
    sph_solid_material<3>(set.data(), v4(0, 0, 0), v4(0, 0, 0), 1e-8f, 1e-8f, pt);
    const double mu = double(pt.rho) / rho0 - 1.0, pc = k1 * mu, ps = pc / phel, ts = 0.37e9 / phel;
    const double q = std::sqrt(3.0) * double(6.0e9f);
    const double si = 0.96 * sigma_hel * std::pow(ps + ts, 0.65), sf = 0.35 * sigma_hel * std::pow(ps, 1.0);
    const double eps_f = 0.48 * std::pow(ps + ts, 0.48);
    const double r = (si * 3 * shear * eps_f + q * (sf - si)) / (q * 3 * shear * eps_f + q * (sf - si));
    const double dep = 0.33333 * q * (1 - r) / shear, damage = std::min(1.0, dep / eps_f);
    const double sy_new = si + damage * (sf - si), released = (si * si - sy_new * sy_new) / (6 * shear);
    const double dp = std::sqrt(pc * pc + 2 * 1.0 * k1 * released) - pc;
    EXPECT_NEAR(pt.stress_b.x, r * 6.0e9, 1e-4 * 6.0e9);
    EXPECT_NEAR(pt.plastic_increment, dep, 1e-4 * dep);
    EXPECT_NEAR(pt.jh.z, damage, 1e-4 * damage);
    EXPECT_NEAR(pt.jh.x, dp, 1e-3 * dp);
    EXPECT_NEAR(pt.jh.y, q, 1e-5 * q);
    EXPECT_NEAR(pt.pressure, pc + dp, 1e-5 * (pc + dp));
  }
  {
    // Fully damaged and stretched: no tension, failed.
    SCOPED_TRACE("damage 1 in tension");
    SphSolidPoint pt;
    pt.rho = float(0.99 * rho0);
    pt.jh = v4(0, 0, 1.0f);
    sph_solid_material<3>(set.data(), v4(0, 0, 0), v4(0, 0, 0), 1e-8f, 1e-8f, pt);
    EXPECT_EQ(pt.pressure, 0.0f);
    EXPECT_EQ(pt.fail, 1u);
  }
}

TEST(SphSolidPoint, WendlandKernelIsNormalisedAndReferencedAtTheSpacing) {
  const float h = 0.13f;
  // W at h / 1.6 is its own reference.
  const SphWendland at = sph_wendland_c4<3>(h / 1.6f, h);
  EXPECT_NEAR(at.value / at.reference, 1.0f, 1e-6f);
  EXPECT_EQ(sph_wendland_c4<2>(h / 1.6f, h).value / sph_wendland_c4<2>(h / 1.6f, h).reference, 1.0f);
  // The kernel integrates to 1 over its support in three and two
  // dimensions, and its gradient factor is dW/dr / r.
  double volume = 0.0, area = 0.0;
  const int n = 20000;
  for (int k = 0; k < n; ++k) {
    const double r = (k + 0.5) * 2.0 * h / n, dr = 2.0 * h / n;
    volume += 4.0 * M_PI * r * r * sph_wendland_c4<3>(float(r), h).value * dr;
    area += 2.0 * M_PI * r * sph_wendland_c4<2>(float(r), h).value * dr;
  }
  EXPECT_NEAR(volume, 1.0, 1e-4);
  EXPECT_NEAR(area, 1.0, 1e-4);
  for (const float r : {0.3f * h, h, 1.7f * h}) {
    const float d = 1e-3f * h;
    const double slope = (double(sph_wendland_c4<3>(r + d, h).value) - sph_wendland_c4<3>(r - d, h).value) / (2.0 * d);
    EXPECT_NEAR(sph_wendland_c4<3>(r, h).gradient * r, slope, 1e-3 * std::fabs(slope)) << r / h;
  }
}

class SphSolidSums : public SphDevice {};

// Device copies of the particles' stresses (deviatoric parts) and
// pressures, set before the grid sorts them.
void set_stresses(const SphKernelArrays& a, const std::vector<SphVec4>& sa, const std::vector<SphVec4>& sb,
                  const std::vector<float>& pressure) {
  to_device(a.stress_a, sa);
  to_device(a.stress_b, sb);
  to_device(a.pressure, pressure);
}

TEST_F(SphSolidSums, AUniformStressGivesNoInteriorForce) {
  // A 7 x 7 x 7 lattice at rest in uniaxial tension with a pressure, and
  // artificial stress: the interior particle feels nothing, the corners
  // are pulled in.
  const float dx = 0.1f, h = 0.13f;
  Particles p(solid_set(h, material_type_elastic, 0.5f));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j)
      for (int k = 0; k < 7; ++k) p.add(dx * i, dx * j, dx * k, h, 0, 0, 0, 1.0f, 1000.0f);
  SphFluid& m = make(p.create(2 * h, -1, 1000));
  const size_t n = p.density.size();
  set_stresses(m.arrays(), std::vector<SphVec4>(n, v4(3e6f, -1e6f, -2e6f)), std::vector<SphVec4>(n, v4(5e5f, 0, 2e5f)),
               std::vector<float>(n, 1e6f));
  first_grid(m, p);
  launch_sph_artificial_stress(m.arrays(), 3);
  launch_sph_flux(m.arrays(), m.grid_params(), 1e-6f, 3);
  const auto force = from_device(m.arrays().force, n);
  const size_t centre = (3 * 7 + 3) * 7 + 3;
  // One pair's force scale: m^2 2 sigma |grad W| / rho^2 with |grad W| ~
  // 165 / (256 pi h^5) 20 dx.
  const double scale = 2.0 * 3e6 / 1e6 * 165.0 / (256.0 * M_PI * std::pow(h, 5)) * 20 * dx;
  EXPECT_NEAR(force[centre].x, 0.0, 1e-4 * scale);
  EXPECT_NEAR(force[centre].y, 0.0, 1e-4 * scale);
  EXPECT_NEAR(force[centre].z, 0.0, 1e-4 * scale);
  EXPECT_GT(force[0].x, 1e-2 * scale) << "the corner is pulled into the body";
}

TEST_F(SphSolidSums, RatesKeepMomentumAndEnergy) {
  // A random cloud of three sets (coefficients 0.5 and 0.2 at one density,
  // a third material of another), random stresses, pressures and
  // velocities, artificial viscosity: the pair forces are equal and
  // opposite, and the power of the forces on the motion is the energy
  // rate taken from the particles (sum F.v + sum m de/dt = 0).
  std::vector<float> sets = solid_set(0.1f, material_type_elastic, 0.5f);
  for (const auto& [coefficient, rho0] : {std::pair{0.2f, 1000.0f}, std::pair{0.5f, 2000.0f}}) {
    std::vector<float> set = solid_set(0.1f, material_type_elastic, coefficient, rho0);
    set[sph_prop_visc_alpha] = 1.0f;
    sets.insert(sets.end(), set.begin(), set.end());
  }
  sets[sph_prop_visc_alpha] = 1.0f;
  sets[sph_prop_visc_beta] = 2.0f;
  Particles p(sets);
  p.sets = 3;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int n = 300;
  for (int k = 0; k < n; ++k) {
    const int32_t set = 1 + k % 3;
    p.add(unit(random), unit(random), unit(random), 0.08f + 0.04f * unit(random), unit(random) - 0.5f,
          unit(random) - 0.5f, unit(random) - 0.5f, 0.5f + unit(random), (set == 3 ? 2000.0f : 1000.0f) * (0.99f + 0.02f * unit(random)),
          0, set);
  }
  SphFluid& m = make(p.create(0.24f, -1, 1000));
  std::vector<SphVec4> sa(n), sb(n);
  std::vector<float> pressure(n), c(n, 1500.0f);
  for (int k = 0; k < n; ++k) {
    sa[k] = v4(2e6f * (unit(random) - 0.3f), 2e6f * (unit(random) - 0.3f), 2e6f * (unit(random) - 0.3f));
    sb[k] = v4(1e6f * (unit(random) - 0.5f), 1e6f * (unit(random) - 0.5f), 1e6f * (unit(random) - 0.5f));
    pressure[k] = 1e6f * (unit(random) - 0.6f);
  }
  set_stresses(m.arrays(), sa, sb, pressure);
  to_device(m.arrays().sound_speed, c);
  first_grid(m, p);
  launch_sph_artificial_stress(m.arrays(), 3);
  launch_sph_flux(m.arrays(), m.grid_params(), 1e-6f, 3);
  const auto force = from_device(m.arrays().force, n);
  const auto e_rate = from_device(m.arrays().energy_rate, n);
  double sum[3] = {}, magnitude = 0.0, power = 0.0, heating = 0.0, power_scale = 0.0;
  for (int k = 0; k < n; ++k) {
    const float* v = &p.velo[4 * k];
    sum[0] += force[k].x;
    sum[1] += force[k].y;
    sum[2] += force[k].z;
    magnitude += std::fabs(force[k].x) + std::fabs(force[k].y) + std::fabs(force[k].z);
    power += double(force[k].x) * v[0] + double(force[k].y) * v[1] + double(force[k].z) * v[2];
    heating += double(v[3]) * e_rate[k];
    power_scale += std::fabs(double(v[3]) * e_rate[k]);
  }
  ASSERT_GT(magnitude, 0.0);
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-5 * magnitude) << "equal and opposite pair forces";
  EXPECT_NEAR(power + heating, 0.0, 1e-4 * power_scale) << "no energy from nothing";
}

TEST_F(SphSolidSums, MaterialsOfDifferentDensityExchangeNoArtificialStressOrSmoothing) {
  // Two particles in tension, moving apart, artificial-stress coefficient
  // 1: of one material they exchange the artificial stress and the XSPH
  // sum; of two, the stress and pressure forces only.
  for (const float rho0_j : {1000.0f, 2000.0f}) {
    SCOPED_TRACE(rho0_j);
    float fx[2] = {};
    for (int with_coefficient = 0; with_coefficient < 2; ++with_coefficient) {
      std::vector<float> sets = solid_set(0.1f, material_type_elastic, float(with_coefficient));
      const std::vector<float> second = solid_set(0.1f, material_type_elastic, float(with_coefficient), rho0_j);
      sets.insert(sets.end(), second.begin(), second.end());
      Particles p(sets);
      p.sets = 2;
      p.add(1.0f, 1.0f, 1.0f, 0.1f, -1.0f, 0, 0, 1.0f, 1000.0f, 0, 1);
      p.add(1.12f, 1.0f, 1.0f, 0.1f, 1.0f, 0, 0, 1.0f, rho0_j, 0, 2);
      SphFluid& m = make(p.create(0.2f, -1, 1000));
      set_stresses(m.arrays(), {v4(2e6f, 0, 0), v4(2e6f, 0, 0)}, {v4(0, 0, 0), v4(0, 0, 0)}, {0.0f, 0.0f});
      first_grid(m, p);
      launch_sph_artificial_stress(m.arrays(), 3);
      launch_sph_flux(m.arrays(), m.grid_params(), 1e-6f, 3);
      const auto force = from_device(m.arrays().force, 2);
      const auto xsph = from_device(m.arrays().xsph_sum, 2);
      fx[with_coefficient] = force[0].x;
      EXPECT_GT(force[0].x, 0.0f) << "the tension pulls i towards j";
      EXPECT_EQ(xsph[0].x != 0.0f, rho0_j == 1000.0f);
      module_.reset();
    }
    EXPECT_EQ(fx[1] != fx[0], rho0_j == 1000.0f) << "the artificial stress acts within one material only";
  }
}

TEST_F(SphSolidSums, PackedStressIsTheTotalStressInSixBlocks) {
  Particles p(solid_set(0.1f));
  p.add(0, 0, 0, 0.1f);
  p.add(1, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f, -1, 1000));
  set_stresses(m.arrays(), {v4(0, 0, 0), v4(1, 2, 3)}, {v4(0, 0, 0), v4(4, 5, 6)}, {5.0f, 1.0f});
  launch_pack_stress(m.arrays());
  const auto packed = from_device(m.arrays().packed_stress, 12);
  const float expected[12] = {-5, 0, -5, 1, -5, 2, 0, 4, 0, 5, 0, 6};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(packed[k], expected[k]) << k;
}

TEST_F(SphSolidSums, StressesComeDownOnResultStepsAndTheFlagsEndWithTheStates) {
  Particles p(solid_set(0.1f));
  for (int k = 0; k < 3; ++k) p.add(0.08f * k, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f, -1, 1000));
  // Particle 1 has yielded before; its state is active.
  to_device(m.arrays().solid_fail, std::vector<uint32_t>{0, 1, 0});
  for (const bool due : {false, true}) {
    SCOPED_TRACE(due);
    Step step(p, 1e-6f, 1e-6f);
    std::fill(step.stress.begin(), step.stress.end(), -99.0f);
    std::fill(step.history.begin(), step.history.end(), -99.0f);
    step.param.out_interval[0] = 1e-3f;
    step.param.out_accum[0] = due ? 1e-3f - 1e-6f : 0.0f;
    m.run_step(step.param);
    EXPECT_EQ(step.stress[0] != -99.0f, due);
    EXPECT_EQ(step.history[7] == 1.0f, due) << "the solid flag in the third section";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.fail[k], 0) << "the state flags replace the solid flags";
  }
}

TEST_F(SphSolidSums, ASoundSpeedThatIsNotANumberEndsTheRun) {
  // A negative bulk modulus makes c0 not a number; a lone particle has no
  // rates, so the material update is the first to meet it.
  std::vector<float> set = solid_set(0.1f);
  set[sph_prop_bulk_modulus] = -1.0e9f;
  Particles p(set);
  p.add(0.5f, 0.5f, 0.5f, 0.1f);
  const SphCreateParam param = p.create(0.2f, -1, 1000);
  const std::string log = (folder_ / "gpu.info").string();
  const ChildRun r = run_in_child([&] {
    gpu_log_path = log;
    SphFluid module(param, folder());
    Step step(p, 1e-6f, 1e-20f);
    module.run_step(step.param);
    std::printf("the step returned\n");
  });
  EXPECT_EQ(r.exit_code, 1) << r.screen;
  EXPECT_NE(r.screen.find("kernel_sph_material"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("the step returned"), std::string::npos);
  EXPECT_NE(read_file(log).find("[ CUDA KERNEL ERROR ]"), std::string::npos);
}

}  // namespace
}  // namespace sph_device_tests
