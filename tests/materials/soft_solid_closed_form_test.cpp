// Closed-form responses of the dispersed-fibre tissue (type 30), the
// Mooney-Rivlin rubber's Maxwell elements (type 28) and the Bergstrom-Boyce
// rubber (type 40) through the single-point driver.
//
// Both are total-strain hyperelastic laws in F: on a stretch U with
// principal axes along the global axes (turned rigidly by R on top) their
// corotational stress follows from the principal stretches alone, which is
// what these tests write out in scalar form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "material_point_driver.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_tissue.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace soft_solid_closed_form_test {

using namespace material_driver;
using verification::table_material;

class SoftSolidClosedForm : public verification::DriverTest<> {};

Nine diagonal(const double l[3]) { return {l[0], 0, 0, 0, l[1], 0, 0, 0, l[2]}; }

// ---------------------------------------------------------------- tissue --

// One fibre family of the tissue in global axes: the dispersed structure
// tensor ka m m + kb q q + kc e3 e3, m at angle phi in the 1-2 plane and q
// normal to it in that plane.
struct Family {
  double h[3][3];
};

Family family(double phi, double ka, double kb, double kc) {
  const double m[3] = {std::cos(phi), std::sin(phi), 0.0}, q[3] = {-std::sin(phi), std::cos(phi), 0.0};
  Family f{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f.h[i][j] = ka * m[i] * m[j] + kb * q[i] * q[j];
  f.h[2][2] += kc;
  return f;
}

// The tissue's Cauchy stress (unrotated frame) at the principal stretches
// l: the neo-Hookean matrix, the volumetric term kappa (J^2 - 1) and each
// family's fibre factor g(I4b) on its dispersed structure tensor, from the
// second-kind stress S by l_i l_j S_ij / J.
template <class FibreLaw>
Six tissue_stress(const double l[3], double mu, double kappa, const std::vector<Family>& families,
                  FibreLaw fibre) {
  const double j = l[0] * l[1] * l[2], jm23 = std::pow(j, -2.0 / 3.0);
  const double c[3] = {l[0] * l[0], l[1] * l[1], l[2] * l[2]};
  const double i1 = c[0] + c[1] + c[2];
  double s[3][3] = {};
  for (int i = 0; i < 3; ++i) s[i][i] = 2.0 * mu * jm23 * (1.0 - i1 / (3.0 * c[i])) + kappa * (j * j - 1.0) / c[i];
  for (const Family& f : families) {
    const double i4 = f.h[0][0] * c[0] + f.h[1][1] * c[1] + f.h[2][2] * c[2];
    const double g = fibre(jm23 * i4);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) s[i][k] += jm23 * g * (f.h[i][k] - (i == k ? i4 / (3.0 * c[i]) : 0.0));
  }
  auto cauchy = [&](int i, int k) { return l[i] * l[k] * s[i][k] / j; };
  return {cauchy(0, 0), cauchy(1, 1), cauchy(2, 2), cauchy(0, 1), cauchy(1, 2), cauchy(0, 2)};
}

// The table's two exponential families at +-theta about the axis a (turned
// 30 degrees in the 1-2 plane) with dispersion zeta, f; three unequal
// stretches in tension and in compression (fibres shortened: g < 0), under
// a rigid turn about a fixed axis.
TEST_F(SoftSolidClosedForm, TissueTwoExponentialFamilies) {
  const Material m = table_material(30);
  const double mu = slot(m.prm.data(), tissue::mu), zeta = slot(m.prm.data(), tissue::zeta),
               f = slot(m.prm.data(), tissue::f), kappa = slot(m.prm.data(), tissue::kappa);
  const double k1 = slot(m.prm.data(), tissue::k1), k2 = slot(m.prm.data(), tissue::k2),
               theta = slot(m.prm.data(), tissue::theta);
  const double x = std::exp(-2.0 * zeta * zeta);
  const double ka = 0.5 * (1.0 + x), kb = f * (1.0 - x) / 2.0, kc = (1.0 - f) * (1.0 - x) / 2.0;
  const double axis_angle = 0.5236;  // the table's axis a
  const std::vector<Family> families = {family(axis_angle - theta, ka, kb, kc),
                                        family(axis_angle + theta, ka, kb, kc)};
  auto exponential = [&](double i4b) { return k1 * (std::exp(k2 * (i4b - 1.0) / 2.0) - 1.0) / std::sqrt(i4b); };
  const double turn_axis[3] = {0.48, 0.6, 0.64};
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    PointDriver driver(m);
    bool shortened = false;
    for (int n = 1; n <= 30; ++n) {
      const double e = sign * 0.25 * n / 30;
      const double l[3] = {1.0 + e, 1.0 - 0.4 * e, 1.0 + 0.1 * e};
      const Row row = driver.step(diagonal(l), rotation(turn_axis, 0.05 * n), 1e-4);
      const Six want = tissue_stress(l, mu, kappa, families, exponential);
      const double scale = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2]), mu});
      for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(row.corotational_stress[i], want[i], 1e-8 * scale) << "step " << n << " component " << i;
      const double i4 = families[0].h[0][0] * l[0] * l[0] + families[0].h[1][1] * l[1] * l[1];
      shortened = shortened || i4 < 0.9;
    }
    if (sign < 0.0) {
      EXPECT_TRUE(shortened) << "the compression path shortens the fibres";
    }
  }
}

// One crimped family along the global axis 1 without dispersion (zeta = 0:
// ka = 1): under uniaxial strain l the fibre stretch is l^(2/3) (isochoric).
// Past the straightening stretch ls = w / v the fibre factor is the
// straight fibre's (l - ls) Ef / l + (ls - 1) Gc / (l ls); below it the
// crimped factor rises from 0 and meets it continuously at ls.
TEST_F(SoftSolidClosedForm, TissueCrimpedFibreStraightens) {
  const double pi = 3.14159265358979323846, pi2 = pi * pi;
  const double mu = 1e4, kappa = 1e6, v = 0.1, w0 = 0.01, ef = 1e6;
  Material m = verification::block(30, {{1, 1000}, {2, mu}, {7, 0.0}, {8, 0.5}, {9, kappa}, {15, 1}, {16, v},
                                        {17, w0}, {18, ef}, {19, 1}, {21, 1}, {43, ef / 2.0}, {44, kappa}});
  m.initial_history = {{1, 1.0}, {5, 1.0}};  // a = e1, b = e2
  const double w = std::sqrt(v * v + (2.0 * pi * w0) * (2.0 * pi * w0)), ls = w / v;
  const double gc =
      ef / ((v / w) * (v / w) + (w - v) * v / (w * w) * (37.0 / (6.0 * pi2) + 1.0 + 2.0 * (w / pi) * (w / pi)));
  auto straight = [&](double i4b) {
    const double lf = std::sqrt(i4b);
    return (lf - ls) * ef / lf + (ls - 1.0) * gc / (lf * ls);
  };
  const std::vector<Family> along_x = {family(0.0, 1.0, 0.0, 0.0)};
  const std::vector<Family> none;
  PointDriver driver(m);
  double last_fibre = 0.0, last_l = 1.0;
  int straight_steps = 0;
  for (int n = 1; n <= 80; ++n) {
    const double l = 1.0 + 0.4 * n / 80;
    const Row row = driver.step(uniaxial_strain(l), identity, 1e-4);
    const double stretches[3] = {l, 1.0, 1.0};
    // The fibre's share of sigma_11: the stress less the matrix's.
    const double matrix = tissue_stress(stretches, mu, kappa, none, [](double) { return 0.0; })[0];
    const double fibre = row.corotational_stress[0] - matrix;
    const double lf = std::pow(l, 2.0 / 3.0);
    if (lf >= ls) {
      ++straight_steps;
      const double want = tissue_stress(stretches, mu, kappa, along_x, straight)[0] - matrix;
      EXPECT_NEAR(fibre, want, 1e-9 * ef) << "l " << l;
    } else {
      EXPECT_GT(fibre, 0.0) << "l " << l;
      EXPECT_GT(fibre, last_fibre) << "l " << l;
    }
    // Continuity across ls: the step's change stays within the straight
    // fibre's slope times the step (plus the matrix-free pressure share).
    EXPECT_LT(fibre - last_fibre, 2.0 * ef * (l - last_l)) << "l " << l;
    last_fibre = fibre;
    last_l = l;
    EXPECT_NEAR(row.corotational_stress[3], 0.0, 1e-9 * ef);
  }
  EXPECT_GT(straight_steps, 10) << "the path passes the straightening stretch";
}

// ------------------------------------------------------- Mooney-Rivlin --

// The Mooney-Rivlin rubber's Maxwell elements at 1/s and 1e4/s: uniaxial
// strain in equal stretch ratios e^k a step, whose midpoint strain
// increment (U_new - U_old) (1/U_new + 1/U_old) / 2 = sinh(k) is the same
// every step. At its rate r each element's filtered deviatoric rate after
// n steps is r (1 - x^n), x = exp(-dt / beta), and sigma_11 - sigma_22 is
// the elastic H1 = 2 C1 (a1 - a3) - 2 C2 (1/a1 - 1/a3) plus the sum of
// 2 G_i r (1 - x_i^n).
TEST_F(SoftSolidClosedForm, MooneyRivlinMaxwellElementsAtTwoRates) {
  const Material m = table_material(28);
  const double c1 = slot(m.prm.data(), mooney::c1), c2 = slot(m.prm.data(), mooney::c2);
  const double g[2] = {slot(m.prm.data(), mooney::maxwell_g(0)),
                       slot(m.prm.data(), mooney::maxwell_g(1))},
               beta[2] = {slot(m.prm.data(), mooney::maxwell_beta(0)),
                          slot(m.prm.data(), mooney::maxwell_beta(1))};
  ASSERT_GT(g[1], 0.0);
  ASSERT_EQ(slot(m.prm.data(), mooney::maxwell_g(2)), 0.0) << "two Maxwell elements";
  const double step = 1e-3;  // logarithmic strain per step
  for (double rate : {1.0, 1e4}) {
    SCOPED_TRACE(rate);
    PointDriver driver(m);
    const double dt = step / rate, r = std::sinh(step) / dt;
    for (int n = 1; n <= 50; ++n) {
      const double l = std::exp(step * n);
      const Row row = driver.step(uniaxial_strain(l), identity, dt);
      const double a1 = std::pow(l, 4.0 / 3.0), a3 = std::pow(l, -2.0 / 3.0);
      double want = 2.0 * c1 * (a1 - a3) - 2.0 * c2 * (1.0 / a1 - 1.0 / a3);
      double viscous = 0.0;
      for (int i = 0; i < 2; ++i) viscous += 2.0 * g[i] * r * (1.0 - std::pow(std::exp(-dt / beta[i]), n));
      want += viscous;
      const Six& s = row.corotational_stress;
      EXPECT_NEAR(s[0] - s[1], want, 1e-8 * std::max(std::fabs(want), 2.0 * (c1 + c2))) << n;
      EXPECT_NEAR(s[1], s[2], 1e-8 * std::max(std::fabs(want), 2.0 * (c1 + c2))) << n;
    }
  }
}

// ------------------------------------------------------- Bergstrom-Boyce --

// The approximation of the inverse Langevin function the model uses.
double inverse_langevin_approx(double y) {
  if (std::fabs(y) < 0.8413599729537964) return 1.314460039138794 * std::tan(1.589859962463379 * y) + 0.912090003490448 * y;
  if (std::fabs(y) < 1.0) return 1.0 / ((y > 0.0 ? 1.0 : -1.0) - y);
  return 100.0;
}

// Uniaxial strain F = diag(l, 1, 1): J = l, the isochoric C has l^(4/3) and
// l^(-2/3), the chain stretch L = sqrt((l^(4/3) + 2 l^(-2/3)) / 3) and
// network A's stress difference mu (1 - s) / (J L) Li(L / lock) / Li(1 /
// lock) (l^(4/3) - l^(-2/3)).
double chain_stretch(double l) {
  return std::sqrt((std::pow(l, 4.0 / 3.0) + 2.0 * std::pow(l, -2.0 / 3.0)) / 3.0);
}
double network_a_difference(double l, double mu, double lock, double soft) {
  const double chain = chain_stretch(l);
  return mu * (1.0 - soft) / (l * chain) * inverse_langevin_approx(chain / lock) /
         inverse_langevin_approx(1.0 / lock) * (std::pow(l, 4.0 / 3.0) - std::pow(l, -2.0 / 3.0));
}

// Without softening and damage and with an unfiltered rate (cdec = 0), a
// constant-rate uniaxial strain at 10/s and 10^4/s: the mean stress is K
// times the volumetric strain, and sigma_11 - sigma_22 is network A's
// difference plus the viscous network's flow stress t = (g / (gamma0 (L -
// 1 + xi)^B))^(1/m) tau0 with the equivalent rate g = 2/3 de11/dt, so the
// two rates differ by the rate factor 1000^(1/m) in t.
TEST_F(SoftSolidClosedForm, BergstromBoyceNetworksAndRateFactor) {
  Material m = table_material(40);
  set_slot(m.prm.data(), bergstrom_boyce::a0, 0.0);    // a0: no softening
  set_slot(m.prm.data(), bergstrom_boyce::cdec, 0.0);  // cdec: no filter
  set_slot(m.prm.data(), bergstrom_boyce::wc, 0.0);    // Wc: no damage
  const double mu = slot(m.prm.data(), bergstrom_boyce::mu),
               lock = slot(m.prm.data(), bergstrom_boyce::lam_lock),
               gamma0 = slot(m.prm.data(), bergstrom_boyce::gamma0),
               xi = slot(m.prm.data(), bergstrom_boyce::xi),
               b = slot(m.prm.data(), bergstrom_boyce::b);
  const double tau0 = slot(m.prm.data(), bergstrom_boyce::tau0),
               rate_exponent = slot(m.prm.data(), bergstrom_boyce::m),
               bulk = slot(m.prm.data(), slot_bulk_modulus);
  ASSERT_EQ(slot(m.prm.data(), bergstrom_boyce::q), 0.0) << "Q = 0: the flow stress is tau0";
  double flow_at[2] = {0.0, 0.0};
  int which = 0;
  for (double rate : {10.0, 1e4}) {
    SCOPED_TRACE(rate);
    PointDriver driver(m);
    const double dt = 1e-3 / rate;  // 60 steps to a strain of 0.06
    double last = 0.0;
    for (int n = 1; n <= 60; ++n) {
      const double l = std::exp(1e-3 * n);
      const Row row = driver.step(uniaxial_strain(l), identity, dt);
      const Six& s = row.corotational_stress;
      const double de = row.strain[0] - last;
      last = row.strain[0];
      const double g = 2.0 / 3.0 * de / dt;
      const double chain = chain_stretch(l);
      const double t = std::pow(g / (gamma0 * std::pow(chain - 1.0 + xi, b)), 1.0 / rate_exponent) * tau0;
      const double scale = std::max(mu, t);
      EXPECT_NEAR(s[0] - s[1], network_a_difference(l, mu, lock, 0.0) + t, 1e-8 * scale) << n;
      EXPECT_NEAR(s[1], s[2], 1e-9 * scale) << n;
      EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, bulk * row.strain[0], 1e-9 * bulk * row.strain[0] + 1e-8 * scale);
      EXPECT_NEAR(row.history[2], chain, 1e-12) << "chain stretch of the step";
      EXPECT_NEAR(row.history[6], 2.0 / 3.0 * de / dt, 1e-9 * g) << "filtered rate 11";
      if (n == 60) flow_at[which] = t;
    }
    ++which;
  }
  EXPECT_NEAR(flow_at[1] / flow_at[0], std::pow(1e3, 1.0 / rate_exponent), 1e-6);
}

// Softening with a1 = 0: while the chain stretch grows, vf_max - s shrinks
// by the factor 1 - a0 dL each step, so on loading vf_max - s = vf_max
// times the product of those factors; it holds on unloading (network A's
// stress keeps the reduced modulus 1 - s) and grows again only where L
// passes its last value. Rate-free: gamma0 = 0 switches network B off.
TEST_F(SoftSolidClosedForm, BergstromBoyceSofteningOnLoadingOnly) {
  Material m = table_material(40);
  set_slot(m.prm.data(), bergstrom_boyce::a0,
           20.0);  // a0: fast softening (uniaxial strain moves L little)
  set_slot(m.prm.data(), bergstrom_boyce::a1, 0.0);      // a1
  set_slot(m.prm.data(), bergstrom_boyce::gamma0, 0.0);  // gamma0: no viscous network
  set_slot(m.prm.data(), bergstrom_boyce::wc, 0.0);      // no damage
  const double mu = slot(m.prm.data(), bergstrom_boyce::mu),
               lock = slot(m.prm.data(), bergstrom_boyce::lam_lock),
               a0 = slot(m.prm.data(), bergstrom_boyce::a0),
               vf_max = slot(m.prm.data(), bergstrom_boyce::vf_max);
  PointDriver driver(m);
  double remaining = vf_max, last_chain = 1.0;
  for (int n = 1; n <= 90; ++n) {
    // To l = 1.5, back to 1.2 and up again to 1.4.
    const double l = n <= 40 ? 1.0 + 0.5 * n / 40 : n <= 60 ? 1.5 - 0.3 * (n - 40) / 20 : 1.2 + 0.2 * (n - 60) / 30;
    const Row row = driver.step(uniaxial_strain(l), identity, 1e-4);
    const double chain = chain_stretch(l);
    remaining *= 1.0 - a0 * std::max(chain - last_chain, 0.0);
    last_chain = chain;
    const double soft = vf_max - remaining;
    EXPECT_NEAR(row.history[0], soft, 1e-12) << "l " << l;
    const Six& s = row.corotational_stress;
    EXPECT_NEAR(s[0] - s[1], network_a_difference(l, mu, lock, soft), 1e-9 * mu) << "l " << l;
  }
  EXPECT_GT(driver.state().history[0], 0.1) << "the path softens the network";
}

}  // namespace soft_solid_closed_form_test
