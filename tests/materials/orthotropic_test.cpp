// The orthotropic elastic material (9) at a single integration point:
// uniaxial response in turned axes, the four failure criteria and their
// reductions, the viscous stress, and the stop without material axes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>

#include "materials/mat_orthotropic.h"
#include "point_driver.h"

namespace orthotropic_test {

struct Ortho {
  std::array<double, 100> prm{};
  std::array<double, 19> his{};
  std::array<double, 6> sig{};
  int32_t fail = 0;
  // The -1 start value makes a later check for 0 prove that update() wrote k4.
  double k4 = -1.0, s3 = 0.0;
  // Axis 1 along global y, axis 2 along -x, axis 3 along z.
  explicit Ortho(double residual = 0.5, double erode = 0.0) {
    set_slot(prm.data(), slot_density, 1600.0);
    set_slot(prm.data(), orthotropic::e1, 140e9);
    set_slot(prm.data(), orthotropic::e2, 10e9);
    set_slot(prm.data(), orthotropic::g12, 5e9);
    set_slot(prm.data(), orthotropic::pr12, 0.3);
    set_slot(prm.data(), orthotropic::pr23, 0.4);
    set_slot(prm.data(), orthotropic::xt, 1.5e9);
    set_slot(prm.data(), orthotropic::xc, 1.2e9);
    set_slot(prm.data(), orthotropic::yt, 50e6);
    set_slot(prm.data(), orthotropic::yc, 200e6);
    set_slot(prm.data(), orthotropic::beta, 0.5);
    set_slot(prm.data(), orthotropic::s, 70e6);
    set_slot(prm.data(), orthotropic::residual, residual);
    set_slot(prm.data(), slot_erosion_flag, erode);
    const double q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // The axes must be in the history before the init call below, which stops the run when none
    // are defined.
    for (int i = 0; i < 9; ++i) orthotropic::History(his.data()).axes[i] = q[i];
    init_mat_orthotropic(prm.data(), his.data(), s3);
  }
  // A strain given in material axes (engineering shears), turned to global.
  void strain_in_axes(double e11, double e22, double e33, double g12) {
    // With axis 1 on y and axis 2 on -x, e11 lands in the yy place and e22 in the xx place. The
    // shear changes sign because axis 2 points against x: g12 = 1e-3 is stored as -1e-3.
    eps = {e22, e11, e33, -g12, 0, 0};
  }
  // The history carries failure flags from one call to the next, so successive calls on one object
  // act as successive steps of the same point.
  void update() {
    mat_orthotropic(eps.data(), deps.data(), sig.data(), fail, his.data(), prm.data(), k4);
  }
  // Stress components in material axes.
  double s11() const { return sig[1]; }
  // Axis 2 runs along -x, but a normal stress does not change when its direction is reversed, so
  // no minus sign is needed here.
  double s22() const { return sig[0]; }
  double s12() const { return -sig[3]; }
  // strain_in_axes changes only eps; deps stays zero unless a test sets it.
  std::array<double, 6> eps{}, deps{};
};

class OrthotropicTest : public MaterialPointTest {};

TEST_F(OrthotropicTest, UniaxialStressAlongAxisOne) {
  const double stress = 300e6, e1 = 140e9, nu12 = 0.3;
  Ortho m;
  // Both lateral strains follow from nu12, so the transverse stresses must cancel: e11 is about
  // 2.14e-3 and the other two about -6.43e-4.
  m.strain_in_axes(stress / e1, -nu12 * stress / e1, -nu12 * stress / e1, 0.0);
  m.update();
  EXPECT_NEAR(m.s11(), stress, 1e-6 * stress);
  EXPECT_NEAR(m.s22(), 0.0, 1e-6 * stress);
  EXPECT_NEAR(m.sig[2], 0.0, 1e-6 * stress);
  EXPECT_EQ(m.k4, 0.0) << "no viscous coefficient";
  const orthotropic::History h(m.his.data());
  for (const double flag :
       {h.fibre_tension, h.fibre_compression, h.matrix_tension, h.matrix_compression})
    EXPECT_EQ(flag, 0.0);
}

TEST_F(OrthotropicTest, FailureCriteriaAndReductions) {
  struct Case {
    double e11, e22, g12;
    int flag;  // failure flag expected set (1 to 4 as in the History), 0 none
    const char* why;
  };
  const double e1 = 140e9;
  // The fibre cases add the lateral contraction in direction 2, which keeps s22 small so that no
  // matrix flag joins in. The shear case would give 0.5 * 5e9 = 2.5e9, far above the 70e6 set for
  // s, and must still leave the flags clear.
  const Case cases[] = {
      {1.6e9 / e1, -0.3 * 1.6e9 / e1, 0.0, 1, "fibre tension above Xt"},
      {-1.3e9 / e1, 0.3 * 1.3e9 / e1, 0.0, 2, "fibre compression beyond Xc"},
      {0.0, 60e6 / 10e9, 0.0, 3, "matrix tension above Yt"},
      {0.0, -260e6 / 10e9, 0.0, 4, "matrix compression"},
      {0.0, 0.0, 0.5, 0, "pure shear, however large, sets no flag"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh point, because flags set by an earlier case would stay in its
    // history.
    Ortho m(0.5, 0.0);
    m.strain_in_axes(c.e11, c.e22, 0.0, c.g12);
    m.update();
    const orthotropic::History h(m.his.data());
    const double flags[4] = {h.fibre_tension, h.fibre_compression, h.matrix_tension,
                             h.matrix_compression};
    // Counting from 1 matches the flag numbers in the table; a case with 0 matches no index, so
    // all four flags are then expected clear.
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(flags[i - 1], i == c.flag ? 1.0 : 0.0) << c.why << " " << i;
    EXPECT_EQ(m.fail, 0) << c.why;
  }
}

TEST_F(OrthotropicTest, ReductionsAfterFailure) {
  // Fibre tension with residual 0 and failure type 0: zero stress, element kept.
  Ortho a(0.0, 0.0);
  // The first update only serves to set the failure flag: the strain corresponds to 1.6e9, above
  // the 1.5e9 given for xt.
  a.strain_in_axes(1.6e9 / 140e9, 0.0, 0.0, 0.0);
  a.update();
  // These strains are far below failure, so an intact point would carry stress; zeros can come
  // only from the stored flag.
  a.strain_in_axes(1e-3, 1e-3, 0.0, 1e-3);
  a.update();
  for (double s : a.sig) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(a.fail, 0);
  // Failure type 1 fails the element.
  Ortho b(0.0, 1.0);
  b.strain_in_axes(1.6e9 / 140e9, 0.0, 0.0, 0.0);
  b.update();
  EXPECT_EQ(b.fail, 1);
  // After fibre compression failure: compressive s11 reduced, tensile kept.
  Ortho c(0.25, 0.0);
  c.strain_in_axes(-1.3e9 / 140e9, 0.0, 0.0, 0.0);
  c.update();
  // An intact point supplies the comparison value. With the lateral strains held at zero, s11 is
  // not simply e1 times the strain, so the ratio of the two points is tested instead.
  Ortho reference(0.25, 0.0);
  reference.strain_in_axes(-1e-3, 0.0, 0.0, 0.0);
  reference.update();
  c.strain_in_axes(-1e-3, 0.0, 0.0, 0.0);
  c.update();
  EXPECT_NEAR(c.s11(), 0.25 * reference.s11(), 1e-6 * std::fabs(reference.s11()));
  reference.strain_in_axes(1e-3, 0.0, 0.0, 0.0);
  reference.update();
  // The same failed point is now pulled, which shows that the reduction depends on the sign of the
  // current stress and does not wipe out the stiffness for good.
  c.strain_in_axes(1e-3, 0.0, 0.0, 0.0);
  c.update();
  EXPECT_NEAR(c.s11(), reference.s11(), 1e-6 * reference.s11());
  // After matrix failure: tensile s22 reduced, compressive kept.
  Ortho d(0.25, 0.0);
  d.strain_in_axes(0.0, 60e6 / 10e9, 0.0, 0.0);
  d.update();
  Ortho plain(0.25, 0.0);
  // Both strains must stay below failure or the intact point would be damaged too: 2e-3 * 10e9 is
  // about 20e6, against 50e6 in tension and 200e6 in compression.
  for (double e22 : {2e-3, -2e-3}) {
    plain.strain_in_axes(0.0, e22, 0.0, 0.0);
    plain.update();
    d.strain_in_axes(0.0, e22, 0.0, 0.0);
    d.update();
    const double expected = e22 > 0.0 ? 0.25 * plain.s22() : plain.s22();
    EXPECT_NEAR(d.s22(), expected, 1e-6 * std::fabs(plain.s22())) << e22;
  }
}

TEST_F(OrthotropicTest, ViscousStressWithoutFilterFollowsTheRate) {
  Ortho m;
  set_slot(m.prm.data(), orthotropic::c, 1e5);
  set_slot(m.prm.data(), orthotropic::cdec, 0.0);
  double s3 = 0.0;
  // The constructor ran the init before c was set, so it has to run again to give the s3 that
  // belongs to c. The expected value uses the smaller modulus e2: 1e5 / sqrt(3.2e13), about
  // 0.0177.
  init_mat_orthotropic(m.prm.data(), m.his.data(), s3);
  EXPECT_DOUBLE_EQ(s3, 1e5 / std::sqrt(2.0 * 10e9 * 1600.0));
  // eps stays zero, so there is no elastic part and s11 is the viscous stress alone, c times the
  // strain increment over the time step.
  m.deps = {0, 1e-6, 0, 0, 0, 0};  // along axis 1
  m.update();
  EXPECT_NEAR(m.s11(), 1e5 * 1e-6 / time_step, 1e-6);
  EXPECT_EQ(m.k4, 0.0);
  // The init is not repeated: the update itself takes cdec from the parameters and returns the
  // decay factor in k4.
  set_slot(m.prm.data(), orthotropic::cdec, 1e-5);  // a filter
  m.update();
  EXPECT_DOUBLE_EQ(m.k4, std::exp(-time_step / 1e-5));
}

TEST_F(OrthotropicTest, MissingAxesStopTheRun) {
  std::array<double, 100> prm{};
  set_slot(prm.data(), slot_density, 1600.0);
  set_slot(prm.data(), orthotropic::e1, 140e9);
  set_slot(prm.data(), orthotropic::e2, 10e9);
  set_slot(prm.data(), orthotropic::pr12, 0.3);
  std::array<double, 19> his{};
  double s3 = 0.0;
  // The exit happens in a child process, and gtest matches the message against stderr only.
  // Pointing stdout at stderr lets the text be found whichever stream it is printed to.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_mat_orthotropic(prm.data(), his.data(), s3);
      },
      testing::ExitedWithCode(1), "No material directions defined for orthotropic material");
}

}  // namespace orthotropic_test
