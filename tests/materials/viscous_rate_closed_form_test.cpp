// Closed-form rate responses of the types with a viscous stress: the fluid
// (8), the visco-plastic metal (32, viscosity from a curve of the
// equivalent rate), the glass (47), the HSS metal (50, viscous
// overstress) and the crushable foam's damping (22). Each runs the same uniaxial compression at 1/s and at
// 10^4/s in its elastic range, with the rate filters off (decay time 0), so
// the stress is the elastic (K + 4G/3, K - 2G/3) e plus the viscous law at
// the step's rate r = de11/dt.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_fluid.h"
#include "materials/mat_glass.h"
#include "materials/mat_hss.h"
#include "materials/mat_visco_plastic.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace viscous_rate_closed_form_test {

using namespace material_driver;
using verification::Case;

using verification::table_material;

struct ViscousCase {
  const char* name;
  Material material;
  // The viscous stresses (11, 22) at the axial strain rate r and the
  // accumulated axial strain e.
  std::function<std::pair<double, double>(double r, double e)> viscous;
  // Relative agreement. The foam rebuilds every stress from the principal
  // values of its trial stress (its caps act on them); the two equal
  // lateral values of uniaxial strain are a double root, which the
  // closed-form eigenvalues resolve to about 8 digits.
  double tolerance = 1e-9;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ViscousCase& c, std::ostream* os) { *os << c.name; }

// The visco-plastic metal's viscosity curve over the equivalent rate.
double curve_viscosity(double q) { return 1e4 + q; }

std::vector<ViscousCase> viscous_cases() {
  std::vector<ViscousCase> cases;
  {
    Material m = table_material(8);
    const double mu = 10.0;
    set_slot(m.prm.data(), fluid::viscosity, mu);  // viscosity
    // Newtonian 2 mu D: normal viscous stresses 2 mu de_ii / dt, not only
    // their deviator.
    cases.push_back({"fluid", m, [mu](double r, double) { return std::pair{2.0 * mu * r, 0.0}; }});
  }
  {
    Material m = table_material(32);
    set_slot(m.prm.data(), visco::viscosity_curve, 1.0);  // lcv: curve 1
    set_slot(m.prm.data(), visco::filter_time, 0.0);      // cdec
    set_slot(m.prm.data(), visco::stiffening, 0.0);       // no elastic stiffening
    m.curves = {{{0.0, curve_viscosity(0.0)}, {1e5, curve_viscosity(1e5)}}};
    // eta(q) times the filtered rate (r, 0, 0), q = sqrt(2/3) |r|.
    cases.push_back({"visco-plastic", m, [](double r, double) {
                       return std::pair{curve_viscosity(std::sqrt(2.0 / 3.0) * std::fabs(r)) * r, 0.0};
                     }});
  }
  {
    Material m = table_material(47);
    set_slot(m.prm.data(), glass::c_dec, 0.0);
    const double c = slot(m.prm.data(), glass::c);
    // 2 c dev(rate).
    cases.push_back({"glass", m, [c](double r, double) { return std::pair{2.0 * c * 2.0 / 3.0 * r, -2.0 * c / 3.0 * r}; }});
  }
  {
    Material m = table_material(50);
    set_slot(m.prm.data(), hss::cdec, 0.0);  // c_dec
    const double c = slot(m.prm.data(), hss::c);
    // c times the equivalent rate along the deviatoric rate: c dev(rate).
    cases.push_back({"HSS", m, [c](double r, double) { return std::pair{c * 2.0 / 3.0 * r, -c / 3.0 * r}; }});
  }
  {
    // The crushable foam below its crush stress: a damping stress eta de/dt
    // on every component, eta = damping rho c h with the current density
    // rho = rho0 / J, its wave speed c = sqrt((K + 4G/3) / rho) and the
    // element size h.
    Material m = table_material(22);
    const double damping = slot(m.prm.data(), foam::damping),
                 rho0 = slot(m.prm.data(), slot_density), h = m.element_size;
    const double modulus =
        slot(m.prm.data(), slot_bulk_modulus) + 4.0 * slot(m.prm.data(), slot_shear_modulus) / 3.0;
    cases.push_back({"crushable foam", m, [=](double r, double e) {
                       const double rho = rho0 / std::exp(e);
                       return std::pair{damping * rho * std::sqrt(modulus / rho) * h * r, 0.0};
                     },
                     1e-7});
  }
  return cases;
}

class ViscousRateClosedForm : public verification::DriverTest<testing::TestWithParam<ViscousCase>> {};

TEST_P(ViscousRateClosedForm, ElasticPlusViscousLawAtBothRates) {
  const ViscousCase& vc = GetParam();
  const double g = slot(vc.material.prm.data(), slot_shear_modulus),
               bulk = slot(vc.material.prm.data(), slot_bulk_modulus);
  double viscous_at[2] = {0.0, 0.0};
  int which = 0;
  for (double rate : {1.0, 1e4}) {
    SCOPED_TRACE(rate);
    PointDriver driver(vc.material);
    const double dt = 1e-4 / rate;  // 10 steps to a compression of 1e-3
    double last = 0.0;
    for (int n = 1; n <= 10; ++n) {
      const Row row = driver.step(uniaxial_strain(1.0 - 1e-4 * n), identity, dt);
      const double e = row.strain[0], r = (e - last) / dt;
      last = e;
      const auto [v11, v22] = vc.viscous(r, e);
      const double scale = bulk * std::fabs(e) + std::fabs(v11) + std::fabs(v22);
      EXPECT_NEAR(row.stress[0], (bulk + 4.0 * g / 3.0) * e + v11, vc.tolerance * scale) << n;
      EXPECT_NEAR(row.stress[1], (bulk - 2.0 * g / 3.0) * e + v22, vc.tolerance * scale) << n;
      EXPECT_NEAR(row.stress[2], row.stress[1], vc.tolerance * scale) << n;
      for (size_t k = 3; k < 6; ++k) EXPECT_NEAR(row.stress[k], 0.0, vc.tolerance * scale) << n;
      if (n == 10) viscous_at[which] = v11;
    }
    ++which;
  }
  // The viscous stress acts: it is a measurable share at the high rate.
  EXPECT_LT(viscous_at[1], 1e3 * viscous_at[0]) << "grows with the rate";
  EXPECT_LT(viscous_at[1], -1e3);
}

INSTANTIATE_TEST_SUITE_P(Types, ViscousRateClosedForm, testing::ValuesIn(viscous_cases()),
                         verification::CaseName());

}  // namespace viscous_rate_closed_form_test
