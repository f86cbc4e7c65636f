// The equation-of-state pressure of solid parts against each law's closed
// form, through the single-point driver: every equation-of-state type the
// pressure update evaluates (Gruneisen with and without its shock fit,
// polynomial, Tait) on every material type that takes one (Johnson-Cook,
// metal, fluid, Zerilli-Armstrong), in hydrostatic compression and
// expansion. At every step the stored pressure, less the bulk viscosity of
// the step's compression rate, is the law at the step's relative volume and
// at the equation-of-state energy the step used (the stored energy before
// its second half of pressure work), to 1e-6 of the path's largest pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "material_point_driver.h"
#include "materials/material_common.h"
#include "materials/pressure_update.h"
#include "verification_cases.h"

namespace equation_of_state_test {

using namespace material_driver;
using verification::material_of;

// The law of a type: pressure at relative volume v with the energy E of a
// point of volume V (an energy, not a density); k the material's bulk
// modulus. Written out here from the laws, independently of the solver.
using Law = std::function<double(double v, double energy, double volume, double k)>;

struct EosCase {
  const char* name;
  int32_t type;
  std::vector<double> parameters;
  Law law;
};

void PrintTo(const EosCase& c, std::ostream* os) { *os << c.name; }

std::vector<EosCase> eos_cases() {
  return {
      {"Gruneisen", eos_gruneisen, {1.5, 2.0, 0.0},
       [](double v, double energy, double volume, double k) {
         const double mu = 1.0 - v, e = energy / volume;
         if (mu <= 0.0) return k * mu + 2.0 * e;
         const double b = 1.0 - 1.5 * mu;
         return k * mu * (1.0 - mu) / (b * b) + 2.0 * e;
       }},
      {"Gruneisen without its fit (logarithmic)", eos_gruneisen, {0.0, 0.0, 0.0},
       [](double v, double, double, double k) { return -k * std::log(v); }},
      {"polynomial", eos_polynomial, {1.4e11, 2.0, 0.5},
       [](double v, double energy, double volume, double k) {
         const double mu = 1.0 / v - 1.0, e0 = energy * v / volume;
         return k * mu + 1.4e11 * mu * mu + (2.0 + 0.5 * mu) * e0;
       }},
      {"Tait", eos_tait, {7.0},
       [](double v, double, double, double k) { return k / 7.0 * (std::pow(v, -7.0) - 1.0); }},
  };
}

struct Pairing {
  EosCase eos;
  int32_t material_type;
  double stretch;  // of the hydrostatic path's end: below 1 compression
};

void PrintTo(const Pairing& p, std::ostream* os) {
  *os << p.eos.name << " on type " << p.material_type
      << (p.stretch < 1.0 ? ", compression" : ", expansion");
}

std::vector<Pairing> pairings() {
  std::vector<Pairing> all;
  for (const EosCase& e : eos_cases())
    for (int32_t type : {2, 3, 8, 41})
      for (double stretch : {std::cbrt(0.95), std::cbrt(1.05)}) all.push_back({e, type, stretch});
  return all;
}

class EquationOfStateLaw : public verification::DriverTest<testing::TestWithParam<Pairing>> {};

TEST_P(EquationOfStateLaw, PressureIsTheLawAtTheStepsVolumeAndEnergy) {
  const Pairing& c = GetParam();
  Material m = material_of(c.material_type);
  ASSERT_EQ(m.type, c.material_type);
  m.eos = c.eos.parameters;
  m.eos_type = c.eos.type;
  const double rho0 = slot(m.prm.data(), slot_density), k = slot(m.prm.data(), slot_bulk_modulus),
               v0 = std::pow(m.element_size, 3);
  PointDriver driver(m);
  const int steps = 40;
  const double dt = 1e-6;
  double last_trace = 0.0, largest = 0.0;
  std::vector<double> errors;
  for (int n = 1; n <= steps; ++n) {
    const double u = 1.0 + (c.stretch - 1.0) * n / steps;
    const Row row = driver.step(hydrostatic(u), identity, dt);
    const double trace = row.strain[0] + row.strain[1] + row.strain[2];
    const double d = trace - last_trace;  // volumetric strain increment
    last_trace = trace;
    const double v = row.volume_ratio, volume = v * v0;
    const double p = row.eos[0];
    // The energy the pressure was formed with: before the step's second
    // half of pressure work, -p d / 2 V.
    const double energy = row.eos[1] + 0.5 * p * d * volume;
    // Bulk viscosity in compression (the length is the cube root of the
    // point's volume: the Gruneisen card gives none here).
    double q = 0.0;
    const double r = d / dt;
    if (r < 0.0) {
      const double l = std::cbrt(volume);
      q = rho0 * l * (0.06 * std::sqrt(k / rho0) + 1.5 * l * -r) * -r;
    }
    errors.push_back(p - q - c.eos.law(v, energy, volume, k));
    largest = std::max(largest, std::fabs(p));
    // The stress is the pressure alone on this path.
    EXPECT_NEAR(row.stress[0], -p, 1e-9 * std::fabs(p) + 1e-3) << "step " << n;
    EXPECT_NEAR(row.stress[1], -p, 1e-9 * std::fabs(p) + 1e-3) << "step " << n;
  }
  ASSERT_GT(largest, 1e7) << "a pressure of the law's size";
  for (size_t n = 0; n < errors.size(); ++n)
    EXPECT_NEAR(errors[n], 0.0, 1e-6 * largest) << "step " << n + 1;
}

INSTANTIATE_TEST_SUITE_P(Pairings, EquationOfStateLaw, testing::ValuesIn(pairings()),
                         [](const testing::TestParamInfo<Pairing>& info) {
                           return verification::test_name(
                               std::string(info.param.eos.name) + "_type_" +
                               std::to_string(info.param.material_type) +
                               (info.param.stretch < 1.0 ? "_compression" : "_expansion"));
                         });

// A Gruneisen point heated by the bulk viscosity of a fast compression and
// then expanded through its initial volume: the pressure runs through V0
// without a jump (the energy term acts in expansion as in compression), each
// step's change within what its volume and energy changes give.
class GruneisenThroughV0 : public verification::DriverTest<> {};

TEST_F(GruneisenThroughV0, HeatedPointExpandsThroughV0WithoutAJump) {
  Material m = material_of(2);
  m.eos = {1.5, 2.0, 0.0};
  const double k = slot(m.prm.data(), slot_bulk_modulus);
  PointDriver driver(m);
  // Compression to 0.97 in 1 us (viscous heating), then expansion to 1.02.
  std::vector<Row> rows;
  const int down = 20, up = 500;
  for (int n = 1; n <= down; ++n)
    rows.push_back(driver.step(hydrostatic(std::cbrt(1.0 - 0.03 * n / down)), identity, 5e-8));
  for (int n = 1; n <= up; ++n)
    rows.push_back(driver.step(hydrostatic(std::cbrt(0.97 + 0.05 * n / up)), identity, 1e-5));
  ASSERT_GT(rows[down - 1].eos[1], 0.0) << "heated by the compression";
  bool crossed = false;
  // From the second expansion step (the first one drops the viscosity of
  // the compression).
  for (size_t n = down + 1; n < rows.size(); ++n) {
    const double dv = rows[n].volume_ratio - rows[n - 1].volume_ratio;
    const double dp = rows[n].eos[0] - rows[n - 1].eos[0];
    crossed = crossed || (rows[n - 1].volume_ratio < 1.0 && rows[n].volume_ratio >= 1.0);
    // K dv, widened for the shock fit's slope (up to 1.15 K at 3 %) and the
    // energy term's change.
    EXPECT_LE(std::fabs(dp), 1.25 * k * std::fabs(dv)) << "step " << n + 1;
  }
  EXPECT_TRUE(crossed);
}

}  // namespace equation_of_state_test
