// Closed-form rate factors of the concrete with a crushing equation of
// state (21) and the Johnson-Holmquist ceramic (20) through the
// single-point driver: uniaxial compression at 1/s and 10^4/s with damage
// held off (fracture strains of 1e20), so that every plastic step ends on
// the intact strength times the rate factor 1 + C ln(max(1, r / eps0)) of
// the step's equivalent deviatoric rate r = 2/3 |de11| / dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace brittle_rate_closed_form_test {

using namespace material_driver;

struct RateCase {
  const char* name;
  Material material;
  double c, eps0;
  // The intact strength without the rate factor (von Mises) at pressure p.
  std::function<double(double p)> strength;
  double compression;  // of the path, in 60 steps
  size_t damage;       // its history position (from 0)
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

std::vector<RateCase> rate_cases() {
  std::vector<RateCase> cases;
  {
    // Above zero pressure: fc (A + B (p / fc)^n); C, eps0 of the table.
    Material m = verification::material_of(21);
    set_slot(m.prm.data(), hjc::efmin, 1e20);  // efmin: no damage
    const double a = slot(m.prm.data(), hjc::a), b = slot(m.prm.data(), hjc::b),
                 n = slot(m.prm.data(), hjc::n), fc = slot(m.prm.data(), hjc::fc);
    cases.push_back({"Holmquist-Johnson-Cook concrete", m, slot(m.prm.data(), hjc::c),
                     slot(m.prm.data(), hjc::eps0),
                     [=](double p) { return fc * (a + b * std::pow(p / fc, n)); }, 0.006, 1});
  }
  {
    // A shel ((p + T) / phel)^n; the table's C is 0.
    Material m = verification::material_of(20);
    set_slot(m.prm.data(), jh_ceramic::c, 0.01);    // C
    set_slot(m.prm.data(), jh_ceramic::eps0, 1.0);  // eps0
    set_slot(m.prm.data(), jh_ceramic::d1, 1e20);   // D1: no damage, so no bulking either
    const double a = slot(m.prm.data(), jh_ceramic::a), n = slot(m.prm.data(), jh_ceramic::n),
                 t = slot(m.prm.data(), jh_ceramic::t), phel = slot(m.prm.data(), jh_ceramic::phel),
                 shel = slot(m.prm.data(), jh_ceramic::shel);
    cases.push_back({"Johnson-Holmquist ceramic", m, 0.01, 1.0,
                     [=](double p) { return a * shel * std::pow((p + t) / phel, n); }, 0.024, 3});
  }
  return cases;
}

class BrittleRateClosedForm : public verification::DriverTest<testing::TestWithParam<RateCase>> {};

TEST_P(BrittleRateClosedForm, PlasticStepsEndOnTheStrengthTimesTheRateFactor) {
  const RateCase& rc = GetParam();
  double end_q[2] = {0.0, 0.0}, end_factor[2] = {0.0, 0.0};
  for (int which = 0; which < 2; ++which) {
    const double rate = which == 0 ? 1.0 : 1e4;
    SCOPED_TRACE(rate);
    PointDriver driver(rc.material);
    const double de = rc.compression / 60.0, dt = de / rate;
    double last_strain = 0.0, last_plastic = 0.0;
    int plastic = 0;
    for (int k = 1; k <= 60; ++k) {
      const Row row = driver.step(uniaxial_strain(1.0 - de * k), identity, dt);
      const double r = 2.0 / 3.0 * std::fabs(row.strain[0] - last_strain) / dt;
      last_strain = row.strain[0];
      const double factor = 1.0 + rc.c * std::log(std::max(1.0, r / rc.eps0));
      const double p = -(row.stress[0] + row.stress[1] + row.stress[2]) / 3.0;
      const double q = std::fabs(row.stress[0] - row.stress[1]);
      EXPECT_LT(row.history[rc.damage], 1e-12) << "damage held off, step " << k;
      if (!(row.history[0] > last_plastic)) continue;
      last_plastic = row.history[0];
      ++plastic;
      EXPECT_NEAR(q, factor * rc.strength(p), 1e-7 * q) << "step " << k;
      if (k == 60) {
        end_q[which] = q;
        end_factor[which] = factor;
      }
    }
    EXPECT_GE(plastic, 10);
  }
  // The same pressure path at both rates, plastic at its end: the strengths
  // differ by the factor at 10^4/s (at 1/s the rate is below eps0 and the
  // factor is 1).
  EXPECT_DOUBLE_EQ(end_factor[0], 1.0);
  EXPECT_GT(end_factor[1], 1.05);
  EXPECT_NEAR(end_q[1] / end_q[0], end_factor[1], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Types, BrittleRateClosedForm, testing::ValuesIn(rate_cases()),
                         verification::CaseName());

}  // namespace brittle_rate_closed_form_test
