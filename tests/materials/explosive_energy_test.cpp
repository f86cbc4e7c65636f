// The reactive explosive below its ignition compression: a slow hydrostatic
// compression follows the isentrope of the unreacted phase, and the phase's
// energy grows by the work done on the point. The isentrope is integrated
// here on its own (dE/dV = -p(V, E) from E_ur0 at V = 1, with
// p = A e^(-R1 V) + B e^(-R2 V) + omega E / V, E per initial volume).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "material_point_driver.h"
#include "materials/mat_lee_tarver.h"
#include "verification_cases.h"

namespace explosive_energy_test {

using namespace material_driver;

struct Unreacted {
  double a, b, r1, r2, omega;
  double pressure(double v, double energy) const {
    return a * std::exp(-r1 * v) + b * std::exp(-r2 * v) + omega * energy / v;
  }
};

// E(v) and p(v) on the isentrope through (1, e0), by fourth-order
// Runge-Kutta in 20000 steps.
double isentrope_pressure(const Unreacted& u, double e0, double v_end) {
  const int n = 20000;
  const double h = (v_end - 1.0) / n;
  double v = 1.0, e = e0;
  auto rate = [&](double vv, double ee) { return -u.pressure(vv, ee); };
  for (int i = 0; i < n; ++i) {
    const double k1 = rate(v, e), k2 = rate(v + h / 2, e + h / 2 * k1);
    const double k3 = rate(v + h / 2, e + h / 2 * k2), k4 = rate(v + h, e + h * k3);
    e += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    v += h;
  }
  return u.pressure(v, e);
}

class ExplosiveEnergy : public verification::DriverTest<> {};

TEST_F(ExplosiveEnergy, SlowCompressionFollowsTheIsentropeAndBooksTheWork) {
  const Material m = verification::explosive();  // ignition at 5 % compression
  const double* prm = m.prm.data();
  const Unreacted u{slot(prm, lee_tarver::a_ur), slot(prm, lee_tarver::b_ur),
                    slot(prm, lee_tarver::r1_ur), slot(prm, lee_tarver::r2_ur),
                    slot(prm, lee_tarver::ohm_ur)};
  const double e0 = lee_tarver_zero_pressure_energy(m.prm.data());
  PointDriver driver(m);
  const double v0 = driver.state().history[10];  // h11: the volume at set-up
  ASSERT_GT(v0, 0.0);
  // To V = 0.955 in 1600 steps of 1 ms: the bulk viscosity of a rate of
  // 0.03/s is some 1e-6 of the pressure, the update's own step error (first
  // order in the step) some 3e-5.
  const int steps = 1600;
  const double v_end = 0.955;
  Row row;
  for (int n = 1; n <= steps; ++n)
    row = driver.step(hydrostatic(std::cbrt(1.0 + (v_end - 1.0) * n / steps)), identity, 1e-3);
  ASSERT_NEAR(row.volume_ratio, v_end, 1e-12);
  ASSERT_EQ(row.history[1], 0.0) << "no reaction";
  const double p = -row.stress[0];
  const double expected = isentrope_pressure(u, e0, v_end);
  EXPECT_NEAR(p, expected, 1e-4 * expected) << "on the unreacted isentrope";
  // The change of the phase energy (h5, per initial volume) is the work the
  // stress did on the point (its internal energy, from the stress update).
  const double gain = (row.history[4] - e0) * v0;
  ASSERT_GT(row.energy, 0.0);
  EXPECT_NEAR(gain, row.energy, 1e-4 * row.energy) << "energy change = work done";
}

}  // namespace explosive_energy_test
