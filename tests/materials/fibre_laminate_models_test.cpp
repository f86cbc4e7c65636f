// The fibre-reinforced solid (25), the multilayer orthotropic solid (26) and
// the glued laminate (43) at a single integration point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_fibre.h"
#include "materials/mat_laminate.h"
#include "materials/mat_multilayer.h"
#include "point_driver.h"
#include "rigid_rotation.h"

namespace fibre_laminate_models_test {

using Nine = rigid_rotation::Nine;

// The tests keep no model in the fixture. Each one builds its own struct with parameters, history
// and stress, so a case starts from fresh history unless it updates the same object again.
class FibreLaminateTest : public MaterialPointTest {};

// ---- fibre-reinforced solid (25) ---------------------------------------------------

struct FibreSolid {
  std::array<double, 100> prm{};
  std::array<double, 12> his{};
  std::array<double, 6> sig{}, eps{};
  int32_t nfail = 0;
  // With a fibre modulus of 200e9 the failure stress 1e9 is reached at a stretch of 1.005. A test
  // picks the matrix yield curve, eta and wc; setting eta to 1 leaves the fibre alone.
  FibreSolid(int32_t curve, double eta, double wc) {
    set_slot(prm.data(), slot_density, 1800.0);
    set_slot(prm.data(), slot_youngs_modulus, 3e9);
    set_slot(prm.data(), slot_poissons_ratio, 0.3);
    set_slot(prm.data(), fibre::ef, 200e9);
    set_slot(prm.data(), fibre::curve, curve);
    set_slot(prm.data(), fibre::eta, eta);
    set_slot(prm.data(), fibre::wc, wc);
    set_slot(prm.data(), fibre::sig_fail, 1e9);
    set_slot(prm.data(), fibre::erode, 1.0);
    set_slot(prm.data(), slot_shear_modulus, 3e9 / 2.6);
    set_slot(prm.data(), slot_bulk_modulus, 3e9 / 1.2);
    // No set-up routine runs for this model, so the fibre direction must be put into the history
    // by hand before the first update.
    fibre::History(his.data()).direction[0] = 1.0;  // fibre along x
  }
  // The increment d is added to the stored total strain, while f is the whole deformation
  // gradient, stored column by column. The struct does not tie the two together, so a caller can
  // drive the matrix through d and the fibre through f separately.
  void update(const Six& d, const Nine& f) {
    for (int i = 0; i < 6; ++i) eps[static_cast<size_t>(i)] += d[static_cast<size_t>(i)];
    mat_orthotropic_2(eps.data(), d.data(), sig.data(), his.data(), f.data(), nfail, prm.data());
  }
};

TEST_F(FibreLaminateTest, FibreStressFollowsTheStretchAndFailsForGood) {
  const int32_t curve = add_tabulated(3, {{0.0, 1e12}, {1.0, 1e12}});  // matrix stays elastic
  struct Case {
    double stretch;
    double fibre;  // expected fibre stress
    double failed;
    const char* why;
  };
  const Case cases[] = {
      {1.002, 200e9 * 0.002, 0.0, "tension below the limit"},
      {0.996, 200e9 * -0.004, 0.0, "compression: no compressive limit"},
      {1.006, 0.0, 1.0, "above the failure stress: failed, no stress"},
  };
  for (const Case& c : cases) {
    FibreSolid m(curve, 0.0, 0.0);
    set_slot(m.prm.data(), fibre::eta, 1.0);  // fibre alone
    // The zero increment keeps the matrix out of it: the fibre stress follows from the stretch in
    // f alone. At 1.006 it would be 1.2e9, above the limit of 1e9.
    m.update({}, {c.stretch, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_NEAR(m.sig[0], c.fibre, 1e-6 * (1.0 + std::fabs(c.fibre))) << c.why;
    EXPECT_EQ(fibre::History(m.his.data()).fibre_failed, c.failed) << c.why;
    // The second stretch is below the failure stress again, so a fibre that had failed only for
    // the moment would carry 4e8 here. An intact fibre must show exactly that value, whatever its
    // earlier stretch.
    m.update({}, {1.002, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_NEAR(m.sig[0], c.failed == 1.0 ? 0.0 : 200e9 * 0.002, 1e-3) << c.why << ": unloaded";
  }
}

TEST_F(FibreLaminateTest, FibreSolidMatrixHardeningAndDamage) {
  // Yield 10 MPa rising by 100 MPa per unit plastic strain.
  const int32_t curve = add_tabulated(3, {{0.0, 10e6}, {1.0, 110e6}});
  // The two solids differ only in wc, so any difference between them after the same 50 steps comes
  // from the matrix damage.
  FibreSolid plain(curve, 0.0, 0.0), damaged(curve, 0.0, 1e3);
  const Six shear{0, 0, 0, 2e-3, 0, 0};
  for (int s = 0; s < 50; ++s) {
    // The identity gradient leaves the fibre unstretched. Each step adds about 2.3e6 of elastic
    // shear stress, and yield starts at 10e6 / sqrt(3), about 5.8e6, so the third step is already
    // plastic.
    plain.update(shear, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    damaged.update(shear, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
  EXPECT_GT(fibre::History(plain.his.data()).ep, 0.0);
  const double yield = 10e6 + 100e6 * fibre::History(plain.his.data()).ep;
  // In pure shear the von Mises stress is sqrt(3) times the shear stress, which is what the yield
  // curve limits.
  EXPECT_NEAR(std::sqrt(3.0) * plain.sig[3], yield, 2e-3 * yield) << "on the yield curve";
  EXPECT_EQ(fibre::History(plain.his.data()).damage, 0.0) << "Wc = 0: no damage";
  EXPECT_EQ(fibre::History(damaged.his.data()).damage, 1.0);
  EXPECT_EQ(damaged.sig[3], 0.0) << "a fully damaged matrix carries no shear";
  EXPECT_GT(damaged.nfail, 0);
}

TEST_F(FibreLaminateTest, FibreSolidIsObjective) {
  const int32_t curve = add_tabulated(3, {{0.0, 10e6}, {1.0, 110e6}});
  FibreSolid plain(curve, 0.4, 1e6), turned(curve, 0.4, 1e6);
  const double a = 0.6, c = std::cos(a), s = std::sin(a);
  // Stored by columns, this is a turn by 0.6 rad about z. It multiplies the stretch from the left,
  // so both solids see the same stretch and differ only in rotation.
  const Nine r{c, s, 0, -s, c, 0, 0, 0, 1};
  const Nine u{1.003, 0.001, 0, 0.001, 0.999, 0, 0, 0, 1.0};
  const Nine f = rigid_rotation::product(r, u);
  const Six d{3e-3, -1e-3, 0, 2e-3, 0, 0};
  plain.update(d, u);
  turned.update(d, f);
  // Stress and strain increment are compared without turning them back: the model works in axes
  // that rotate with the material, so both solids must give the same components.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.sig[static_cast<size_t>(i)], plain.sig[static_cast<size_t>(i)], 1e-6 * std::fabs(plain.sig[0])) << i;
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(turned.his[static_cast<size_t>(i)], plain.his[static_cast<size_t>(i)], 1e-9 * (1.0 + std::fabs(plain.his[static_cast<size_t>(i)]))) << i;
}

// ---- multilayer orthotropic solid (26) ---------------------------------------------

struct Multilayer {
  std::array<double, 100> prm{};
  std::array<double, 11> his{};
  std::array<double, 6> sig{};
  int32_t nfail = 0;
  double s3 = 0.0;
  // The material axes go into the history before the set-up call. The two plies lie along axes 1
  // and 2; plies = 0 switches the ply damage off, and the compressive limit is entered as a
  // negative strain.
  Multilayer(double erode, int32_t plies) {
    at(slot_density) = 1500.0;
    at(multilayer::e1) = 60e9;
    at(multilayer::e2) = 20e9;
    at(multilayer::g12) = 5e9;
    at(multilayer::pr12) = 0.3;
    at(multilayer::e3) = 10e9;
    at(multilayer::g13) = 4e9;
    at(multilayer::pr13) = 0.25;
    at(multilayer::pr23) = 0.3;
    at(multilayer::eps_t) = 0.01;
    at(multilayer::eps_c) = -0.02;
    at(multilayer::erode) = erode;
    at(multilayer::ndir) = plies;
    at(multilayer::dir1) = 0.0;                       // ply along axis 1
    at(multilayer::dir1 + 1) = 3.14159265358979 / 2;  // ply along axis 2
    const double q[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) h().axes[i] = q[i];
    init_mat_multilayer_orthotropic(prm.data(), his.data(), s3);
  }
  double& at(int32_t k) { return prm[static_cast<size_t>(k - 1)]; }
  multilayer::History h() { return multilayer::History(his.data()); }
  // The increment is zero, so stress and damage in these cases come from the total strain passed
  // in.
  void update(const Six& eps) {
    const Six d{};
    mat_multilayer_orthotropic(eps.data(), d.data(), sig.data(), nfail, his.data(), prm.data());
  }
};

TEST_F(FibreLaminateTest, MultilayerPlyStrainDamage) {
  struct Case {
    double erode;
    int32_t plies;
    Six eps;
    double damage;
    int32_t nfail;
    bool pressure_only;
    const char* why;
  };
  // Damage is the ply strain over its limit: 0.005 / 0.01 = 0.5, and -0.02 / -0.02 = 1 for the ply
  // along axis 2. The erode value decides what follows at D = 1: 0 leaves a pressure, 1 also
  // counts the failure, 2 leaves the stress elastic.
  const Case cases[] = {
      {0, 2, {0.01, 0, 0, 0, 0, 0}, 1.0, 0, true, "ply strain exactly eps_t: D = 1"},
      {1, 2, {0, -0.02, 0, 0, 0, 0}, 1.0, 1, true, "second ply at eps_c, erode 1 counts"},
      {2, 2, {0.01, 0, 0, 0, 0, 0}, 1.0, 0, false, "erode 2: stays elastic"},
      {0, 2, {0.005, 0, 0, 0, 0, 0}, 0.5, 0, false, "half the tensile strain"},
      {0, 0, {0.05, 0, 0, 0, 0, 0}, 0.0, 0, false, "no ply: no damage"},
  };
  for (const Case& c : cases) {
    Multilayer m(c.erode, c.plies);
    m.update(c.eps);
    EXPECT_DOUBLE_EQ(m.h().damage, c.damage) << c.why;
    EXPECT_EQ(m.nfail, c.nfail) << c.why;
    if (c.pressure_only) {
      EXPECT_DOUBLE_EQ(m.sig[0], m.sig[1]) << c.why;
      EXPECT_DOUBLE_EQ(m.sig[1], m.sig[2]) << c.why;
    } else {
      // With no plies this reference cannot be damaged. The case with damage 0.5 is compared with
      // it too, so damage below 1 must not soften the stress.
      Multilayer elastic(2, 0);
      elastic.update(c.eps);
      for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(m.sig[static_cast<size_t>(i)], elastic.sig[static_cast<size_t>(i)]) << c.why;
    }
  }
}

TEST_F(FibreLaminateTest, MultilayerLargeIncrementZeroesTheStress) {
  Multilayer m(0, 0);
  // This step leaves a stress in the point, so the zeros checked below come from the large
  // increment and not from a fresh array.
  m.update({1e-3, 0, 0, 0, 0, 0});
  const Six eps{1e-3, 0, 0, 0, 0, 0}, d{0, 0, 0, 1.5, 0, 0};
  // The shear increment of 1.5 triggers the cut-off. There are no plies, so the damage of 1 cannot
  // come from a ply strain.
  mat_multilayer_orthotropic(eps.data(), d.data(), m.sig.data(), m.nfail, m.his.data(), m.prm.data());
  for (double s : m.sig) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(m.h().damage, 1.0);
}

// ---- glued laminate (43) ---------------------------------------------------------------

struct Laminate {
  std::array<double, 100> prm{};
  std::array<double, 17> his{};
  std::array<double, 6> sig{};
  double s1 = 0.0, s2 = 0.0;
  // The axes are left at zero on purpose, because the set-up call has to fill them in. It also
  // derives the gap strain from eps_gap.
  Laminate() {
    at(slot_density) = 2000.0;
    at(slot_youngs_modulus) = 70e9;
    at(slot_poissons_ratio) = 0.3;
    at(hybrix::glue_stiffness) = 1e9;
    at(hybrix::eps_gap) = 0.05;
    at(hybrix::beta) = 2.0;
    at(hybrix::p_buckling) = 0.5;
    at(hybrix::t_0) = 0.01;
    at(hybrix::t_max) = 0.03;
    at(hybrix::s_0) = 0.2;
    at(hybrix::s_max) = 0.5;
    at(slot_shear_modulus) = 70e9 / 2.6;
    at(slot_bulk_modulus) = 70e9 / 1.2;
    init_mat_hybrix(prm.data(), his.data(), s1, s2);
  }
  double& at(int32_t k) { return prm[static_cast<size_t>(k - 1)]; }
  // The view is built anew on each call, so a copied Laminate reads its own history and not that
  // of its source.
  hybrix::History h() { return hybrix::History(his.data()); }
  void update(const Six& eps) { mat_hybrix(eps.data(), sig.data(), his.data(), 1.0, prm.data()); }
};

TEST_F(FibreLaminateTest, LaminateSetUpCompletesTheAxes) {
  Laminate m;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.h().axes[i], identity[i]);
  // The gap is kept as a positive log strain: -ln(1 - 0.05) is about 0.0513, the compression at
  // which the glue law changes branch.
  EXPECT_DOUBLE_EQ(m.at(hybrix::gap), -std::log(0.95));
  EXPECT_DOUBLE_EQ(m.s1, 1e9 + 1.5 * m.at(slot_shear_modulus));
  EXPECT_DOUBLE_EQ(m.s2, m.at(slot_bulk_modulus) + 1e9);
}

TEST_F(FibreLaminateTest, LaminateGlueBranchesMeetAtTheGap) {
  Laminate bare;
  // The stiffness is cleared after the set-up, so the gap and axes stay as in the glued laminate.
  bare.at(hybrix::glue_stiffness) = 0.0;  // the sheets alone
  const double g = -std::log(0.95);
  // Both laminates are fresh on each call, so no damage carries over between strains. Subtracting
  // the sheets' stress leaves the glue's share for a through-thickness compression h.
  auto glue = [&](double h) {
    Laminate m;
    Laminate sheets = bare;
    m.update({0, 0, -h, 0, 0, 0});
    sheets.update({0, 0, -h, 0, 0, 0});
    return m.sig[2] - sheets.sig[2];
  };
  const double below = glue(g * (1.0 - 1e-9)), at = glue(g), above = glue(g * (1.0 + 1e-9));
  EXPECT_LT(at, 0.0);
  EXPECT_NEAR(below, at, 1e-6 * std::fabs(at));
  EXPECT_NEAR(above, at, 1e-6 * std::fabs(at));
  // Power law below: -Kg (1 - w) h^3 / (3 g^2), w = s_0 h / s_max.
  const double h = 0.5 * g, w = 0.2 * h / 0.5;
  // At half the gap h is about 0.0256, so h^3 / (3 g^2) = h / 12, about 0.00214. With w about
  // 0.0103 the glue stress is near -2.1e6.
  EXPECT_NEAR(glue(h), -1e9 * (1.0 - w) * h * h * h / (3.0 * g * g), 1e-6 * 1e9 * h * h * h);
  EXPECT_EQ(glue(-0.01), 0.0) << "through-thickness tension: no glue stress";
}

TEST_F(FibreLaminateTest, LaminateTensileDamage) {
  Laminate m;
  m.update({0.005, 0, 0, 0, 0, 0});
  EXPECT_EQ(m.h().damage, 0.0) << "below t_0";
  // The updates share one history. Damage runs linearly from t_0 to t_max: (0.02 - 0.01) / (0.03 -
  // 0.01) = 0.5, and the return to zero strain must leave it there.
  m.update({0.02, 0, 0, 0, 0, 0});
  EXPECT_NEAR(m.h().damage, 0.5, 1e-12);
  EXPECT_GT(m.h().released, 0.0) << "energy released";
  m.update({0.0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(m.h().damage, 0.5, 1e-12) << "never decreases";
}

}  // namespace fibre_laminate_models_test
