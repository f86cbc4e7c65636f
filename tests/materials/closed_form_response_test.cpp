// Closed-form responses through the single-point driver: the Mooney-Rivlin
// rubber against its strain energy, the cable's tension-only fibres, the
// crushable foam's crush curve, the fibre-reinforced solid's fibre and the
// Johnson-Cook rate factor, each on
// the driver's own strain path (so the forms use the strains it reports).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_cable.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_fibre.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace closed_form_response_test {

using namespace material_driver;
using verification::table_material;

class ClosedFormResponse : public verification::DriverTest<> {};

// Mooney-Rivlin with the deviatoric stretches a_i = J^(-2/3) l_i^2: the
// principal stress differences 2 C1 (a_i - a_j) - 2 C2 (1/a_i - 1/a_j) and
// the mean stress K ln J. Uniaxial stress to l = 1.5 and back, uniaxial
// strain in compression, with a rigid turn on top.
TEST_F(ClosedFormResponse, MooneyRivlinFollowsItsStrainEnergy) {
  Material m = table_material(28);
  for (size_t k = 8; k < 12; ++k) m.prm[k] = 0.0;  // no Maxwell elements
  const double c1 = slot(m.prm.data(), mooney::c1), c2 = slot(m.prm.data(), mooney::c2),
               bulk = slot(m.prm.data(), slot_bulk_modulus);
  const double axis[3] = {0.48, 0.6, 0.64};
  // l: the axial and lateral stretches of F; the volumetric part takes the
  // accumulated strain (the sum of the step increments) as the model does.
  auto check = [&](const Row& row, double l, double lateral) {
    const double e[3] = {row.strain[0], row.strain[1], row.strain[2]};
    const double ln_j = e[0] + e[1] + e[2];
    const double j23 = std::pow(l * lateral * lateral, -2.0 / 3.0);
    const double a[3] = {j23 * l * l, j23 * lateral * lateral, j23 * lateral * lateral};
    const Six& s = row.corotational_stress;
    const double scale = 2.0 * (c1 + c2);
    for (int i = 0; i < 2; ++i) {
      const double want = 2.0 * c1 * (a[i] - a[2]) - 2.0 * c2 * (1.0 / a[i] - 1.0 / a[2]);
      EXPECT_NEAR(s[static_cast<size_t>(i)] - s[2], want, 1e-6 * scale) << "l " << l;
    }
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, bulk * ln_j, 1e-6 * scale + 1e-9 * bulk * std::fabs(ln_j));
    for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(s[i], 0.0, 1e-9 * scale);
  };
  {
    PointDriver driver(m);
    double largest = 0.0;
    for (int n = 1; n <= 60; ++n) {
      const double l = n <= 40 ? 1.0 + 0.5 * n / 40 : 1.5 - 0.25 * (n - 40) / 20;
      const Row row = driver.step_uniaxial_stress(l, rotation(axis, 0.3 * n), 1e-4);
      check(row, l, driver.lateral_stretch());
      largest = std::max(largest, row.corotational_stress[0]);
      // Nearly incompressible: the lateral stretch is close to 1 / sqrt(l).
      EXPECT_NEAR(driver.lateral_stretch(), 1.0 / std::sqrt(l), 2e-3);
    }
    // The incompressible uniaxial form 2 (l^2 - 1/l)(C1 + C2/l) at l = 1.5,
    // to the compressibility (C1 / K of 4e-4).
    EXPECT_NEAR(largest, 2.0 * (2.25 - 1.0 / 1.5) * (c1 + c2 / 1.5), 2e-3 * largest);
  }
  {
    PointDriver driver(m);
    for (int n = 1; n <= 20; ++n) {
      const double l = 1.0 - 0.01 * n / 20;
      check(driver.step(uniaxial_strain(l), identity, 1e-4), l, 1.0);
    }
  }
}

// Mooney-Rivlin in simple shear to gamma = 0.5 (J = 1): the shear stress
// 2 (C1 + C2) gamma and the normal stress differences s11 - s33 = 2 C1
// gamma^2, s22 - s33 = -2 C2 gamma^2, in the global frame.
TEST_F(ClosedFormResponse, MooneyRivlinSimpleShear) {
  Material m = table_material(28);
  for (size_t k = 8; k < 12; ++k) m.prm[k] = 0.0;  // no Maxwell elements
  const double c1 = slot(m.prm.data(), mooney::c1), c2 = slot(m.prm.data(), mooney::c2);
  PointDriver driver(m);
  for (int n = 1; n <= 50; ++n) {
    const double gamma = 0.5 * n / 50;
    const Row row = driver.step(simple_shear_stretch(gamma), simple_shear_rotation(gamma), 1e-4);
    const Six& s = row.stress;
    const double scale = 2.0 * (c1 + c2) * gamma;
    EXPECT_NEAR(s[3], 2.0 * (c1 + c2) * gamma, 1e-6 * scale) << gamma;
    EXPECT_NEAR(s[0] - s[2], 2.0 * c1 * gamma * gamma, 1e-6 * scale) << gamma;
    EXPECT_NEAR(s[1] - s[2], -2.0 * c2 * gamma * gamma, 1e-6 * scale) << gamma;
    EXPECT_NEAR(s[4], 0.0, 1e-9 * scale);
    EXPECT_NEAR(s[5], 0.0, 1e-9 * scale);
  }
}

// The cable: a matrix from the total strain plus (Ef + Ef2 e) e along each
// principal stretch above 1 (e = ln stretch); nothing of the fibres in
// compression. Uniaxial strain and three unequal stretches.
TEST_F(ClosedFormResponse, CableFibresCarryTensionOnly) {
  const Material m = table_material(35);
  const double* p = m.prm.data();
  const double g = slot(p, slot_shear_modulus), bulk = slot(p, slot_bulk_modulus),
               ef = slot(p, cable::ef), ef2 = slot(p, cable::ef2);
  auto fibre = [&](double e) { return e > 0.0 ? (ef + ef2 * e) * e : 0.0; };
  // The fibres take the logarithm of the stretch of U; the matrix the
  // accumulated strain. One driver at a time (they share the database).
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    {
      PointDriver a(m);
      for (int n = 1; n <= 10; ++n) {
        const double l = 1.0 + sign * 0.02 * n / 10;
        const Row u = a.step(uniaxial_strain(l), identity, 1e-6);
        const double e = u.strain[0];
        EXPECT_NEAR(u.stress[0], (bulk + 4.0 * g / 3.0) * e + fibre(std::log(l)), 1e-9 * bulk);
        EXPECT_NEAR(u.stress[1], (bulk - 2.0 * g / 3.0) * e, 1e-9 * bulk);
        EXPECT_NEAR(u.stress[2], u.stress[1], 1e-9 * bulk);
      }
    }
    // Three distinct stretches, two above 1 and one below (distinct
    // principal values: equal ones leave the closed-form eigenvalues a
    // spread of about 1e-8 of the fibre stress).
    PointDriver b(m);
    for (int n = 1; n <= 10; ++n) {
      const double x = sign * 0.02 * n / 10;
      const double l[3] = {1.0 + x, 1.0 + 0.5 * x, 1.0 - 0.3 * x};
      const Row h = b.step({l[0], 0, 0, 0, l[1], 0, 0, 0, l[2]}, identity, 1e-6);
      const double ev = h.strain[0] + h.strain[1] + h.strain[2];
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(h.stress[i], 2.0 * g * (h.strain[i] - ev / 3.0) + bulk * ev + fibre(std::log(l[i])),
                    1e-9 * bulk);
      EXPECT_NEAR(h.stress[3], 0.0, 1e-9 * bulk);
    }
  }
}

// The crushable foam without damping, compressed by three unequal
// stretches: each principal stress is the elastic one until its magnitude
// reaches the crush curve at the compaction 1 - J (J from the accumulated
// volumetric strain), then the curve; unloading is elastic from there and
// the largest compaction is kept.
TEST_F(ClosedFormResponse, FoamStressFollowsTheCrushCurve) {
  Material m = table_material(22);
  set_slot(m.prm.data(), foam::damping, 0.0);  // no damping stress
  const double g = slot(m.prm.data(), slot_shear_modulus),
               bulk = slot(m.prm.data(), slot_bulk_modulus);
  auto crush = [&](double compaction) {  // the table's curve (0, 1e6) - (1, 3e6)
    return 1e6 + 2e6 * compaction;
  };
  const double shares[3] = {1.0, 0.6, 0.3};
  auto stretch = [&](double x) {
    return Nine{1.0 - shares[0] * x, 0, 0, 0, 1.0 - shares[1] * x, 0, 0, 0, 1.0 - shares[2] * x};
  };
  PointDriver driver(m);
  bool capped[3] = {false, false, false};
  Row last;
  for (int n = 1; n <= 20; ++n) {
    last = driver.step(stretch(0.1 * n / 20), identity, 1e-3);
    const double ev = last.strain[0] + last.strain[1] + last.strain[2];
    const double cap = crush(1.0 - std::exp(ev));
    for (size_t i = 0; i < 3; ++i) {
      const double elastic = bulk * ev + 2.0 * g * (last.strain[i] - ev / 3.0);
      capped[i] = capped[i] || std::fabs(elastic) > cap;
      EXPECT_NEAR(last.stress[i], capped[i] ? -cap : elastic, 1e-9 * cap) << n << " " << i;
    }
  }
  for (bool c : capped) EXPECT_TRUE(c) << "every principal stress reached the curve";
  const double compaction = 1.0 - std::exp(last.strain[0] + last.strain[1] + last.strain[2]);
  for (int n = 1; n <= 5; ++n) {
    const Row row = driver.step(stretch(0.1 - 0.001 * n), identity, 1e-3);
    double d[3], dv = 0.0;
    for (size_t i = 0; i < 3; ++i) dv += d[i] = row.strain[i] - last.strain[i];
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(row.stress[i], last.stress[i] + bulk * dv + 2.0 * g * (d[i] - dv / 3.0),
                  1e-9 * crush(compaction))
          << "unloading " << n;
    EXPECT_NEAR(row.history[6], compaction, 1e-12) << "largest compaction kept";
  }
}

// The fibre-reinforced solid (type 25) with a matrix that stays elastic:
// the corotational stress is (1 - eta) times the matrix stress of the
// accumulated strain plus eta Ef (|U a| - 1) n n, n = U a / |U a|, a the
// fibre direction; once the fibre stress passes its failure stress the
// fibre is gone for good.
TEST_F(ClosedFormResponse, FibreAlongTheStretchedDirection) {
  Material m = table_material(25);
  m.curves[0] = {{0.0, 1e15}, {1.0, 1e15}};  // a matrix that never yields
  const double g = slot(m.prm.data(), slot_shear_modulus),
               bulk = slot(m.prm.data(), slot_bulk_modulus), ef = slot(m.prm.data(), fibre::ef),
               eta = slot(m.prm.data(), fibre::eta), limit = slot(m.prm.data(), fibre::sig_fail);
  const double a[3] = {2.0 / std::sqrt(5.0), 1.0 / std::sqrt(5.0), 0.0};  // slots 10-12 (1, 0.5, 0)
  PointDriver driver(m);
  bool failed = false;
  for (int n = 1; n <= 40; ++n) {
    // To a stretch of 1.08 along x and back to 1.02.
    const double l = n <= 30 ? 1.0 + 0.08 * n / 30 : 1.08 - 0.06 * (n - 30) / 10;
    const Row row = driver.step(uniaxial_strain(l), identity, 1e-6);
    const double ua[3] = {l * a[0], a[1], a[2]};
    const double length = std::sqrt(ua[0] * ua[0] + ua[1] * ua[1]);
    const double nv[3] = {ua[0] / length, ua[1] / length, 0.0};
    double fibre = ef * (length - 1.0);
    failed = failed || fibre > limit;
    if (failed) fibre = 0.0;
    const Six& e = row.strain;
    const double ev = e[0] + e[1] + e[2];
    const double matrix[6] = {2.0 * g * (e[0] - ev / 3.0) + bulk * ev, 2.0 * g * (e[1] - ev / 3.0) + bulk * ev,
                              2.0 * g * (e[2] - ev / 3.0) + bulk * ev, g * e[3], g * e[4], g * e[5]};
    const double nn[6] = {nv[0] * nv[0], nv[1] * nv[1], 0.0, nv[0] * nv[1], 0.0, 0.0};
    for (size_t i = 0; i < 6; ++i)
      EXPECT_NEAR(row.corotational_stress[i], (1.0 - eta) * matrix[i] + eta * fibre * nn[i], 1e-9 * limit)
          << "l " << l << " component " << i;
    EXPECT_EQ(row.history[2], failed ? 1.0 : 0.0) << "l " << l;
  }
  EXPECT_TRUE(failed) << "the path passes the fibre's failure stress";
}

// Johnson-Cook's rate factor 1 + C ln(rate / eps0) on the filtered
// equivalent deviatoric strain rate rate_n = 0.9 rate_n-1 + 0.1 r_n, r_n
// = 2/3 de11 / dt under uniaxial strain. Perfectly plastic (B = 0), no
// heating: the von Mises stress of every plastic step is A times the factor.
TEST_F(ClosedFormResponse, JohnsonCookRateFactor) {
  Material m = table_material(2);
  const double a = slot(m.prm.data(), jc::a), c = 0.02, eps0 = 1.0;
  set_slot(m.prm.data(), jc::b, 0.0);  // B
  set_slot(m.prm.data(), jc::c, c);
  set_slot(m.prm.data(), jc::eps0, eps0);
  for (double rate : {1e2, 1e4}) {
    SCOPED_TRACE(rate);
    PointDriver driver(m);
    const double dt = 2e-4 / rate;  // 50 steps to 0.01
    double filtered = 0.0, last = 0.0;
    int plastic = 0;
    for (int n = 1; n <= 50; ++n) {
      const Row row = driver.step(uniaxial_strain(1.0 + 2e-4 * n), identity, dt);
      const double de = row.strain[0] - last;
      last = row.strain[0];
      filtered = 0.9 * filtered + 0.1 * (2.0 / 3.0) * de / dt;
      EXPECT_NEAR(row.history[1], filtered, 1e-9 * filtered) << n;
      if (row.history[0] == 0.0) continue;
      ++plastic;
      const double factor = filtered > eps0 ? 1.0 + c * std::log(filtered / eps0) : 1.0;
      EXPECT_NEAR(std::fabs(row.stress[0] - row.stress[1]), a * factor, 1e-9 * a) << n;
    }
    EXPECT_GT(plastic, 20);
  }
}

}  // namespace closed_form_response_test
