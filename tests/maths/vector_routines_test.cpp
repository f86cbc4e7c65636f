// Vector, rotation and invariant routines.
#include "maths/vector_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "maths/matrix_helpers.h"
#include "maths/tensor_algebra.h"

using namespace test3;

namespace {
const double z_axis[3] = {0, 0, 1};
}

TEST(Normalize3, UnitVectorAndZeroVector) {
  double v[3] = {3, 0, 4}, len = -1;
  normalize3(v, len);
  EXPECT_EQ(len, 5.0);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], 0.8);

  double zero[3] = {0, 0, 0};
  // A zero vector comes back unchanged with length 0, not as NaN from 0/0. len still holds 5 from
  // the call before, so the 0 shows that it is written.
  normalize3(zero, len);
  EXPECT_EQ(len, 0.0);
  EXPECT_EQ(zero[0], 0.0);
  EXPECT_EQ(zero[1], 0.0);
  EXPECT_EQ(zero[2], 0.0);
}

TEST(Cross3, ResultMayOverwriteEitherInput) {
  const double a0[3] = {1, 2, 3}, b0[3] = {-2, 0.5, 4};
  const double expected[3] = {2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2};
  double a[3] = {1, 2, 3};
  // Storing a[0] = 6.5 at once would spoil the other two components, which still need the old
  // value 1. The inputs have to survive until the last component is formed.
  cross3(a, b0, a);
  EXPECT_EQ(max_diff(a, expected, 3), 0.0);
  double b[3] = {-2, 0.5, 4};
  cross3(a0, b, b);
  EXPECT_EQ(max_diff(b, expected, 3), 0.0);
  EXPECT_EQ(dot3(expected, a0), 0.0);
}

TEST(Dot6, NoFactorOnShears) {
  const double a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 1, 1, 1, 1, 1};
  // 1 + 2 + ... + 6 = 21. The double contraction of two symmetric tensors counts the shears twice,
  // 6 + 2 * 15 = 36, so a caller who wants that must supply the factor.
  EXPECT_EQ(dot6(a, b), 21.0);
}

TEST(RotatePoint, FlagOneSelectsTheTranspose) {
  double r[9];
  rotation(z_axis, M_PI / 2, r);  // maps x to y
  const double x[3] = {1, 0, 0};
  double y[3];
  rotate_point(x, y, r, 0);
  EXPECT_NEAR(y[0], 0.0, 1e-15);
  EXPECT_NEAR(y[1], 1.0, 1e-15);
  rotate_point(x, y, r, 1);
  EXPECT_NEAR(y[0], 0.0, 1e-15);
  EXPECT_NEAR(y[1], -1.0, 1e-15);
  rotate_point(x, y, r, 7);  // any flag other than 1 is R itself
  EXPECT_NEAR(y[1], 1.0, 1e-15);
}

TEST(RotatePoint, IntoTheFrameAndBackInPlace) {
  std::mt19937 gen(21);
  double r[9];
  random_rotation(gen, r);
  const double x0[3] = {0.3, -1.7, 2.2};
  double x[3] = {0.3, -1.7, 2.2};
  rotate_point(x, x, r, 1);
  rotate_point(x, x, r, 0);
  EXPECT_LT(max_diff(x, x0, 3), 1e-14);

  const double origin[3] = {1, 1, 1};
  double local[3];
  // Takes x0 - origin = (-0.7, -2.7, 1.2) into the frame with R^T. Turning back with flag 0 and
  // adding the origin must restore x0.
  to_local_coords(x0, local, origin, r, 1);
  double back[3];
  rotate_point(local, back, r, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i] + origin[i], x0[i], 1e-14);
}

TEST(RotateSymTensor, NinetyDegreesAboutAxisThree) {
  double r[9];
  rotation(z_axis, M_PI / 2, r);
  const double s[6] = {1, 2, 3, 0, 0, 0};
  double t[6];
  // A quarter turn about axis 3 swaps the first two normal components. Either sense of turn gives
  // this result, so the case does not tell the flags apart; the random tensors of the next test
  // do.
  rotate_sym_tensor(s, r, t, 1);
  const double expected[6] = {2, 1, 3, 0, 0, 0};
  EXPECT_LT(max_diff(t, expected, 6), 1e-15);

  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double general[6] = {1, -2, 3, 0.5, 0.25, -0.75};
  for (int flag : {0, 1}) {
    rotate_sym_tensor(general, eye, t, flag);
    EXPECT_EQ(max_diff(t, general, 6), 0.0);
  }
}

TEST(RotateSymTensor, VariantsAgreeAndMatchTheMatrixProducts) {
  std::mt19937 gen(22);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 50; ++trial) {
    double r[9];
    random_rotation(gen, r);
    const double s[6] = {u(gen), u(gen), u(gen), u(gen), u(gen), u(gen)};
    for (int flag : {0, 1}) {
      // Reference: R^T S R for flag 1, R S R^T otherwise.
      double sf[9], rt[9], p[9], ref[9];
      sym_to_full(s, sf);
      transpose(r, rt);
      if (flag == 1) {
        multiply(rt, sf, p);
        multiply(p, r, ref);
      } else {
        multiply(r, sf, p);
        multiply(p, rt, ref);
      }
      // Entry (i, j), counted from 0, sits at i + 3 * j, so ref[3], ref[7] and ref[6] are the
      // shears 12, 23 and 13, in the order of the six-component arrays.
      const double ref6[6] = {ref[0], ref[4], ref[8], ref[3], ref[7], ref[6]};
      double t[6], t6[6], c[6];
      rotate_sym_tensor(s, r, t, flag);
      rotate_sym_tensor6(s, r, t6, flag);
      sym_tensor_frame_components(s, r, c[0], c[1], c[2], c[3], c[4], c[5], flag);
      EXPECT_LT(max_diff(t, ref6, 6), 1e-13);
      EXPECT_LT(max_diff(t6, ref6, 6), 1e-13);
      // No tolerance here: a change to the arithmetic of one of these two routines has to keep the
      // other equal to the last bit.
      EXPECT_EQ(max_diff(c, t, 6), 0.0);

      double in_place[6];
      for (int i = 0; i < 6; ++i) in_place[i] = s[i];
      rotate_sym_tensor6(in_place, r, in_place, flag);
      EXPECT_EQ(max_diff(in_place, t6, 6), 0.0);
    }
  }
}

TEST(StrainIncrementMidpoint, StretchChangeTimesMeanInverse) {
  const double eye[6] = {1, 1, 1, 0, 0, 0};
  const double unew[6] = {1.1, 1, 1, 0, 0, 0};
  double deps[6];
  strain_increment_midpoint(eye, eye, eye, eye, deps);
  for (double d : deps) EXPECT_EQ(d, 0.0);
  // The inverses are separate arguments and are taken as given. With identities the result is the
  // bare change 0.1; the true inverse of 1.1 would give 0.1 * (1 + 1/1.1) / 2 = 0.0955.
  strain_increment_midpoint(unew, eye, eye, eye, deps);
  const double expected[6] = {0.1, 0, 0, 0, 0, 0};
  EXPECT_LT(max_diff(deps, expected, 6), 1e-15);

  // A shear change gives engineering shear: A = 0.01 (e1 e2 + e2 e1).
  const double sheared[6] = {1, 1, 1, 0.01, 0, 0};
  strain_increment_midpoint(sheared, eye, eye, eye, deps);
  EXPECT_NEAR(deps[3], 0.02, 1e-16);
}

TEST(Invariants, VonMisesAndTrescaOfKnownStates) {
  struct Case {
    double deviator[6];
    double vonmises;
    double tresca;
    const char* why;
  } cases[] = {
      {{2.0 / 3, -1.0 / 3, -1.0 / 3, 0, 0, 0}, 1.0, 1.0, "uniaxial stress 1"},
      {{0, 0, 0, 1, 0, 0}, std::sqrt(3.0), 2.0, "pure shear 1"},
      {{0, 0, 0, 0, 0, 0}, 0.0, 0.0, "hydrostatic state has no deviator"},
  };
  // Uniaxial: s:s = 4/9 + 1/9 + 1/9 = 2/3 and sqrt(3/2 * 2/3) = 1. A unit shear counts twice in
  // s:s, which gives sqrt(3). Tresca is largest minus smallest principal value, 1 - (-1) = 2 for
  // the shear.
  for (const Case& c : cases) {
    EXPECT_NEAR(vonmises_norm(c.deviator), c.vonmises, 1e-15) << c.why;
    EXPECT_NEAR(tresca_equivalent(c.deviator), c.tresca, 1e-15) << c.why;
  }
  const double hydrostatic[6] = {-7, -7, -7, 0, 0, 0};
  EXPECT_EQ(tresca_equivalent(hydrostatic), 0.0);
}

TEST(LargestPrincipalValue, OfTheSymmetricPart) {
  struct Case {
    double a[9];
    double expected;
    const char* why;
  } cases[] = {
      {{-5, 0, 0, 0, 1, 0, 0, 0, 2}, 2.0, "largest diagonal entry"},
      {{3, 0, 0, 0, 1, 0, 0, 0, 2}, 3.0, "first axis"},
      {{-1, 5, 0, 5, -1, 0, 0, 0, -2}, 4.0, "indefinite: diagonal all negative"},
      {{-1, 8, 0, 2, -1, 0, 0, 0, -2}, 4.0, "only the symmetric part counts"},
      {{2e-4, 1e-4, 0, 1e-4, 2e-4, 0, 0, 0, 1e-4}, 3e-4, "small entries, off-diagonal coupling"},
  };
  // The largest value is meant with its sign, so the first case gives 2 and not -5. The third has
  // -1 + 5 = 4 as its largest root; the fourth averages 8 and 2 to the same 5 off the diagonal.
  for (const Case& c : cases) EXPECT_NEAR(largest_principal_value(c.a), c.expected, 1e-14) << c.why;
}

TEST(LodeAngleParameter, KnownStates) {
  struct Case {
    double s[3];
    double expected;
    const char* why;
  } cases[] = {
      {{1, 0, 0}, 1.0, "uniaxial tension"},
      {{0, 0, -1}, 1.0 - 0.63622 * M_PI, "uniaxial compression"},
      {{1, 0, -1}, 1.0 - 0.63622 * M_PI / 2, "pure shear"},
      {{-3, 2, -3}, 1.0, "equal biaxial compression has the deviator of uniaxial tension"},
  };
  for (const Case& c : cases) {
    double s[3] = {c.s[0], c.s[1], c.s[2]};
    // 1 - 0.63622 * pi is about -0.9987 and the shear value about 0.0006, so plain -1 and 0 as
    // expected values would miss the 1e-7 bound.
    EXPECT_NEAR(lode_angle_parameter(s), c.expected, 1e-7) << c.why;
    EXPECT_NEAR(s[0] + s[1] + s[2], 0.0, 1e-15) << "deviatoric part written back";
  }
  double equal[3] = {5, 5, 5};
  // Three equal values have a zero deviator and no defined angle. The result is NaN, which a
  // caller has to catch, while the deviator is still written back as zeros.
  EXPECT_TRUE(std::isnan(lode_angle_parameter(equal)));
  EXPECT_EQ(equal[0], 0.0);
  EXPECT_EQ(equal[1], 0.0);
  EXPECT_EQ(equal[2], 0.0);
}

TEST(RotationAxis, AxisAndSignedAngle) {
  struct Case {
    double axis[3];
    double angle;
    const char* why;
  } cases[] = {
      {{0, 0, 1}, 0.5, "positive angle about axis 3"},
      {{0, 0, 1}, -0.5, "negative angle keeps the axis"},
      {{0.48, 0.6, 0.64}, 1.1, "general axis"},
      {{0.70710678118654752, 0.70710678118654752, 0}, M_PI, "half turn about an axis in a coordinate plane"},
      {{0, 0.6, 0.8}, 2.8, "large angle, axis with a zero component"},
  };
  for (const Case& c : cases) {
    double r[9], axis[3] = {0, 0, 0}, angle;
    rotation(c.axis, c.angle, r);
    rotation_axis(r, axis, angle);
    // (n, theta) and (-n, -theta) are the same rotation.
    const double sign = dot3(axis, c.axis) < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sign * axis[i], c.axis[i], 1e-9) << c.why;
    // At a half turn, pi and -pi are the same rotation, so only the size of the angle is fixed. R
    // is then symmetric, and its skew part gives no axis.
    if (std::fabs(c.angle) < M_PI)
      EXPECT_NEAR(sign * angle, c.angle, 1e-9) << c.why;
    else
      EXPECT_NEAR(std::fabs(angle), M_PI, 1e-9) << c.why;
  }
}

TEST(RotationAxis, IdentityKeepsTheCallersPivotComponent) {
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The axis is also an input: at angle 0 its direction is undetermined, and the first component
  // on entry decides. 0 leaves a zero axis, 2 comes back as 1, and the other two are cleared. The
  // array must therefore be set before the call.
  double axis[3] = {0, 5, 5}, angle = 1;
  rotation_axis(eye, axis, angle);
  EXPECT_EQ(angle, 0.0);
  EXPECT_EQ(axis[0], 0.0);
  EXPECT_EQ(axis[1], 0.0);
  EXPECT_EQ(axis[2], 0.0);

  double held[3] = {2, 5, 5};
  rotation_axis(eye, held, angle);
  EXPECT_EQ(angle, 0.0);
  EXPECT_EQ(held[0], 1.0);
  EXPECT_EQ(held[1], 0.0);
  EXPECT_EQ(held[2], 0.0);
}

TEST(ArrayRoutines, MatMulWithLeadingDimensionAndPrecisionCopies) {
  // A 2x3, B 3x2 stored with column stride 4.
  const double a[6] = {1, 4, 2, 5, 3, 6};
  const double b[8] = {1, 0, 2, 99, 0, 1, -1, 99};
  // The 7s must be overwritten, not added to, and the 99s are padding that a wrong stride would
  // pick up. First column: 1 * 1 + 3 * 2 = 7 and 4 * 1 + 6 * 2 = 16.
  double c[4] = {7, 7, 7, 7};
  mat_mul(a, b, c, 2, 3, 4, 2);
  const double expected[4] = {7, 16, -1, -1};
  EXPECT_EQ(max_diff(c, expected, 4), 0.0);

  double sum[2] = {1.0, 2.0};
  const float add[2] = {0.5f, 0.25f};
  add_single_to_double(sum, add, 2);
  EXPECT_EQ(sum[0], 1.5);
  EXPECT_EQ(sum[1], 2.25);
  float single[2];
  const double d[2] = {0.1, -3.0};
  copy_double_to_single(single, d, 2);
  EXPECT_EQ(single[0], 0.1f);
  EXPECT_EQ(single[1], -3.0f);
}
