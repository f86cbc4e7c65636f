// The eight-chain rubber (40) and the dispersed-fibre soft tissue (30) at a
// single integration point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>

#include "materials/mat_eight_chain.h"
#include "materials/mat_tissue.h"
#include "point_driver.h"
#include "rigid_rotation.h"

namespace rubber_tissue_models_test {

using Nine = rigid_rotation::Nine;

// Tests two material models by calling their set-up and update routines directly, mostly through
// the small holders EightChain and Tissue. Each holder owns its parameters, history and stress;
// its constructor fills the slots and then runs the set-up, so an update starts from an
// initialised history. Several tests change a slot or a history value between construction and
// update, or run two holders side by side so that their difference isolates one contribution. The
// inherited fixture supplies the time step of 1e-6 used for the rates.
class RubberTissueTest : public MaterialPointTest {};

// Written column by column: the first three numbers are the image of the x axis, so a positive
// angle turns x towards y.
Nine turn_about_z(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, s, 0, -s, c, 0, 0, 0, 1};
}

// ---- eight-chain rubber (40) -------------------------------------------------------

struct EightChain {
  std::array<double, 100> prm{};
  std::array<double, 12> his{};
  std::array<double, 6> sig{};
  double k4 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int32_t nfail = 0;
  // The slots must be filled before the set-up call at the end, which derives b_ref from them and
  // returns s1 to s3. A test that changes a slot later does not repeat this set-up.
  EightChain() {
    namespace bb = bergstrom_boyce;
    at(slot_density) = 1100.0;
    at(slot_youngs_modulus) = 3e6;  // 3 mu
    at(slot_poissons_ratio) = 0.49;
    at(bb::mu) = 1e6;
    at(bb::lam_lock) = 3.0;
    at(bb::a0) = 0.5;
    at(bb::a1) = 1.0;
    at(bb::vf_max) = 0.3;
    at(bb::gamma0) = 1.0;
    at(bb::xi) = 0.0;
    at(bb::b) = -1.0;
    at(bb::tau0) = 2e5;
    at(bb::m) = 2.0;
    at(bb::erode) = 1.0;
    at(slot_shear_modulus) = 1e6;
    at(slot_bulk_modulus) = 1e9;
    init_mat_bergstrom_boyce(prm.data(), his.data(), s1, s2, s3);
  }
  // Slots count from 1 and the array from 0, so slot 1 is prm[0]. The returned reference lets
  // tests assign through it.
  double& at(int32_t k) { return prm[static_cast<size_t>(k - 1)]; }
  // The history object is a view onto his: a value written through a temporary h() stays there for
  // the next update.
  bergstrom_boyce::History h() { return bergstrom_boyce::History(his.data()); }
  void update(const Six& eps, const Six& deps, const Nine& f) {
    mat_bergstrom_boyce(eps.data(), deps.data(), sig.data(), f.data(), his.data(), prm.data(), 1.0,
                        k4, nfail);
  }
};

TEST_F(RubberTissueTest, EightChainSetUp) {
  EightChain m;
  EXPECT_DOUBLE_EQ(m.s1, 20e6);
  EXPECT_DOUBLE_EQ(m.s2, 1e9);
  // With these parameters the factor is 2e5 / sqrt(2.2e12), about 0.135.
  EXPECT_DOUBLE_EQ(m.s3, 2e5 / std::sqrt(2.0 * 1100.0 * 1e9));
  EXPECT_DOUBLE_EQ(m.at(bergstrom_boyce::b_ref), inverse_langevin(1.0 / 3.0));
  EXPECT_EQ(m.h().chain, 1.0);
  EXPECT_EQ(inverse_langevin(1.0), 100.0) << "at the locking stretch";
  EXPECT_NEAR(inverse_langevin(0.9), 1.0 / (1.0 - 0.9), 1e-12);
}

TEST_F(RubberTissueTest, EightChainUndeformedHasNoNetworkAStress) {
  EightChain m;
  m.at(bergstrom_boyce::gamma0) = 0.0;  // no network B
  const Six eps{1e-3, 1e-3, 1e-3, 0, 0, 0};
  // The deformation gradient is the identity although eps has a trace of 3e-3. The expected 3e6 on
  // each normal, K times the trace, therefore shows that the pressure is taken from the strain,
  // while the undeformed chains add nothing.
  m.update(eps, {}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const double p = -1e9 * 3e-3;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.sig[static_cast<size_t>(i)], -p, 1e-6);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(m.sig[static_cast<size_t>(i)], 0.0, 1e-9);
  EXPECT_NEAR(m.h().energy, -0.5 * 3e-3 * p, 1e-6) << "energy measure of the pressure alone";
}

TEST_F(RubberTissueTest, EightChainViscousNetwork) {
  struct Case {
    double gamma0, xi, cdec;
    bool viscous;
    const char* why;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, false, "gamma0 = 0: no network B"},
      {1.0, 0.0, 0.0, true, "second flow law at L = 1 with xi = 0: finite"},
      {1.0, 0.1, 1e-5, true, "filtered rate"},
  };
  for (const Case& c : cases) {
    // The second holder gets the same increment with gamma0 = 0. Whatever the two share cancels in
    // the difference of their stresses, leaving the part of network B.
    EightChain m, elastic;
    m.at(bergstrom_boyce::gamma0) = c.gamma0;
    m.at(bergstrom_boyce::xi) = c.xi;
    m.at(bergstrom_boyce::cdec) = c.cdec;
    elastic.at(bergstrom_boyce::gamma0) = 0.0;
    const Six deps{1e-5, -1e-5, 0, 0, 0, 0};
    m.update({}, deps, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    elastic.update({}, deps, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    const double viscous = m.sig[0] - elastic.sig[0];
    EXPECT_TRUE(std::isfinite(viscous)) << c.why;
    if (c.viscous) EXPECT_GT(viscous, 0.0) << c.why;
    else EXPECT_EQ(viscous, 0.0) << c.why;
    // The filter keeps the share r of the old rate, which is zero here, and takes 1 - r of the new
    // one. For cdec = 1e-5, r = exp(-0.1) = 0.905, so the raw rate of 10 /s is stored as about
    // 0.95 /s; with cdec = 0 the full 10 /s is stored.
    const double r = c.cdec > 0.0 ? std::exp(-time_step / c.cdec) : 0.0;
    EXPECT_DOUBLE_EQ(m.k4, r) << c.why;
    EXPECT_NEAR(m.h().rate[0], (1.0 - r) * 1e-5 / time_step, 1e-9) << c.why << ": filtered rate 11";
  }
}

TEST_F(RubberTissueTest, EightChainFullDamageKeepsThePressure) {
  EightChain m;
  // Damage is preset to its full value, so the deviatoric stress must vanish while K times the
  // trace, 2e6, remains. With erode set to 1 the point is also reported as failed.
  m.h().damage = 1.0;
  const Six eps{2e-3, 0, 0, 1e-3, 0, 0};
  m.update(eps, {}, {1.002, 0, 0, 0.001, 1, 0, 0, 0, 1});
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(m.sig[static_cast<size_t>(i)], 1e9 * 2e-3);
  EXPECT_EQ(m.sig[3], 0.0);
  EXPECT_EQ(m.nfail, 1);
}

TEST_F(RubberTissueTest, EightChainIsObjective) {
  EightChain plain, turned;
  const Nine u{1.3, 0.05, 0, 0.05, 0.9, 0, 0, 0, 0.86};
  const Six eps{0.26, -0.1, -0.15, 0.1, 0, 0}, deps{1e-4, -5e-5, -5e-5, 2e-5, 0, 0};
  plain.update(eps, deps, u);
  // Both holders get identical strains and only the deformation gradient differs, by a turn of 0.7
  // rad. Equal stress components therefore mean that the stress is returned in a frame turning
  // with the material, not in the global one.
  turned.update(eps, deps, rigid_rotation::product(turn_about_z(0.7), u));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.sig[static_cast<size_t>(i)], plain.sig[static_cast<size_t>(i)], 1e-6 * std::fabs(plain.sig[0])) << i;
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(turned.his[static_cast<size_t>(i)], plain.his[static_cast<size_t>(i)], 1e-9 * (1.0 + std::fabs(plain.his[static_cast<size_t>(i)]))) << i;
}

// ---- dispersed-fibre tissue (30) ----------------------------------------------------

struct Tissue {
  std::array<double, 100> prm{};
  std::array<double, 12> his{};
  std::array<double, 6> sig{};
  double k1 = 0.0, k2 = 0.0;
  Tissue(double zeta, double k1_fibre) {
    set_slot(prm.data(), slot_density, 1000.0);
    set_slot(prm.data(), tissue::mu, 1e4);
    set_slot(prm.data(), tissue::zeta, zeta);
    set_slot(prm.data(), tissue::f, 0.5);
    set_slot(prm.data(), tissue::kappa, 1e6);
    set_slot(prm.data(), tissue::law, 0.0);  // exponential
    set_slot(prm.data(), tissue::k1, k1_fibre);
    set_slot(prm.data(), tissue::k2, 2.0);
    set_slot(prm.data(), tissue::families, 1.0);
    set_slot(prm.data(), tissue::stiffness, 0.0);  // full tangent
    // a along y, b along z (lengths 2 and 0.5: texture weights when asked).
    const tissue::History h(his.data());
    h.axes[1] = 2.0;
    h.axes[3 + 2] = 0.5;
    // The raw directions have to be in the history before this call, which replaces them by unit
    // axes and keeps their lengths as weights.
    init_mat_tissue_dispersed(his.data(), prm.data());
  }
  void update(const Nine& f, const Six& u) {
    mat_tissue_dispersed(sig.data(), f.data(), u.data(), his.data(), prm.data(), k1, k2);
  }
};

TEST_F(RubberTissueTest, TissueSetUpBuildsOrthonormalAxes) {
  Tissue t(0.0, 1e5);
  // The third axis is the cross product of the first two: y x z = x.
  const double expected[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  const tissue::History h(t.his.data());
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(h.axes[i], expected[i], 1e-15) << i;
  EXPECT_EQ(h.weight_a, 2.0);
  EXPECT_EQ(h.weight_b, 0.5);
  EXPECT_EQ(h.weight_c, 1.0 - 2.5);
  // An all-zero history has no directions to normalise, and the set-up falls back to the global
  // axes.
  std::array<double, 12> none{};
  init_mat_tissue_dispersed(none.data(), t.prm.data());
  const double global[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(none[static_cast<size_t>(i)], global[i]) << "missing directions";
}

TEST_F(RubberTissueTest, TissueWithoutDispersionLoadsOnlyItsAxis) {
  // zeta = 0: weights (1, 0, 0), the fibres act along a (global y) alone.
  const double l = 1.1, t = 1.0 / std::sqrt(l);
  struct Case {
    Nine f;
    Six u;
    bool fibre_loaded;
    const char* why;
  };
  const Case cases[] = {
      {{l, 0, 0, 0, t, 0, 0, 0, t}, {l, t, t, 0, 0, 0}, false, "stretch across the fibre axis"},
      {{t, 0, 0, 0, l, 0, 0, 0, t}, {t, l, t, 0, 0, 0}, true, "stretch along the fibre axis"},
  };
  for (const Case& c : cases) {
    // The second holder has a zero fibre stiffness, so subtracting its stress leaves the fibre
    // part alone.
    Tissue fibres(0.0, 1e5), matrix(0.0, 0.0);
    fibres.update(c.f, c.u);
    matrix.update(c.f, c.u);
    const double difference = fibres.sig[1] - matrix.sig[1];
    if (c.fibre_loaded) {
      EXPECT_GT(difference, 1e3) << c.why;
    } else {
      // Under the isochoric lateral contraction the fibre is compressed: the
      // exponential law then gives a (small) negative factor.
      EXPECT_LT(difference, 0.0) << c.why;
    }
    // The fibre parts along x and z are compared with each other, not with zero, so an equal share
    // in both, as a deviatoric projection produces, is accepted.
    EXPECT_NEAR(fibres.sig[0] - matrix.sig[0] - (fibres.sig[2] - matrix.sig[2]), 0.0,
                1e-9 * std::fabs(fibres.sig[1]) + 1e-9)
        << c.why << ": nothing along b or c";
  }
}

TEST_F(RubberTissueTest, TissueEstimatesBoundTheTangent) {
  Tissue m(0.2, 1e5);
  const Nine f{1.08, 0, 0, 0, 0.97, 0, 0, 0, 0.96};
  const Six u{1.08, 0.97, 0.96, 0, 0, 0};
  m.update(f, u);
  // Finite-difference tangent of the stress under a small strain eps on
  // top of the state: F' = (I + eps) F for diagonal states, U' likewise.
  const double h = 1e-7;
  double shear = 0.0, volumetric = 0.0;
  for (int c = 0; c < 6; ++c) {
    Nine fp = f;
    Six up = u;
    if (c < 3) {
      fp[static_cast<size_t>(4 * c)] *= 1.0 + h;
      up[static_cast<size_t>(c)] *= 1.0 + h;
    } else {
      // Components 3, 4 and 5 are the pairs 12, 23 and 13, the shear order of the stress.
      const int a = c == 3 ? 0 : (c == 4 ? 1 : 0), b = c == 3 ? 1 : (c == 4 ? 2 : 2);
      // The shear h is an engineering shear, so each off-diagonal of eps is h / 2, and it scales
      // the diagonal entry of the column it lands in. The stretch below receives the symmetric
      // part of these two terms.
      fp[static_cast<size_t>(a + 3 * b)] += 0.5 * h * f[static_cast<size_t>(4 * b)];
      fp[static_cast<size_t>(b + 3 * a)] += 0.5 * h * f[static_cast<size_t>(4 * a)];
      up[static_cast<size_t>(c)] += 0.5 * h * 0.5 * (u[static_cast<size_t>(a)] + u[static_cast<size_t>(b)]);
    }
    // A fresh holder for each perturbation keeps the history of the reference state and of earlier
    // directions out of the difference.
    Tissue p(0.2, 1e5);
    p.update(fp, up);
    if (c < 3) {
      // Summing the nine normal entries of the tangent and dividing by 9 gives the averaged bulk
      // modulus; in an isotropic solid the shear parts cancel and exactly K is left.
      for (int r = 0; r < 3; ++r) volumetric += (p.sig[static_cast<size_t>(r)] - m.sig[static_cast<size_t>(r)]) / h / 9.0;
    } else {
      shear = std::max(shear, (p.sig[static_cast<size_t>(c)] - m.sig[static_cast<size_t>(c)]) / h);
    }
  }
  EXPECT_GT(shear, 0.0);
  EXPECT_GE(m.k1, shear);
  EXPECT_GE(m.k2, volumetric);
  EXPECT_GT(volumetric, 0.5e6) << "the bulk parameter dominates";
}

TEST_F(RubberTissueTest, TissueCrimpedLawStraightensAtItsStretch) {
  std::array<double, 100> prm{};
  set_slot(prm.data(), tissue::law, 1.0);  // crimped
  set_slot(prm.data(), tissue::k1, 0.2);   // v
  set_slot(prm.data(), tissue::k2, 0.05);  // w0
  set_slot(prm.data(), tissue::ef, 1e8);
  // The 0.04 is the square of the 0.2 in slot k1, so the two must change together. Here w = 0.372
  // and ls = 1.862.
  const double w = std::sqrt(0.04 + std::pow(2.0 * 3.14159265358979323846 * 0.05, 2));
  const double ls = w / 0.2;
  double g = 0.0, ff = 0.0;
  // The law takes the squared stretch, about 3.467 here, not the stretch itself.
  tissue_fibre_law(prm.data(), ls * ls, g, ff);
  EXPECT_EQ(ff, 1e8) << "exactly at the straightening stretch: the straight branch";
  double g_below = 0.0, ff_below = 0.0;
  // A relative offset of 1e-12 selects the crimped branch while hardly moving the stretch, so a
  // jump in g between the branches would show.
  tissue_fibre_law(prm.data(), ls * ls * (1.0 - 1e-12), g_below, ff_below);
  EXPECT_NEAR(g_below, g, 1e-6 * g) << "the two branches meet";
  EXPECT_NEAR(ff_below, 1e8, 0.02 * 1e8);
  tissue_fibre_law(prm.data(), 1.0 + 0.5 * (ls * ls - 1.0), g_below, ff_below);
  EXPECT_GT(g_below, 0.0);
  EXPECT_LT(ff_below, 1e8) << "crimped fibres are softer";
  tissue_fibre_law(prm.data(), 1.0, g, ff);
  EXPECT_EQ(g, 0.0) << "no fibre force at unit stretch";
}

TEST_F(RubberTissueTest, TwoFamiliesWithoutAngleStopTheSetUp) {
  std::array<double, 100> prm{};
  set_slot(prm.data(), tissue::families, 2.0);
  std::array<double, 12> his{};
  // The statement runs in a child process, so its exit leaves the test program alive. The pattern
  // is matched against the child's stderr only; dup2 sends stdout there too, so a message printed
  // to stdout is also found.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_mat_tissue_dispersed(his.data(), prm.data());
      },
      testing::ExitedWithCode(1), "Angle of separation is equal to zero");
}

}  // namespace rubber_tissue_models_test
