// Closed-form rate responses of the rate-dependent composite (36) and the
// fabric (44) through the single-point driver, each at 1/s and at 10^4/s:
//   - the composite's moduli grow with the logarithm of the strain rate
//     along their own axis, E (1 + c ln(rate / eref)), and its stress is
//     the undamaged orthotropic response of the scaled moduli to the total
//     strain in material axes: the stresses satisfy the compliance equations
//     of the scaled Ea (coefficient cra2) or Ec (coefficient cra4) with the
//     other moduli unscaled;
//   - the fabric adds the viscous stress 2 c dev(rate) to its elastic matrix
//     under compression (fibres without compressive stiffness), and its
//     fibre failure strains scale with (fibre rate / eps_0 + 1)^n, so that a
//     fibre stretched along its axis gathers the damage
//     (e - e0) / (e1 - e0) between the scaled failure strains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_fabric.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace aniso_rate_closed_form_test {

using namespace material_driver;

using verification::table_material;

// The material axes (columns a, b, c) placed at history slot `at`.
void set_axes(Material& m, int32_t at, const double q[9]) {
  m.initial_history.clear();
  for (int32_t i = 0; i < 9; ++i) m.initial_history.emplace_back(at + i, q[i]);
}

// One step of a compression: the row, its axial strain e and the step's
// axial strain rate r.
struct Step {
  Row row;
  double e, r;
};

// Uniaxial compression along x at the rate: 10 steps of 1e-4 each.
std::vector<Step> compression(const Material& m, double rate) {
  PointDriver driver(m);
  const double dt = 1e-4 / rate;
  std::vector<Step> steps;
  double last = 0.0;
  for (int n = 1; n <= 10; ++n) {
    const Row row = driver.step(uniaxial_strain(1.0 - 1e-4 * n), identity, dt);
    steps.push_back({row, row.strain[0], (row.strain[0] - last) / dt});
    last = row.strain[0];
  }
  return steps;
}

constexpr double rates[2] = {1.0, 1e4};

class AnisoRateClosedForm : public verification::DriverTest<> {};

// Uniaxial compression along global x, 10 steps to 1e-3, with material axis
// a (or c) along x: the stresses in material axes satisfy the compliance of
// the moduli, the one along x scaled by 1 + coefficient ln(rate / eref).
TEST_F(AnisoRateClosedForm, CompositeModuliGrowWithTheLogarithmOfTheRate) {
  struct Along {
    const char* name;
    double axes[9];
    int scaled;         // material axis along x: 0 (a) or 2 (c)
    int coefficient;    // slot of its rate coefficient
    int global_of[3];   // global normal component of material axis a, b, c
  };
  const Along cases[] = {
      {"along a", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 31, {0, 1, 2}},
      {"along c", {0, 1, 0, 0, 0, 1, 1, 0, 0}, 2, 33, {1, 2, 0}},
  };
  for (const Along& along : cases) {
    SCOPED_TRACE(along.name);
    Material m = table_material(36);
    set_slot(m.prm.data(), composite_rate::cra2, 0.1);   // cra2: Ea and Eb
    set_slot(m.prm.data(), composite_rate::cra4, 0.05);  // cra4: Ec
    set_axes(m, 1, along.axes);
    const double nuba = slot(m.prm.data(), composite_rate::nuba),
                 nuca = slot(m.prm.data(), composite_rate::nuca),
                 nucb = slot(m.prm.data(), composite_rate::nucb),
                 eref = slot(m.prm.data(), composite_rate::eref);
    double stress_at[2] = {0.0, 0.0};
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(rates[which]);
      int n = 0;
      for (const auto& [row, e, r] : compression(m, rates[which])) {
        ++n;
        double moduli[3] = {slot(m.prm.data(), composite_rate::ea),
                            slot(m.prm.data(), composite_rate::eb),
                            slot(m.prm.data(), composite_rate::ec)};
        moduli[along.scaled] *= 1.0 + m.prm[static_cast<size_t>(along.coefficient - 1)] *
                                          std::log(std::max(1.0, std::fabs(r) / eref));
        const double ea = moduli[0], eb = moduli[1], ec = moduli[2];
        const double sa = row.stress[static_cast<size_t>(along.global_of[0])];
        const double sb = row.stress[static_cast<size_t>(along.global_of[1])];
        const double sc = row.stress[static_cast<size_t>(along.global_of[2])];
        double strain[3] = {0.0, 0.0, 0.0};
        strain[along.scaled] = e;
        const double scale = std::fabs(e);
        EXPECT_NEAR(sa / ea - nuba / eb * sb - nuca / ec * sc, strain[0], 1e-9 * scale) << n;
        EXPECT_NEAR(-nuba / eb * sa + sb / eb - nucb / ec * sc, strain[1], 1e-9 * scale) << n;
        EXPECT_NEAR(-nuca / ec * sa - nucb / ec * sb + sc / ec, strain[2], 1e-9 * scale) << n;
        for (size_t k = 3; k < 6; ++k) EXPECT_EQ(row.stress[k], 0.0) << n;
        stress_at[which] = row.stress[0];
      }
    }
    // ln(1e4) of the coefficient: the stiffer answer at the high rate.
    EXPECT_LT(stress_at[1], 1.3 * stress_at[0]);
  }
}

// Uniaxial compression, fibres along x without compressive stiffness
// (xi = 0), the compaction term off: the matrix's elastic deviator
// 2 G dev(e) and pressure K e plus the viscous 2 c dev(rate).
TEST_F(AnisoRateClosedForm, FabricViscousStressOnTheDeviatoricRate) {
  Material m = table_material(44);
  const double along_x[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  set_axes(m, 17, along_x);
  set_slot(m.prm.data(), fabric::comp_c, 0.0);  // no compaction pressure
  const double c = slot(m.prm.data(), fabric::c), bulk = slot(m.prm.data(), slot_bulk_modulus);
  const double v = slot(m.prm.data(), fabric::fraction1) +
                   slot(m.prm.data(), fabric::fraction1 + 1),
               nu = slot(m.prm.data(), slot_poissons_ratio);
  const double g =
      std::min(v * slot(m.prm.data(), fabric::e_f) / (2.0 * (1.0 + nu)),
               slot(m.prm.data(), slot_youngs_modulus) / ((1.0 - v) * 2.0 * (1.0 + nu)));
  double viscous_at[2] = {0.0, 0.0};
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(rates[which]);
    int n = 0;
    for (const auto& [row, e, r] : compression(m, rates[which])) {
      ++n;
      const double v11 = 2.0 * c * 2.0 / 3.0 * r, v22 = -2.0 * c / 3.0 * r;
      const double scale = bulk * std::fabs(e) + std::fabs(v11);
      EXPECT_NEAR(row.stress[0], (bulk + 4.0 * g / 3.0) * e + v11, 1e-9 * scale) << n;
      EXPECT_NEAR(row.stress[1], (bulk - 2.0 * g / 3.0) * e + v22, 1e-9 * scale) << n;
      EXPECT_NEAR(row.stress[2], row.stress[1], 1e-9 * scale) << n;
      for (size_t k = 3; k < 6; ++k) EXPECT_NEAR(row.stress[k], 0.0, 1e-9 * scale) << n;
      viscous_at[which] = v11;
    }
  }
  EXPECT_LT(viscous_at[1], 1e3 * viscous_at[0]) << "grows with the rate";
  EXPECT_LT(viscous_at[1], -1e3);
}

// One family along x stretched in uniaxial strain to a log strain of 0.16:
// its damage is 0 up to e0 = eps_f0 s, then (e - e0) / (e1 - e0) with
// e1 = eps_f1 s, then 1, where s = (fibre rate / eps_0 + 1)^n.
TEST_F(AnisoRateClosedForm, FabricFailureStrainsScaleWithTheFibreRate) {
  Material m = table_material(44);
  const double along_x[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  set_axes(m, 17, along_x);
  set_slot(m.prm.data(), fabric::c, 0.0);              // no viscous stress
  set_slot(m.prm.data(), fabric::fraction1 + 1, 0.0);  // the second family off
  set_slot(m.prm.data(), fabric::eps_erode, 1.0);      // eps_erode out of reach
  set_slot(m.prm.data(), fabric::rate_exponent, 0.1);  // rate exponent n
  set_slot(m.prm.data(), fabric::eps_0, 10.0);         // eps_0
  const double f0 = slot(m.prm.data(), fabric::eps_f0), f1 = slot(m.prm.data(), fabric::eps_f1),
               exponent = slot(m.prm.data(), fabric::rate_exponent),
               eps0 = slot(m.prm.data(), fabric::eps_0);
  double onset_at[2] = {0.0, 0.0};
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(rates[which]);
    PointDriver driver(m);
    const int steps = 160;
    const double dt = 0.16 / steps / rates[which];
    double last = 0.0;
    onset_at[which] = 1.0;
    for (int n = 1; n <= steps; ++n) {
      const double e = 0.16 * n / steps;
      const Row row = driver.step(uniaxial_strain(std::exp(e)), identity, dt);
      const double s = std::pow(std::fabs(e - last) / dt / eps0 + 1.0, exponent);
      last = e;
      const double e0 = f0 * s, e1 = f1 * s;
      const double damage = std::clamp((e - e0) / (e1 - e0), 0.0, 1.0);
      ASSERT_GE(row.history.size(), 13u);
      EXPECT_NEAR(row.history[12], damage, 1e-9) << "step " << n << " log strain " << e;
      if (row.history[12] > 0.0 && onset_at[which] == 1.0) onset_at[which] = e;
    }
  }
  // The scale at 1e4/s is 1001^0.1 / 1.1^0.1 = 1.98 times that at 1/s.
  EXPECT_GT(onset_at[1], 1.8 * onset_at[0]);
}

}  // namespace aniso_rate_closed_form_test
