// The SPH-type particle kernels against the host's update on the same
// particles: densities, strain increments, gradients (with and without a
// reflecting face's images), stresses, pressures, histories, artificial
// stresses, forces and the step's energies of the fluid, the metal and the
// concrete, at rest, strained and spinning rigidly; and the kernels'
// own cases on a few particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "particle_sph_device.h"

namespace {

using particle_sph_device::Curve;
using particle_sph_device::DeviceSph;
using particle_sph_device::OneParticle;
using particle_sph_device::Sph;

constexpr double pi = 3.14159265358979323846;

// Velocities v = A x + b + wobble (A in the gradient's order).
void velocity_field(Sph& s, const double A[9], double wobble) {
  for (int32_t j = 1; j <= s.a.count; ++j)
    for (int r = 0; r < 3; ++r) {
      double v = wobble * std::cos(0.9 * j + r);
      for (int c = 0; c < 3; ++c) v += A[3 * c + r] * s.x(j)[c];
      s.v(j)[r] = static_cast<float>(v);
    }
}

// |device - host| within tol of the largest |host| of the quantity.
template <class D, class H>
void expect_close(const char* what, const D& device, const H& host, size_t n, double tol = 1e-5) {
  double largest = 0.0;
  for (size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(double(host[i])));
  for (size_t i = 0; i < n; ++i)
    ASSERT_NEAR(double(device[i]), double(host[i]), tol * std::max(largest, 1e-30))
        << what << " at " << i << " (largest " << largest << ")";
}

struct Case {
  const char* name;
  int32_t type;
  double A[9];     // velocity gradient
  double spin;     // rigid spin about z added
  double stress;   // starting deviatoric stress scale
  bool mirror;     // reflecting faces at x = 0, y = 0 and z = 0
  double time;
};

class SphAgainstHost : public testing::TestWithParam<Case> {};

TEST_P(SphAgainstHost, EveryPassAgreesWithTheHostUpdate) {
  kernel_test::use_kernel_device();
  const Case& c = GetParam();
  Sph s(125, c.type);
  s.lattice(5, 0.15);
  double A[9];
  for (int k = 0; k < 9; ++k) A[k] = c.A[k];
  A[1] += c.spin;  // dvy/dx
  A[3] -= c.spin;  // dvx/dy
  velocity_field(s, A, 0.01);
  for (int32_t j = 1; j <= s.a.count; ++j) {
    for (int k = 0; k < 6; ++k) s.stress[6 * (j - 1) + k] = static_cast<float>(c.stress * std::sin(0.37 * j + k));
    s.a.p(j) = static_cast<float>(c.stress * 0.1 * std::cos(0.21 * j));
    s.f(j)[2] = -0.5f;
  }
  if (c.mirror)
    for (int f = 0; f < 3; ++f) s.a.mirror[f] = true;
  for (int f = 0; f < 6; ++f) s.a.box[f] = s.box[f];
  Curve curve;
  curve.x = {0.0f, 1.0f};
  curve.y = {200.0f, 1200.0f};
  DeviceSph d(s, curve);
  const double dt = 1e-3, last = 1.2e-3, mid = 1.1e-3;
  d.build_list(s, last);
  d.step(s, dt, last, mid, c.time);
  SphEnergies host;
  sph_particle_step(s.a, s.box, static_cast<int32_t>(s.leak.size()), dt, last, mid, c.time, host);
  const size_t n = 125;
  expect_close("density", d.density, s.density, n);
  expect_close("density0", d.density0, s.density0, n);
  expect_close("strain", d.strain, s.strain, n);
  expect_close("gradient", d.gradient, s.gradient, 9 * n);
  expect_close("stress", d.stress, s.stress, 6 * n);
  expect_close("artificial stress", d.astress, s.astress, 6 * n);
  expect_close("history", d.history, s.hist, 10 * n);
  expect_close("pressure", d.pressure, std::vector<float>(s.pressure.begin() + 2, s.pressure.end()), n);
  expect_close("force", d.force, std::vector<float>(s.force.begin() + 8, s.force.end()), 4 * n);
  if (c.type != 8) {
    // The case reaches its material's history (plastic strain, von Mises stress).
    double largest = 0.0;
    for (float v : s.hist) largest = std::max(largest, std::fabs(double(v)));
    EXPECT_GT(largest, 0.0);
  }
  const SphEnergies e = d.sums(s);
  const double dev[4] = {e.e1, e.visc, e.work, e.pressure}, ref[4] = {host.e1, host.visc, host.work, host.pressure};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(dev[k], ref[k], 1e-5 * std::max(std::fabs(ref[k]), 1e-30)) << "energy " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SphAgainstHost,
    testing::Values(Case{"fluid_squeezed", 8, {-0.3, 0.05, 0, 0.02, 0.1, 0, 0, 0.04, 0.15}, 0.0, 1.0, false, 0.01},
                    Case{"fluid_at_faces", 8, {-0.3, 0.05, 0, 0.02, 0.1, 0, 0, 0.04, 0.15}, 0.0, 1.0, true, 0.01},
                    Case{"fluid_first_update", 8, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0, 0.0, true, 0.0},
                    Case{"metal_squeezed", 3, {-30, 5, 0, 2, 10, 0, 0, 4, 15}, 0.0, 150.0, false, 0.01},
                    Case{"metal_spinning", 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 50.0, 100.0, false, 0.01},
                    Case{"concrete_squeezed", 21, {-30, 5, 0, 2, -10, 0, 0, 4, -15}, 0.0, 20.0, false, 0.01},
                    Case{"concrete_spinning", 21, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 40.0, 10.0, false, 0.01}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A lone particle: its own density m 8 / (pi h^3), no volume change, no
// gradient; two coincident particles add density but no gradient.
TEST(SphKernels, ALoneParticleAndCoincidentParticles) {
  kernel_test::use_kernel_device();
  for (int32_t count : {1, 2}) {
    Sph s(count, 3);
    s.mass[2] = 2.0f;
    s.mass.back() = 2.0f;
    for (int32_t j = 1; j <= count; ++j) s.v(j)[0] = 3.0f * j;
    DeviceSph d(s);
    d.build_list(s);
    d.step(s, 1e-3, 1e-3, 1e-3, 0.5, DeviceSph::densities | DeviceSph::gradients);
    const double lone = 2.0 * 8.0 / (pi * 2.5 * 2.5 * 2.5);
    EXPECT_NEAR(d.density[0], count * lone, 1e-6 * lone);
    if (count == 1) {
      EXPECT_EQ(d.strain[0], 0.0f);
    }
    for (int k = 0; k < 9; ++k) EXPECT_EQ(d.gradient[k], 0.0f) << count << " particles, entry " << k;
  }
}

// A neighbour of another class in the contact list is no neighbour.
TEST(SphKernels, AParticleOfAnotherClassInTheListIsIgnored) {
  kernel_test::use_kernel_device();
  Sph s(2, 8);
  s.x(2)[0] = 1.0f;
  DeviceSph d(s);
  d.build_list(s);
  d.step(s, 1e-3, 1e-3, 1e-3, 0.5, DeviceSph::densities);
  const std::vector<float> alone = d.density;
  // Particle 0 of storage (a gas particle) put beside each SPH-type particle.
  const uint64_t stride = static_cast<uint64_t>(s.a.global(2));
  d.slots += 1;
  d.list.resize(d.slots * stride, -1);
  for (int32_t j = 1; j <= 2; ++j) {
    const uint64_t own = static_cast<uint64_t>(s.a.global(j) - 1);
    uint64_t slot = 0;
    while (d.list[slot * stride + own] != -1) ++slot;
    d.list[slot * stride + own] = 0;
  }
  d.step(s, 1e-3, 1e-3, 1e-3, 0.5, DeviceSph::densities);
  EXPECT_EQ(d.density, alone);
}

// Artificial stress: -max(0, lambda) along each principal direction of
// the total stress s - p I.
TEST(SphKernels, TheArtificialStressTakesOnlyTheTensilePrincipalValues) {
  kernel_test::use_kernel_device();
  struct Row {
    const char* name;
    float s[6];
    float p;
    float expected[6];
  };
  const Row rows[] = {
      {"equal tension", {0, 0, 0, 0, 0, 0}, -4.0f, {-4, -4, -4, 0, 0, 0}},
      {"compression", {1, -2, 1, 0.5f, 0, 0}, 10.0f, {0, 0, 0, 0, 0, 0}},
      {"uniaxial tension along y", {-2, 4, -2, 0, 0, 0}, -2.0f, {0, -6, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    Sph s(1, 3);
    for (int k = 0; k < 6; ++k) s.stress[k] = row.s[k];
    s.a.p(1) = row.p;
    DeviceSph d(s);
    d.build_list(s);
    d.step(s, 0.0, 0.0, 0.0, 0.5, DeviceSph::artificial_stress);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(d.astress[k], row.expected[k], 1e-5) << row.name << " " << k;
  }
}

// The two particles of a pair feel exact negatives of each other's force.
TEST(SphKernels, APairFeelsExactlyOppositeForces) {
  kernel_test::use_kernel_device();
  for (int32_t type : {3, 8, 20, 21}) {
    Sph s(2, type);
    s.x(2)[0] = 0.7f;
    s.x(2)[1] = 0.4f;
    s.v(2)[0] = -1.5f;
    s.v(1)[2] = 0.3f;
    s.a.p(1) = 5.0f;
    s.a.p(2) = -1.0f;
    for (int k = 0; k < 6; ++k) s.stress[k] = static_cast<float>(k + 1);
    DeviceSph d(s);
    d.build_list(s);
    d.step(s, 1e-3, 1e-3, 1e-3, 0.5);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.force[c], -d.force[4 + c]) << "type " << type << " axis " << c;
    EXPECT_NE(d.force[0], 0.0f) << "type " << type;
  }
}

// No relative velocity along the pair and none the gradients explain: no
// viscous term (the fluid's pair force is its pressure force alone).
TEST(SphKernels, APairAtRestHasNoViscousWork) {
  kernel_test::use_kernel_device();
  Sph s(2, 8);
  s.x(2)[0] = 1.0f;
  s.a.p(1) = 2.0f;
  s.a.p(2) = 2.0f;
  DeviceSph d(s);
  d.build_list(s);
  d.step(s, 1e-3, 1e-3, 1e-3, 0.5);
  EXPECT_EQ(d.energy[1], 0.0);
  EXPECT_EQ(d.energy[5], 0.0);
  EXPECT_NE(d.energy[3], 0.0);  // the pressure forces move them apart
}

TEST(SphMaterials, TheFluidPressureStopsAtItsFloorAndNoViscosityLeavesNoStress) {
  kernel_test::use_kernel_device();
  OneParticle f(8);
  f.s.params[102] = 0.0;  // no viscosity
  f.s.strain[0] = 0.5f;   // expansion: 50 x 0.5 below the floor of -5
  f.s.gradient[3] = 7.0f;
  const DeviceSph d = f.run();
  EXPECT_EQ(d.pressure[0], -5.0f);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d.stress[k], 0.0f);
}

TEST(SphMaterials, TheMetalStartsOnItsCurveAndYieldsPastTheTolerance) {
  kernel_test::use_kernel_device();
  // Shear stress whose von Mises value is the factor times the curve's
  // first value (200), no strain: elastic below 1.00001, yielding above.
  for (const double factor : {1.000009, 1.00002}) {
    OneParticle m(3);
    m.s.stress[3] = static_cast<float>(factor * 200.0 / std::sqrt(3.0));
    const DeviceSph d = m.run();
    SCOPED_TRACE(factor);
    EXPECT_NEAR(m.history(d, 5), 200.0, 0.01) << "the hardening stress starts on the curve";
    if (factor < 1.00001) {
      EXPECT_EQ(m.history(d, 1), 0.0f);
      EXPECT_EQ(d.stress[3], m.s.stress[3]);
    } else {
      EXPECT_GT(m.history(d, 1), 0.0f);
      EXPECT_LT(d.stress[3], m.s.stress[3]);
    }
  }
}

TEST(SphMaterials, TheMetalsThermalAndDamageFactors) {
  kernel_test::use_kernel_device();
  struct Row {
    const char* name;
    float temperature, damage;
    double flow_stress;
  };
  // Thermal exponent 1 between 300 and 1000 with floor 0.1; damage from
  // 0.5 down to the factor 0.2 at 1.
  const Row rows[] = {{"at the room temperature", 300.0f, 0.0f, 200.0},
                      {"past the melting point", 2000.0f, 0.0f, 20.0},
                      {"halfway in temperature", 650.0f, 0.0f, 100.0},
                      {"below the critical damage", 300.0f, 0.3f, 200.0},
                      {"fully damaged", 300.0f, 1.0f, 40.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OneParticle m(3);
    m.s.params[11] = 1.0;
    m.s.params[12] = 300.0;
    m.s.params[13] = 1000.0;
    m.s.params[16] = 0.1;
    m.s.params[14] = 0.5;
    m.s.params[15] = 0.2;
    m.s.hist[2] = r.damage;       // history 3
    m.s.hist[3] = r.temperature;  // history 4
    m.s.stress[0] = 1.0f;
    m.s.stress[1] = -1.0f;
    const DeviceSph d = m.run();
    EXPECT_NEAR(m.history(d, 7), r.flow_stress, 1e-3 * r.flow_stress);
    if (r.damage >= 1.0f) {
      for (int k = 0; k < 6; ++k) EXPECT_EQ(d.stress[k], 0.0f) << k;
    }
  }
}

// A step of 1e-20 or less gives the metal no plastic strain rate (the
// increment over it would make the rate infinite).
TEST(SphMaterials, TheMetalsRateIsZeroOverAVanishingStep) {
  kernel_test::use_kernel_device();
  for (const double last : {0.0, 1e-25}) {
    OneParticle m(3);
    m.s.stress[3] = 300.0f;
    const DeviceSph d = m.run(last);
    SCOPED_TRACE(last);
    EXPECT_GT(m.history(d, 1), 0.0f);
    EXPECT_EQ(m.history(d, 6), 0.0f);
    for (float v : d.stress) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(SphMaterials, TheConcretesTensionLimitAndCompactedCubic) {
  kernel_test::use_kernel_device();
  {
    // Expansion past the tension limit T (1 - D) = 3 x 0.5.
    OneParticle c(21);
    c.s.hist[2] = 0.5f;
    c.s.strain[0] = 0.01f;
    const DeviceSph d = c.run();
    EXPECT_NEAR(d.pressure[0], -1.5, 1e-6);
  }
  {
    // Fully compacted (plastic compaction at mu_lock 0.1): the cubic in
    // mu - mu_lock.
    OneParticle c(21);
    c.s.hist[3] = 0.1f;
    c.s.hist[4] = -0.2f;
    const DeviceSph d = c.run();
    const double mu = 1.0 - std::exp(double{-0.2f}), m = mu - double{0.1f};
    const double p = ((2e5 * m - 1.7e5) * m + 8.5e4) * m;
    EXPECT_NEAR(d.pressure[0], p, 1e-5 * p);
  }
}

// A particle out of the step keeps every value.
TEST(SphKernels, AParticleOutOfTheStepIsLeftAsItIs) {
  kernel_test::use_kernel_device();
  Sph s(2, 3);
  s.x(2)[0] = 1.0f;
  s.v(2)[0] = 2.0f;
  s.leak[3] = 1;  // particle 2 left
  for (int k = 0; k < 6; ++k) s.stress[6 + k] = 50.0f;
  s.density[1] = 3.0f;
  s.hist[1] = 0.25f;
  DeviceSph d(s);
  d.build_list(s);
  d.step(s, 1e-3, 1e-3, 1e-3, 0.5);
  EXPECT_EQ(d.density[1], 3.0f);
  EXPECT_EQ(d.history[1], 0.25f);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d.stress[6 + k], 50.0f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.force[4 + k], 0.0f);
  // The other particle sees nothing of it.
  EXPECT_NEAR(d.density[0], 8.0 / (pi * 2.5 * 2.5 * 2.5), 1e-7);
}

// W vanishes from the smoothing length on: a neighbour just beyond it now
// and a step earlier adds nothing to either density.
TEST(SphKernels, ANeighbourBeyondTheSupportAddsNoDensity) {
  kernel_test::use_kernel_device();
  Sph s(2, 3);
  s.x(2)[0] = 2.505f;
  s.v(2)[0] = -10.0f;  // 2.515 a step earlier
  DeviceSph d(s);
  d.build_list(s, 1e-3);
  ASSERT_NE(d.list[0 * 4 + 2], -1) << "listed within the closing distance";
  d.step(s, 1e-3, 1e-3, 1e-3, 0.5, DeviceSph::densities);
  EXPECT_NEAR(d.density[0], 8.0 / (pi * 2.5 * 2.5 * 2.5), 1e-7);
  EXPECT_EQ(d.strain[0], 0.0f);
}

// The hardening curve: linear between pairs and along the end segments,
// the later ordinate at equal abscissae, one pair its ordinate, never
// below 0.
TEST(SphKernels, TheHardeningCurveLookUp) {
  const float x[] = {0.0f, 0.1f, 0.1f, 0.3f}, y[] = {100.0f, 150.0f, 170.0f, 190.0f};
  struct Row {
    int32_t points;
    double at, expected;
  };
  const Row rows[] = {{4, -0.1, 50.0}, {4, 0.05, 125.0}, {4, 0.1, 150.0}, {4, 0.2, 180.0}, {4, 0.5, 210.0},
                      {4, -1.0, 0.0},  {1, 7.0, 100.0},  {0, 1.0, 0.0},   {3, 0.1, 150.0}, {3, 0.2, 170.0}};
  for (const Row& r : rows)
    EXPECT_NEAR(particles::sph_curve_value(x, y, r.points, r.at), r.expected, 1e-4) << r.points << " pairs at " << r.at;
}

}  // namespace
