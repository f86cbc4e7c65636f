// The progressive-damage composites at a single integration point: the
// orthotropic composite damage (23) and the rate-dependent unidirectional
// (36) and woven (37) composites.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>

#include "materials/composite_common.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "maths/tensor_algebra.h"
#include "point_driver.h"

namespace composites_test {

// These tests call the material updates directly at one integration point, with no deck.
// CompositeDamage and RateComposite each own a parameter block, a history, a stress and a failure
// flag; their constructors fill the slots and then run the model's set-up, which derives the
// stiffness from them. After that a test applies strains through update() or step() and reads the
// results. The History objects are views into the his array, so one made before a step shows the
// values after it.
class CompositesTest : public MaterialPointTest {};

// The expected values follow d = 1 - exp((1 - r^m) / m). For r = 2 and m = 1 that is 1 - exp(-1),
// and as m goes to 0 it tends to 1 - 1/r, or 0.5 at r = 2. The formula itself cannot be evaluated
// at m = 0, so the limit needs its own cases.
TEST(CompositeDamageFunction, StartsAtZeroForEveryExponent) {
  struct Case {
    double r, m, expected;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 2.0, 0.0, "d(1, m) = 0"},
      {1.0, 0.0, 0.0, "exponent 0 at r = 1: the limit, not 0/0"},
      {2.0, 0.0, 0.5, "exponent 0: 1 - 1/r"},
      {2.0, 1.0, 1.0 - std::exp(-1.0), "exponent 1"},
  };
  for (const Case& c : cases) EXPECT_NEAR(composite_damage(c.r, c.m), c.expected, 1e-15) << c.why;
}

// ---- composite damage (23) --------------------------------------------------------

struct CompositeDamage {
  std::array<double, 100> prm{};
  std::array<double, 60> his{};
  std::array<double, 6> sig{};
  // The update reports failure through this flag, and it stays with the point from one call to the
  // next.
  int32_t fail = 0;
  CompositeDamage() {
    set_slot(prm.data(), slot_density, 1600.0);
    set_slot(prm.data(), comp_damage::e11, 130e9);
    set_slot(prm.data(), comp_damage::e22, 9e9);
    set_slot(prm.data(), comp_damage::e33, 9e9);
    set_slot(prm.data(), comp_damage::nu21, 0.02);
    set_slot(prm.data(), comp_damage::nu31, 0.02);
    set_slot(prm.data(), comp_damage::nu32, 0.4);
    set_slot(prm.data(), comp_damage::g12, 5e9);
    set_slot(prm.data(), comp_damage::g23, 3e9);
    set_slot(prm.data(), comp_damage::g13, 5e9);
    set_slot(prm.data(), comp_damage::xt, 2e9);
    set_slot(prm.data(), comp_damage::xc, 1.5e9);
    set_slot(prm.data(), comp_damage::yt, 50e6);
    set_slot(prm.data(), comp_damage::yc, 200e6);
    // The compressive strength zc is given but its tensile partner zt is left 0, which lets a
    // later test check how a missing strength is treated.
    set_slot(prm.data(), comp_damage::zc, 300e6);
    set_slot(prm.data(), comp_damage::sfs, 100e6);
    set_slot(prm.data(), comp_damage::s12, 70e6);
    set_slot(prm.data(), comp_damage::s23, 60e6);
    set_slot(prm.data(), comp_damage::phic, 30.0);
    set_slot(prm.data(), comp_damage::elim, 0.05);
    set_slot(prm.data(), comp_damage::omax, 0.99);
    set_slot(prm.data(), comp_damage::ecrh, 0.5);
    set_slot(prm.data(), comp_damage::eexp, 2.0);
    set_slot(prm.data(), comp_damage::am1, 2.0);
    set_slot(prm.data(), comp_damage::am2, 2.0);
    set_slot(prm.data(), comp_damage::am3, 2.0);
    set_slot(prm.data(), comp_damage::am4, 2.0);
    set_slot(prm.data(), comp_damage::xn, 1.0);  // fibre along x on a non-hexahedron
    // The set-up has to come after the slots above, since it computes the stiffness from them. A
    // slot changed after construction reaches the update without passing through it.
    init_mat_composite_damage(prm.data(), his.data(), nullptr, 1, 1);
  }
  // The strain given is the total one and no strain is stored here, so a second call replaces the
  // first strain and does not add to it.
  void update(const Six& eps, double relative = 1.0) {
    mat_composite_damage(eps.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
  }
};

TEST_F(CompositesTest, CompositeDamageStiffnessIsTheInverseCompliance) {
  CompositeDamage m;
  const double e1 = 130e9, e2 = 9e9, e3 = 9e9, nu21 = 0.02, nu31 = 0.02, nu32 = 0.4;
  // The compliance is symmetric, so -nu21/E2 stands for both the 12 and the 21 entry, and the row
  // or column order of the inverse does not matter.
  const double s[9] = {1 / e1, -nu21 / e2, -nu31 / e3, -nu21 / e2, 1 / e2,
                       -nu32 / e3, -nu31 / e3, -nu32 / e3, 1 / e3};
  double c[9], det = 0.0;
  INV_3X3(s, c, &det);
  // This order holds only between the set-up and the first update; from then on entry 4 is C23 and
  // entry 5 is C13.
  const double expected[6] = {c[0], c[4], c[8], c[3], c[6], c[7]};  // set-up order C12, C13, C23
  const comp_damage::History h(m.his.data());
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(h.stiffness[i], expected[i], 1e-6 * c[0]) << i;
  // a, a perpendicular p = (a2, -a1, 0) and a x p.
  const double axes[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(h.axes[i], axes[i], 1e-15) << "axes of a non-hexahedron";
  EXPECT_EQ(slot(m.prm.data(), comp_damage::zt), 1e20) << "zero strength zt means no limit";
}

TEST_F(CompositesTest, CompositeDamageResponse) {
  {
    CompositeDamage m;
    m.update({0, 0, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_EQ(s, 0.0) << "zero strain: no NaN from a zero strength";
    // The fibre stress is about 130e9 * 0.01 = 1.3e9, below xt = 2e9, so the thresholds checked
    // stay at 1 and the stress is the undamaged one.
    m.update({1e-2, -2e-4, -2e-4, 0, 0, 0});
    const comp_damage::History h(m.his.data());
    for (int k : {0, 1, 2, 4, 5}) EXPECT_EQ(h.threshold[k], 1.0) << k;
    // The update keeps C12, C23, C13 after C11, C22, C33.
    EXPECT_NEAR(m.sig[0], h.stiffness[0] * 1e-2 + h.stiffness[3] * -2e-4 + h.stiffness[5] * -2e-4,
                1e-9 * m.sig[0]);
  }
  {
    // Transverse compression adds the friction term to the shear strengths.
    CompositeDamage a, b;
    // The undamaged shear stress is 5e9 * 0.03 = 150e6, more than twice s12 = 70e6, so the matrix
    // threshold must rise above 1.
    a.update({0, 0, 0, 0.03, 0, 0});
    // The shear strain is the same, but with phic = 30 degrees the compression across the fibre
    // raises the shear strength, so the threshold grows less.
    b.update({0, -0.01, 0, 0.03, 0, 0});
    const double matrix_a = comp_damage::History(a.his.data()).threshold[1];
    const double matrix_b = comp_damage::History(b.his.data()).threshold[1];
    EXPECT_GT(matrix_a, 1.0);
    EXPECT_LT(matrix_b, matrix_a);
  }
  {
    // Residual fibre compressive strength caps the compression damage.
    CompositeDamage m;
    // This is set after the constructor has run the set-up, so the update works with 0.3 exactly
    // as written.
    set_slot(m.prm.data(), comp_damage::sffc, 0.3);  // as the limit 1 - sffc / r16 takes it
    m.update({-0.03, 0, 0, 0, 0, 0});
    const comp_damage::History h(m.his.data());
    const double r16 = h.threshold[2];
    EXPECT_GT(r16, 1.0);
    // This makes sure the limit is really at work. For an r16 of 2.6 the limit is 0.885, while the
    // damage function with exponent 2 would give 0.944.
    EXPECT_LT(1.0 - 0.3 / r16, composite_damage(r16, 2.0));
    EXPECT_NEAR(h.damage[0], 1.0 - 0.3 / r16, 1e-12);
  }
  {
    CompositeDamage m;
    m.update({0, 0, 0, 0, 0, 0}, 0.5);
    EXPECT_EQ(m.fail, 0) << "relative volume exactly ecrh";
    // The strain stays zero, so only the relative volume can cause the failure: 0.5 passes and
    // 0.49 does not.
    m.update({0, 0, 0, 0, 0, 0}, 0.49);
    EXPECT_EQ(m.fail, 1);
    CompositeDamage kept;
    // With erode at 2 an expansion beyond eexp = 2 leaves the failure flag at 0 and is recorded in
    // the history instead.
    set_slot(kept.prm.data(), comp_damage::erode, 2.0);
    kept.update({0, 0, 0, 0, 0, 0}, 2.1);
    EXPECT_EQ(kept.fail, 0);
    EXPECT_EQ(comp_damage::History(kept.his.data()).kept_failure, 1.0);
  }
}

TEST_F(CompositesTest, CompositeDamageUnstableStiffnessStops) {
  // The block is filled by hand because the constructor of CompositeDamage would run the set-up
  // itself, outside the statement that is expected to exit.
  std::array<double, 100> prm{};
  set_slot(prm.data(), comp_damage::e11, 130e9);
  set_slot(prm.data(), comp_damage::e22, 9e9);
  set_slot(prm.data(), comp_damage::e33, 9e9);
  // Stability needs 1 - nu21^2 E1/E2 to be positive. Here it is 1 - 0.25 * 14.4, about -2.6.
  set_slot(prm.data(), comp_damage::nu21, 0.5);  // nu21 far too large
  set_slot(prm.data(), comp_damage::xn, 1.0);
  std::array<double, 60> his{};
  // The statement runs in a child process and GoogleTest matches the message against its standard
  // error only. Redirecting standard output there lets the message be found on either stream, and
  // the parent's output is untouched.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_mat_composite_damage(prm.data(), his.data(), nullptr, 1, 1);
      },
      testing::ExitedWithCode(1), "Thermodynamically Unstable Material");
}

// ---- rate-dependent composites (36, 37) -----------------------------------------

struct RateComposite {
  std::array<double, 100> prm{};
  std::array<double, 39> his{};
  std::array<double, 6> sig{}, eps{};
  int32_t fail = 0;
  // The set-up returns these two stiffnesses by reference, apart from the history.
  double s1 = 0.0, s2 = 0.0;
  bool woven;
  explicit RateComposite(bool w, double omax = 0.9, double exponent = 2.0) : woven(w) {
    set_slot(prm.data(), slot_density, 1600.0);
    set_slot(prm.data(), composite_rate::ea, 130e9);
    set_slot(prm.data(), composite_rate::eb, 9e9);
    set_slot(prm.data(), composite_rate::ec, 9e9);
    set_slot(prm.data(), composite_rate::nuba, 0.02);
    set_slot(prm.data(), composite_rate::nuca, 0.02);
    set_slot(prm.data(), composite_rate::nucb, 0.4);
    set_slot(prm.data(), composite_rate::gab, 5e9);
    set_slot(prm.data(), composite_rate::gbc, 3e9);
    set_slot(prm.data(), composite_rate::gca, 5e9);
    set_slot(prm.data(), composite_rate::sat, 2e9);
    set_slot(prm.data(), composite_rate::sac, 1.5e9);
    set_slot(prm.data(), composite_rate::sbt, 50e6);
    set_slot(prm.data(), composite_rate::sbc, 200e6);
    set_slot(prm.data(), composite_rate::sfs, 100e6);
    set_slot(prm.data(), composite_rate::sab, 70e6);
    set_slot(prm.data(), composite_rate::elim, 0.02);
    set_slot(prm.data(), composite_rate::omax, omax);
    set_slot(prm.data(), composite_rate::erch, 0.5);
    set_slot(prm.data(), composite_rate::eexp, 2.0);
    set_slot(prm.data(), composite_rate::cral, 0.1);
    set_slot(prm.data(), composite_rate::eref, 1.0);
    // The four exponents must occupy consecutive slots for this loop to reach them all.
    for (int k = composite_rate::am1; k <= composite_rate::am4; ++k)
      set_slot(prm.data(), k, exponent);
    set_slot(prm.data(), composite_rate::cra2, 0.1);
    set_slot(prm.data(), composite_rate::cra3, 0.1);
    set_slot(prm.data(), composite_rate::cra4, 0.1);
    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The axes are written into the history before the set-up runs. CompositeDamage instead gets
    // its axes from the set-up through the slot xn.
    for (int i = 0; i < 9; ++i) composite::History(his.data()).axes[i] = axes[i];
    init_mat_composite(prm.data(), his.data(), s1, s2);
  }
  // The model takes both the total strain and the increment. The total is advanced first, so it
  // already includes d when the update sees it.
  void step(const Six& d, double relative = 1.0) {
    for (int i = 0; i < 6; ++i) eps[static_cast<size_t>(i)] += d[static_cast<size_t>(i)];
    if (woven)
      mat_composite_woven(eps.data(), d.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
    else
      mat_composite(eps.data(), d.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
  }
};

TEST_F(CompositesTest, RateCompositesStayStaticBelowTheReferenceRate) {
  for (bool woven : {false, true}) {
    RateComposite m(woven, 0.9, 0.0);  // exponents 0: the limit of d at r = 1
    EXPECT_DOUBLE_EQ(m.s1, 5e9);
    // This is 0.333 ea / (1 - 2 nucb) with nucb = 0.4, about 216e9.
    EXPECT_DOUBLE_EQ(m.s2, 130e9 * 0.333 / (1.0 - 0.8));
    // 1e-7 per step of 1e-6: a rate of 0.1, below eref = 1.
    for (int s = 0; s < 50; ++s) m.step({1e-7, 0, 0, 0, 0, 0});
    const composite::History h(m.his.data());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(h.threshold[k], 1.0) << woven << " " << k;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(h.damage[k], 0.0) << woven << " " << k;
    // Fifty steps of 1e-7 add up to a strain of 5e-6. A rate term acting below eref would raise
    // the stress above this static value.
    EXPECT_NEAR(m.sig[0], h.stiffness[0] * 5e-6, 1e-6 * h.stiffness[0] * 5e-6) << "static modulus";
  }
}

TEST_F(CompositesTest, RateCompositesDamageToOmax) {
  struct Case {
    bool woven;
    double omax;
    const char* why;
  };
  const Case cases[] = {
      {false, 0.9, "unidirectional"},
      {true, 0.9, "woven"},
      {false, 1.0, "omax 1 is kept below 1: no division by zero"},
  };
  for (const Case& c : cases) {
    RateComposite m(c.woven, c.omax);
    // The view is made once, before any step, and shows the current history at each check below.
    const composite::History h(m.his.data());
    // Matrix tension well beyond Sbt, then fibre tension beyond Sat: no rate
    // effect with these small increments.
    for (int s = 0; s < 100; ++s) m.step({0, 2e-4, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_TRUE(std::isfinite(s)) << c.why;
    EXPECT_GT(h.damage[1], 0.5) << c.why << ": w_b";
    // For omax = 1 the expected bound is 1 - 1e-6, which keeps 1 - d away from zero where the
    // model divides by it.
    const double cap = std::min(c.omax, 1.0 - 1e-6);
    EXPECT_LE(h.damage[1], cap) << c.why;
    // The loop stops at failure because the checks below concern the state at that moment. Without
    // failure the fibre strain would reach 0.05, well past elim = 0.02.
    for (int s = 0; s < 100 && m.fail == 0; ++s) m.step({5e-4, 0, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_TRUE(std::isfinite(s)) << c.why;
    if (!c.woven && c.omax < 1.0) {
      EXPECT_EQ(h.damage[0], cap) << c.why << ": w_a at omax";
      EXPECT_EQ(m.fail, 1) << c.why << ": fibre strain beyond elim with w_a at omax";
    }
  }
}

TEST_F(CompositesTest, UnidirectionalMatrixTensionIsFiniteWithoutCompression) {
  RateComposite m(false);
  // After three steps the transverse stress alone is near 0.003 * 9e9 = 27e6, below sbt, while the
  // undamaged shear stress is 0.06 * 3e9 = 180e6. The shear is what must lift the threshold.
  for (int s = 0; s < 3; ++s) m.step({0, 1e-3, 0, 0, 0.02, 0});  // a22 > 0: no friction term
  const double matrix_tension = composite::History(m.his.data()).threshold[4];
  EXPECT_TRUE(std::isfinite(matrix_tension));
  EXPECT_GT(matrix_tension, 1.0);
  for (double s : m.sig) EXPECT_TRUE(std::isfinite(s));
}

TEST_F(CompositesTest, RateCompositesRelativeVolume) {
  RateComposite m(true);
  // An empty increment keeps the strain at zero, so only the relative volume can fail the point.
  // All three calls use the same point, and the zero flag after the first two shows that the third
  // one causes the failure.
  m.step({}, 0.5);
  EXPECT_EQ(m.fail, 0) << "exactly erch";
  m.step({}, 2.0);
  EXPECT_EQ(m.fail, 0) << "exactly eexp";
  m.step({}, 2.01);
  EXPECT_EQ(m.fail, 1);
}

}  // namespace composites_test
