// Closed-form rate responses of the two concretes (34 with a linear shear
// overstress r_s lambda', 51 with the power law r lambda'^k).
//
// Rate: a hydrostatic compression to a pressure P well below the cap,
// held, then simple shear at a constant rate g'. Without damage (failure
// strains out of reach), dilatancy (factor 0) and viscous stress (c = 0),
// the pressure stays P, and once the point flows steadily every
// deviatoric strain increment is plastic: the plastic rate is the
// equivalent deviatoric rate g' / sqrt(3) of simple shear, and the von
// Mises stress is the static strength eta m (P - p_s) plus the
// overstress at that rate, m = 1 / cos(acos(x) / 3) the Lode factor of
// the stress, x = 2.598 det(s) / (s:s / 2)^1.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_concrete_cap.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace concrete_rate_closed_form_test {

using namespace material_driver;

using verification::table_material;

struct RateCase {
  const char* name;
  Material material;
  std::function<double(double rate)> overstress;  // at the plastic rate
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

// The table's concrete without damage, dilatancy or viscous stress.
Material rate_only(int32_t type) {
  Material m = table_material(type);
  // The failure strains in tension and compression.
  set_slot(m.prm.data(), concrete::epsf_t, 1e20);
  set_slot(m.prm.data(), concrete::epsf_c, 1e20);
  set_slot(m.prm.data(), concrete::c, 0.0);     // viscosity
  set_slot(m.prm.data(), concrete::bfac, 0.0);  // dilatancy factor
  return m;
}

std::vector<RateCase> rate_cases() {
  std::vector<RateCase> cases;
  {
    Material m = rate_only(34);
    const double rs = 1e3;
    set_slot(m.prm.data(), concrete::rs, rs);
    cases.push_back({"concrete", m, [rs](double rate) { return rs * rate; }});
  }
  {
    Material m = rate_only(51);
    const double r = 1e5, k = 0.5;
    set_slot(m.prm.data(), concrete::rs, r);
    set_slot(m.prm.data(), concrete::rp, k);
    cases.push_back({"concrete_2018", m, [r, k](double rate) { return r * std::pow(rate, k); }});
  }
  return cases;
}

class ConcreteRateClosedForm : public verification::DriverTest<testing::TestWithParam<RateCase>> {};

TEST_P(ConcreteRateClosedForm, FlowStressIsTheStaticStrengthPlusTheOverstress) {
  const RateCase& rc = GetParam();
  const double* p = rc.material.prm.data();
  const double eta = p[31], ps = p[30], cap = p[20] * p[8];
  double overstress_at[2] = {0.0, 0.0};
  int which = 0;
  for (double rate : {1.0, 1e4}) {
    SCOPED_TRACE(rate);
    PointDriver driver(rc.material);
    const double squeeze = 1.0 - 2e-4;  // P about 8 MPa, below the cap at xi p_0 = 20 MPa
    for (int n = 1; n <= 10; ++n) driver.step(hydrostatic(1.0 - 2e-5 * n), identity, 1e-3);
    const double dgamma = 1e-4, dt = dgamma / rate, plastic_rate = rate / std::sqrt(3.0);
    int checked = 0;
    double plastic_strain = 0.0;
    for (int n = 1; n <= 60; ++n) {
      const double gamma = dgamma * n;
      Nine u = simple_shear_stretch(gamma);
      for (double& v : u) v *= squeeze;
      const Row row = driver.step(u, simple_shear_rotation(gamma), dt);
      const double step_plastic_rate = (row.history[0] - plastic_strain) / dt;
      plastic_strain = row.history[0];
      // Yield near gamma = 8e-4; at the high rate the overstress makes the
      // plastic rate approach the shear's by about a quarter a step.
      if (n < 45) continue;
      const Six& s = row.stress;
      const double pressure = -(s[0] + s[1] + s[2]) / 3.0;
      const double d[3] = {s[0] + pressure, s[1] + pressure, s[2] + pressure};
      const double ss = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] +
                        2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
      const double det = d[0] * (d[1] * d[2] - s[4] * s[4]) - s[3] * (s[3] * d[2] - s[4] * s[5]) +
                         s[5] * (s[3] * s[4] - d[1] * s[5]);
      const double x = std::clamp(2.598076211353316 * det / std::pow(0.5 * ss, 1.5), -1.0, 1.0);
      const double lode = 1.0 / std::cos(std::acos(x) / 3.0);
      ASSERT_GT(pressure, 0.5 * 8.4e6) << n;
      ASSERT_LT(pressure, cap) << n;
      const double q = std::sqrt(1.5 * ss), strength = eta * lode * (pressure - ps);
      // The plastic rate of the step (the growth of h1) is the shear's
      // equivalent rate, and the flow stress the static strength plus the
      // overstress at it, to the 1e-4 at which the model's overstress
      // iteration stops (with what is left of the approach at the high
      // rate).
      EXPECT_NEAR(step_plastic_rate, plastic_rate, 1e-4 * plastic_rate) << n;
      EXPECT_NEAR(q, strength + rc.overstress(plastic_rate), 2e-4 * q) << n;
      EXPECT_NEAR(row.history[18], q, 2e-4 * q) << "the strength h19, " << n;
      overstress_at[which] = q - strength;
      ++checked;
    }
    EXPECT_EQ(checked, 16);
    ++which;
  }
  // The overstress acts: it is a measurable share of the strength at the
  // high rate (about 6 and 8 MPa on a strength of about 17 MPa) and grows
  // with the rate.
  EXPECT_GT(overstress_at[1], 3e6);
  EXPECT_GT(overstress_at[1], 50.0 * std::fabs(overstress_at[0]));
}

INSTANTIATE_TEST_SUITE_P(Types, ConcreteRateClosedForm, testing::ValuesIn(rate_cases()),
                         [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

}  // namespace concrete_rate_closed_form_test
