// The Mooney-Rivlin rubber (28) and the cable (35) at a single integration
// point: closed forms of the elastic response, the Maxwell elements, the
// tension-only fibres, the stiffness values and objectivity under a rigid
// rotation of the deformation gradient.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_cable.h"
#include "materials/mat_mooney_rivlin.h"
#include "point_driver.h"
#include "rigid_rotation.h"

namespace hyperelastic_models_test {

using Nine = rigid_rotation::Nine;

using rigid_rotation::product;

// A rotation of 40 degrees about the axis (1, 2, 2) / 3.
Nine rotation() {
  // The components form a unit vector (1/9 + 4/9 + 4/9 = 1). An oblique axis mixes the three
  // directions, so an error in one component cannot hide.
  const double n[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
  return rigid_rotation::about(n, 40.0 * 3.14159265358979 / 180.0);
}

// Holds one rubber point. Without a call to maxwell() the pairs stay at zero and the response is
// elastic; history and k4 persist between updates of the same object.
struct Rubber {
  std::array<double, 100> prm{};
  std::array<double, 61> his{};
  std::array<double, 6> sig{};
  double k4 = 1.0;
  Rubber(double c1, double c2, double bulk) {
    set_slot(prm.data(), slot_density, 1100.0);
    set_slot(prm.data(), slot_youngs_modulus, 6.0 * (c1 + c2));  // as the material report leaves it
    set_slot(prm.data(), slot_bulk_modulus, bulk);
    set_slot(prm.data(), mooney::c1, c1);
    set_slot(prm.data(), mooney::c2, c2);
  }
  // The pair index i counts from zero.
  void maxwell(int i, double g, double beta) {
    set_slot(prm.data(), mooney::maxwell_g(i), g);
    set_slot(prm.data(), mooney::maxwell_beta(i), beta);
  }
  // The gradient f holds the whole deformation, stored by columns, while deps is only the current
  // increment. The two are passed separately, so a test can load the viscous part without any
  // elastic stretch.
  void update(const Six& eps, const Six& deps, const Nine& f) {
    mat_mooney_rivlin(eps.data(), deps.data(), sig.data(), f.data(), his.data(), prm.data(), k4);
  }
};

class HyperelasticTest : public MaterialPointTest {};

TEST_F(HyperelasticTest, MooneyRivlinElasticResponse) {
  struct Case {
    double lambda;  // isochoric stretch along x
    const char* why;
  };
  const Case cases[] = {{1.0, "undeformed: zero stress"}, {1.3, "stretched"}, {0.7, "compressed"}};
  // A Maxwell pair is set below as well, so the untouched history and k4 show that this tiny step
  // really skips the viscous update.
  step_clock.step = 1e-20;  // first step: elastic part only
  for (const Case& c : cases) {
    Rubber r(0.4e6, 0.1e6, 1e9);
    r.maxwell(0, 1e6, 1e-3);
    // The transverse stretch 1 / sqrt(l) keeps the volume: l * t * t = 1. The large bulk modulus
    // therefore adds no pressure.
    const double l = c.lambda, t = 1.0 / std::sqrt(l);
    r.update({std::log(l), std::log(t), std::log(t), 0, 0, 0}, {}, {l, 0, 0, 0, t, 0, 0, 0, t});
    // The incompressible Mooney-Rivlin stress difference, free of any pressure. For l = 1.3 it is
    // 2 * 0.9208 * 4.769e5, about 8.78e5.
    const double expected = 2.0 * (l * l - 1.0 / l) * (0.4e6 + 0.1e6 / l);
    EXPECT_NEAR(r.sig[0] - r.sig[1], expected, 1e-6 * (1.0 + std::fabs(expected))) << c.why;
    // Two equal principal stretches: the closed-form eigen-solution keeps
    // about seven digits.
    const double scale = 1e-6 * (1.0 + std::fabs(expected));
    EXPECT_NEAR(r.sig[1], r.sig[2], scale) << c.why;
    EXPECT_NEAR(r.sig[3], 0.0, scale) << c.why;
    // With the volume unchanged the stress must be purely deviatoric, so its trace vanishes.
    EXPECT_NEAR(r.sig[0] + r.sig[1] + r.sig[2], 0.0, 1e-6 * (1.0 + std::fabs(expected))) << c.why;
    EXPECT_EQ(r.k4, 1.0) << c.why << ": no Maxwell update at the first step";
    for (double h : r.his) EXPECT_EQ(h, 0.0) << c.why;
  }
}

TEST_F(HyperelasticTest, MooneyRivlinMaxwellElements) {
  struct Case {
    double g1, beta1, g2, beta2;
    double viscous_11;  // expected viscous stress 11 after one step
    double k4;
    const char* why;
  };
  const double dt = 1e-6, rate = 100.0;  // deviatoric increment 11 of rate dt
  // The decay over one step: exp(-0.01), about 0.990. The filtered case thus reaches only 1 - x1,
  // about 1 %, of the stress at beta 0: about 3.98e6 instead of 4e8.
  const double x1 = std::exp(-dt / 1e-4);
  // The expected k4 is the smallest decay factor of the active pairs. A pair with beta 0 has
  // factor 0, so it sets k4 even beside a pair that decays slowly.
  const Case cases[] = {
      {0.0, 1e-4, 5e6, 1e-4, 0.0, 1.0, "G1 = 0: no viscous stress, whatever the later pairs"},
      {2e6, 0.0, 0.0, 0.0, 2.0 * 2e6 * rate, 0.0, "beta 0: follows the current rate"},
      {2e6, 1e-4, 0.0, 0.0, 2.0 * 2e6 * (1.0 - x1) * rate, x1, "filtered rate"},
      {2e6, 1e-4, 1e6, 0.0, 2.0 * 2e6 * (1.0 - x1) * rate + 2.0 * 1e6 * rate, 0.0,
       "two elements, the smallest factor"},
  };
  step_clock.step = dt;
  for (const Case& c : cases) {
    Rubber r(0.4e6, 0.1e6, 1e9);
    r.maxwell(0, c.g1, c.beta1);
    r.maxwell(1, c.g2, c.beta2);
    // A pure deviatoric increment (2, -1, -1) * rate dt / 2.
    const Six deps{rate * dt, -0.5 * rate * dt, -0.5 * rate * dt, 0, 0, 0};
    // Zero strain and an identity gradient remove the elastic stress, so sig holds the viscous
    // stress alone.
    r.update({}, deps, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_NEAR(r.sig[0], c.viscous_11, 1e-9 * (1.0 + std::fabs(c.viscous_11))) << c.why;
    EXPECT_DOUBLE_EQ(r.k4, c.k4) << c.why;
    // Viscous work: sigma_v : de with de = deps.
    const double work = c.viscous_11 * deps[0] + 2.0 * (-0.5 * c.viscous_11) * deps[1];
    // The two transverse directions carry half the stress and half the strain of direction 11,
    // each a quarter of its work, so the total is 1.5 times the 11 term. The filtered case gives
    // 1.5 * 3.98e6 * 1e-4, about 597.
    EXPECT_NEAR(r.his[60], work, 1e-9 * (1.0 + std::fabs(work))) << c.why;
  }
}

TEST_F(HyperelasticTest, MooneyRivlinSetUpDampingTerm) {
  Rubber r(0.4e6, 0.1e6, 2e9);
  r.maxwell(0, 1e6, 1e-3);
  r.maxwell(1, 3e6, 1e-2);
  // Pairs 2 to 8 stay zero, so the sum must not stop at the first empty pair.
  r.maxwell(9, 1e6, 1e-2);  // every pair counts at set-up
  double s3 = 0.0;
  init_mat_mooney_rivlin(r.prm.data(), s3);
  // The moduli add up to 1e6 + 3e6 + 1e6 = 5e6, and the betas do not enter. With a root of about
  // 2.10e6 the result is near 2.38.
  EXPECT_DOUBLE_EQ(s3, 5e6 / std::sqrt(2.0 * 2e9 * 1100.0));
}

TEST_F(HyperelasticTest, MooneyRivlinIsObjective) {
  step_clock.step = 1e-6;
  // Symmetric, so it is a pure stretch; the rotation is multiplied in from the left only for the
  // turned rubber.
  const Nine u{1.2, 0.05, 0.02, 0.05, 0.9, -0.03, 0.02, -0.03, 0.95};
  const Six eps{0.18, -0.1, -0.05, 0.1, -0.06, 0.04}, deps{1e-3, -4e-4, -2e-4, 3e-4, 1e-4, 0};
  Rubber plain(0.4e6, 0.1e6, 1e9), turned(0.4e6, 0.1e6, 1e9);
  plain.maxwell(0, 1e6, 1e-4);
  turned.maxwell(0, 1e6, 1e-4);
  plain.update(eps, deps, u);
  turned.update(eps, deps, product(rotation(), u));
  // Both rubbers get the same strains, and their stresses are compared component by component
  // without turning them back: a rotation in f alone must change neither stress, history nor k4.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.sig[i], plain.sig[i], 1e-6) << i;
  for (size_t i = 0; i < plain.his.size(); ++i) EXPECT_NEAR(turned.his[i], plain.his[i], 1e-9) << i;
  EXPECT_EQ(turned.k4, plain.k4);
}

// ---- cable (35) -------------------------------------------------------------------

struct Cable {
  // The cable has no history: its stress and stiffness follow from the current strain and stretch,
  // so a single call is enough for each case.
  std::array<double, 100> prm{};
  std::array<double, 6> sig{};
  double k1 = 0.0, k2 = 0.0;
  Cable() {
    set_slot(prm.data(), slot_density, 1500.0);
    set_slot(prm.data(), slot_youngs_modulus, 1e8);
    set_slot(prm.data(), slot_poissons_ratio, 0.3);
    set_slot(prm.data(), cable::ef, 5e9);
    set_slot(prm.data(), cable::ef2, 2e10);
    set_slot(prm.data(), slot_shear_modulus, 1e8 / 2.6);
    set_slot(prm.data(), slot_bulk_modulus, 1e8 / 1.2);
  }
  double g() const { return slot(prm.data(), slot_shear_modulus); }
  double k() const { return slot(prm.data(), slot_bulk_modulus); }
};

TEST(CableModel, TensionAddsTheFibreLawCompressionIsTheMatrixAlone) {
  struct Case {
    double lambda;
    const char* why;
  };
  const Case cases[] = {{1.05, "tension"}, {0.95, "compression"}, {1.0, "unstretched"}};
  for (const Case& c : cases) {
    Cable m;
    const double e = std::log(c.lambda);
    const Six eps{e, 0, 0, 0, 0, 0};
    const Six u{c.lambda, 1, 1, 0, 0, 0};
    mat_cable(eps.data(), u.data(), m.sig.data(), m.prm.data(), m.k1, m.k2);
    // The deviatoric part of a single strain e is 2e/3 along x and -e/3 across it; the bulk term K
    // e is the same in both directions.
    const double matrix11 = 2.0 * m.g() * (2.0 * e / 3.0) + m.k() * e;
    const double matrix22 = 2.0 * m.g() * (-e / 3.0) + m.k() * e;
    // Linear and quadratic fibre terms act in tension only. For a stretch of 1.05, e is about
    // 0.0488 and the fibre adds about 2.44e8 + 0.48e8 = 2.92e8.
    const double fibre = e > 0.0 ? 5e9 * e + 2e10 * e * e : 0.0;
    EXPECT_NEAR(m.sig[0], matrix11 + fibre, 1e-6 * (1.0 + std::fabs(matrix11 + fibre))) << c.why;
    // The fixed part of the tolerance is needed at stretch 1, where the relative part is zero.
    EXPECT_NEAR(m.sig[1], matrix22, 1e-6 * std::fabs(matrix11 + fibre) + 1e-3) << c.why;
    EXPECT_NEAR(m.sig[2], matrix22, 1e-6 * std::fabs(matrix11 + fibre) + 1e-3) << c.why;
    // The stiffness grows with the largest tensile strain and falls back to its unstretched value
    // in compression.
    const double largest = std::max(e, 0.0);
    EXPECT_NEAR(m.k1, 0.5 * 5e9 + m.g() + 2e10 * largest, 1e-9 * m.k1) << c.why;
    EXPECT_NEAR(m.k2, 5e9 / 3.0 + m.k() + 2e10 * largest, 1e-9 * m.k2) << c.why;
  }
}

TEST(CableModel, FibresFollowTheTurnedStretchDirections) {
  // The same stretch along a turned direction gives the turned stress.
  const Nine r = rotation();
  const double l = 1.04, e = std::log(l);
  Cable plain, turned;
  const Six eps{e, 0, 0, 0, 0, 0}, u{l, 1, 1, 0, 0, 0};
  mat_cable(eps.data(), u.data(), plain.sig.data(), plain.prm.data(), plain.k1, plain.k2);
  // U' = R U R^T and eps' = R eps R^T (engineering shears).
  auto turn = [&](const Six& t, bool engineering) {
    // Engineering shears are twice the tensor components, so they are halved before the turn and
    // doubled again on the way out. Stretch and stress hold tensor shears and pass through with f
    // = 1.
    const double f = engineering ? 0.5 : 1.0;
    const double m[3][3] = {{t[0], f * t[3], f * t[5]}, {f * t[3], t[1], f * t[4]}, {f * t[5], f * t[4], t[2]}};
    double o[3][3] = {};
    // Computes R m R^T; R is stored by columns, hence the index i + 3 * a.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) o[i][j] += r[i + 3 * a] * m[a][b] * r[j + 3 * b];
    return Six{o[0][0], o[1][1], o[2][2], o[0][1] / f, o[1][2] / f, o[0][2] / f};
  };
  const Six eps2 = turn(eps, true), u2 = turn(u, false);
  mat_cable(eps2.data(), u2.data(), turned.sig.data(), turned.prm.data(), turned.k1, turned.k2);
  // Here the strain and stretch themselves were turned, so the stress must turn with them, unlike
  // in the rubber's rotation test.
  const Six expected = turn(plain.sig, false);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.sig[i], expected[i], 1e-5 * plain.sig[0]) << i;  // two equal stretches
  // A stiffness is a scalar and must not depend on the direction of the stretch.
  EXPECT_NEAR(turned.k1, plain.k1, 1e-9 * plain.k1);
}

TEST(CableModel, SetUpStiffness) {
  Cable m;
  double s1 = 0.0, s2 = 0.0;
  init_mat_cable(m.prm.data(), s1, s2);
  // The set-up values equal what the update gives for an unstretched cable, where the
  // strain-dependent term vanishes.
  EXPECT_DOUBLE_EQ(s1, 0.5 * 5e9 + m.g());
  EXPECT_DOUBLE_EQ(s2, 5e9 / 3.0 + m.k());
}

}  // namespace hyperelastic_models_test
