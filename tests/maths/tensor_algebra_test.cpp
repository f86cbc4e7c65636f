// Tensor algebra: inverses, the symmetric eigen-solution, polar decompositions
// and the least-squares solvers.
#include "maths/tensor_algebra.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "maths/matrix_helpers.h"

using namespace test3;

namespace {

// Shifts the diagonal to 2..4, 2..4 and -4..-2 while the other entries stay within 1 in size, so
// the matrix is diagonally dominant and suits tight bounds. The negative last entry makes the
// determinant negative, so a lost sign would show.
void random_well_conditioned(std::mt19937& gen, double* a) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 9; ++i) a[i] = u(gen);
  a[0] += 3.0;
  a[4] += 3.0;
  a[8] -= 3.0;
}

// Largest |S v - lambda v| over the three eigenpairs.
double eigen_residual(const double* s, const double* lambda, const double* v) {
  double m[9];
  sym_to_full(s, m);
  double worst = 0.0;
  // The eigenvectors are the columns of v, stored one after another, so x belongs to lambda[k].
  // The result is an absolute error in the units of s; a test with large tensors has to scale its
  // bound.
  for (int k = 0; k < 3; ++k) {
    const double* x = v + 3 * k;
    for (int i = 0; i < 3; ++i) {
      const double sx = at(m, i, 0) * x[0] + at(m, i, 1) * x[1] + at(m, i, 2) * x[2];
      worst = std::fmax(worst, std::fabs(sx - lambda[k] * x[i]));
    }
  }
  return worst;
}

// Compares V^T V with the identity, which tests unit length and perpendicularity of the columns
// together. A reflection passes too, so handedness needs a separate check with det3.
double orthonormality_error(const double* v) {
  double vt[9], p[9];
  transpose(v, vt);
  multiply(vt, v, p);
  return identity_error(p);
}

}  // namespace

TEST(Inverse3x3, TimesMatrixIsIdentityAlsoInPlace) {
  std::mt19937 gen(11);
  for (int trial = 0; trial < 200; ++trial) {
    double a[9], b[9], p[9], det;
    random_well_conditioned(gen, a);
    INV_3X3(a, b, &det);
    multiply(a, b, p);
    EXPECT_LT(identity_error(p), 1e-13);
    EXPECT_NEAR(det, det3(a), 1e-12);

    // Input and output share one array here. Exact equality requires that no entry is overwritten
    // while the routine still needs its old value.
    double same[9];
    for (int i = 0; i < 9; ++i) same[i] = a[i];
    double det_same;
    INV_3X3(same, same, &det_same);
    EXPECT_EQ(max_diff(same, b, 9), 0.0);
    EXPECT_EQ(det_same, det);
  }
}

TEST(Inverse3x3, SingularMatrixReportsZeroDeterminant) {
  const double a[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};  // second column twice the first
  double b[9], det = 1.0;
  // Integer entries make the products exact, so the determinant is 0 and not merely small. The
  // cofactor for b[0] is 4 * 1 - 1 * 6 = -2, and dividing it by 0 gives an infinity. A caller has
  // to look at det before using the inverse.
  INV_3X3(a, b, &det);
  EXPECT_EQ(det, 0.0);
  EXPECT_FALSE(std::isfinite(b[0]));
}

TEST(Inverse4x4, TimesMatrixIsIdentity) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 100; ++trial) {
    double a[16], b[16], det;
    for (double& x : a) x = u(gen);
    // Index 5 * i walks the diagonal of the column-major array (0, 5, 10, 15). Adding 4 puts it in
    // 3..5, against at most 3 from the rest of a row.
    for (int i = 0; i < 4; ++i) a[5 * i] += 4.0;
    inv_4x4(a, b, det);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += a[i + 4 * k] * b[k + 4 * j];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-13);
      }
  }
  // Upper triangular: the determinant is the product of the diagonal.
  const double t[16] = {2, 0, 0, 0, 7, 3, 0, 0, -1, 5, 0.5, 0, 4, 2, 9, -4};
  double b[16], det;
  inv_4x4(t, b, det);
  EXPECT_DOUBLE_EQ(det, -12.0);
}

// Index 1 holds the smallest value and index 2 the middle one, so code that wants the minimum must
// not read the last entry. The first case gives 3, 1, 2, which neither an ascending nor a
// descending sort would produce.
TEST(SymmetricEigenvalues, FixedOrderLargestSmallestMiddle) {
  struct Case {
    double s[6];
    double expected[3];
    const char* why;
  } cases[] = {
      {{3, 1, 2, 0, 0, 0}, {3, 1, 2}, "diagonal: largest, smallest, middle, not sorted"},
      {{2, 2, 2, 0, 0, 0}, {2, 2, 2}, "isotropic: three times I1/3"},
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0}, "zero tensor takes the isotropic branch"},
      {{0, 0, 0, 1, 0, 0}, {1, -1, 0}, "pure shear"},
  };
  for (const Case& c : cases) {
    double lambda[3];
    EIGVAL_3X3_SYMM(c.s, lambda);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lambda[k], c.expected[k], 1e-14) << c.why;
  }
}

TEST(SymmetricEigen, RandomTensorsGiveOrderedEigenpairs) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int trial = 0; trial < 500; ++trial) {
    const double s[6] = {u(gen), u(gen), u(gen), u(gen), u(gen), u(gen)};
    double lambda[3], v[9];
    EIGVAL_3X3_SYMM(s, lambda);
    EIGVEC_3X3_SYMM(s, lambda, v);
    EXPECT_GE(lambda[0], lambda[2]);
    EXPECT_GE(lambda[2], lambda[1]);
    EXPECT_NEAR(lambda[0] + lambda[1] + lambda[2], s[0] + s[1] + s[2], 1e-12);
    EXPECT_LT(eigen_residual(s, lambda, v), 1e-9);
    EXPECT_LT(orthonormality_error(v), 1e-12);
    // Determinant +1 makes the vectors a right-handed triad, so V is itself a rotation.
    EXPECT_NEAR(det3(v), 1.0, 1e-12);
  }
}

TEST(SymmetricEigenvectors, ThreeEqualValuesGiveIdentity) {
  const double s[6] = {4, 4, 4, 0, 0, 0};
  const double lambda[3] = {4, 4, 4};
  double v[9];
  // With three equal values any orthonormal triad is a solution, so the unit matrix is a
  // convention. Formulas that divide by eigenvalue differences have only zeros to divide by here.
  EIGVEC_3X3_SYMM(s, lambda, v);
  EXPECT_EQ(identity_error(v), 0.0);
}

TEST(SymmetricEigenvectors, RepeatedRootBranchesOnAxisAlignedTensors) {
  // The eigenvalues are written down and not computed, so repeated ones are equal to the last bit
  // and rounding in EIGVAL_3X3_SYMM has no influence. They keep its order: a double root at the
  // top reads 5, 2, 5.
  struct Case {
    double s[6];
    double lambda[3];
    const char* why;
  } cases[] = {
      {{5, 2, 2, 0, 0, 0}, {5, 2, 2}, "double root at the bottom: second vector perpendicular"},
      {{5, 5, 2, 0, 0, 0}, {5, 2, 5}, "double root at the top"},
      {{2, 5, 2, 0, 0, 0}, {5, 2, 2}, "first vector not on axis 1"},
  };
  for (const Case& c : cases) {
    double v[9];
    EIGVEC_3X3_SYMM(c.s, c.lambda, v);
    EXPECT_EQ(eigen_residual(c.s, c.lambda, v), 0.0) << c.why;
    EXPECT_EQ(orthonormality_error(v), 0.0) << c.why;
  }
  const double s[6] = {5, 2, 2, 0, 0, 0}, lambda[3] = {5, 2, 2};
  double v[9];
  EIGVEC_3X3_SYMM(s, lambda, v);
  EXPECT_EQ(v[0], 1.0);  // the first eigenvector is the axis of the simple root
}

TEST(SymmetricEigen, RotatedDoubleRootsAtAnyScale) {
  // Uniaxial states in a rotated frame, from small strains to stresses in Pa.
  std::mt19937 gen(14);
  for (double scale : {1e-6, 1.0, 1e8}) {
    for (int top = 0; top < 2; ++top) {
      for (int trial = 0; trial < 50; ++trial) {
        double q[9], s[6], lambda[3], v[9];
        random_rotation(gen, q);
        if (top)
          rotated_diagonal(q, 5 * scale, 5 * scale, 2 * scale, s);
        else
          rotated_diagonal(q, 5 * scale, 2 * scale, 2 * scale, s);
        EIGVAL_3X3_SYMM(s, lambda);
        EIGVEC_3X3_SYMM(s, lambda, v);
        // The residual has the units of the tensor, so its bound grows with the scale. It is loose
        // because rounding can move a double root by about the square root of the machine
        // precision, some 1e-8 relative.
        EXPECT_LT(eigen_residual(s, lambda, v), 1e-6 * scale) << "scale " << scale << " top " << top;
        EXPECT_LT(orthonormality_error(v), 1e-12);
      }
    }
  }
}

TEST(PolarDecomposition, RandomGradientsSplitIntoRotationAndStretch) {
  std::mt19937 gen(15);
  std::uniform_real_distribution<double> stretch(0.5, 2.0);
  for (int trial = 0; trial < 300; ++trial) {
    double q[9], q2[9], u_true[6], u_full[9], f[9];
    random_rotation(gen, q);
    random_rotation(gen, q2);
    rotated_diagonal(q2, stretch(gen), stretch(gen), stretch(gen), u_true);
    sym_to_full(u_true, u_full);
    // F = Q U with Q a proper rotation and U symmetric positive definite. The polar decomposition
    // of an invertible F is unique, so the routine must return these same two factors.
    multiply(q, u_full, f);

    double r[9], u[6], uinv[6];
    POLAR_DECOMPOSITION(f, r, u, uinv);
    double rt[9], p[9], uf[9], uif[9];
    transpose(r, rt);
    multiply(rt, r, p);
    EXPECT_LT(identity_error(p), 1e-12);
    EXPECT_NEAR(det3(r), 1.0, 1e-12);
    sym_to_full(u, uf);
    multiply(r, uf, p);
    EXPECT_LT(max_diff(p, f, 9), 1e-12);
    sym_to_full(uinv, uif);
    multiply(uf, uif, p);
    EXPECT_LT(identity_error(p), 1e-12);
    double mu[3];
    EIGVAL_3X3_SYMM(u, mu);
    EXPECT_GT(mu[1], 0.0);  // smallest principal stretch: U positive definite
    EXPECT_LT(max_diff(u, u_true, 6), 1e-12);
    EXPECT_LT(max_diff(r, q, 9), 1e-12);
  }
}

// Small strains with two principal stretches equal or nearly equal (a bar
// stretched along a rotated axis): U must keep the digits of the strain, as
// the strain increment of a step is the difference of two such U. The
// eigenvalues of a near double root carry only half the digits; the stretch
// must not inherit that.
TEST(PolarDecomposition, NearDoubleRootsKeepSmallStrainsAccurate) {
  std::mt19937 gen(29);
  // Each gap is a fraction of the strain. At strain 1e-5 a gap of 1e-10 separates the two
  // stretches by 1e-15, a few spacings of doubles near 1, while 1e-13 gives 1e-18 and rounds to an
  // exact double root.
  const double gaps[] = {0.0, 1e-13, 1e-10, 1e-7, 1e-5};
  for (double strain : {1e-3, 1e-5}) {
    for (double gap : gaps) {
      for (int trial = 0; trial < 50; ++trial) {
        double q[9], q2[9], u_true[6], u_full[9], f[9];
        random_rotation(gen, q);
        random_rotation(gen, q2);
        rotated_diagonal(q2, 1.0 + strain, 1.0 + strain + gap * strain, 1.0 - 0.5 * strain,
                         u_true);
        sym_to_full(u_true, u_full);
        multiply(q, u_full, f);
        double r[9], u[6], uinv[6];
        POLAR_DECOMPOSITION(f, r, u, uinv);
        // Round-off of U itself (entries near 1), not a fraction of the strain.
        EXPECT_LT(max_diff(u, u_true, 6), 2e-15) << "strain " << strain << " gap " << gap;
        EXPECT_LT(max_diff(r, q, 9), 1e-14) << "strain " << strain << " gap " << gap;
        double uf[9], uif[9], p[9];
        sym_to_full(u, uf);
        sym_to_full(uinv, uif);
        multiply(uf, uif, p);
        EXPECT_LT(identity_error(p), 1e-14);
      }
    }
  }
}

TEST(PolarDecomposition, IdentityAndPureRotation) {
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double eye6[6] = {1, 1, 1, 0, 0, 0};
  double r[9], u[6], uinv[6];
  POLAR_DECOMPOSITION(eye, r, u, uinv);
  EXPECT_EQ(identity_error(r), 0.0);
  EXPECT_EQ(max_diff(u, eye6, 6), 0.0);
  EXPECT_EQ(max_diff(uinv, eye6, 6), 0.0);

  const double axis[3] = {0.6, 0.0, 0.8};
  double f[9];
  rotation(axis, 1.2, f);
  POLAR_DECOMPOSITION(f, r, u, uinv);
  EXPECT_LT(max_diff(r, f, 9), 1e-14);
  EXPECT_LT(max_diff(u, eye6, 6), 1e-14);
  EXPECT_LT(max_diff(uinv, eye6, 6), 1e-14);
}

TEST(PolarDecompositionLog, LogarithmicStrainWithEngineeringShears) {
  std::mt19937 gen(16);
  double q[9], q2[9], u_full[9], f[9], u[6];
  random_rotation(gen, q);
  random_rotation(gen, q2);
  rotated_diagonal(q2, 1.5, 0.8, 1.1, u);
  sym_to_full(u, u_full);
  multiply(q, u_full, f);
  double expected[6];
  // The logarithm acts on the principal values and keeps the axes q2. The rotation q does not
  // enter, so the strain belongs to U and not to the rotated frame.
  rotated_diagonal(q2, std::log(1.5), std::log(0.8), std::log(1.1), expected);
  // Doubling turns the tensor shears into engineering shears, the form in which eps is returned.
  // Code that rotates eps as a tensor has to halve them first.
  for (int i = 3; i < 6; ++i) expected[i] *= 2.0;

  double r[9], eps[6], v[9], stretch[3];
  polar_decomposition_log(f, r, eps, v, stretch);
  EXPECT_LT(max_diff(eps, expected, 6), 1e-12);
  EXPECT_LT(max_diff(r, q, 9), 1e-12);
  EXPECT_NEAR(stretch[0], 1.5, 1e-12);  // largest, smallest, middle
  EXPECT_NEAR(stretch[1], 0.8, 1e-12);
  EXPECT_NEAR(stretch[2], 1.1, 1e-12);
  EXPECT_LT(orthonormality_error(v), 1e-12);
}

TEST(PolarDecompositionIterative, ConvergesToTheClosedFormSplit) {
  // The plane rotations converge to the polar factor for rotations within a
  // quarter turn of the start (the previous step's rotation in use).
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> stretch(0.7, 1.4);
  std::uniform_real_distribution<double> angle(-1.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int trial = 0; trial < 100; ++trial) {
    double q[9], q2[9], u_true[6], u_full[9], f[9];
    double axis[3] = {normal(gen), normal(gen), normal(gen)};
    const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis) a /= len;
    rotation(axis, angle(gen), q);
    random_rotation(gen, q2);
    rotated_diagonal(q2, stretch(gen), stretch(gen), stretch(gen), u_true);
    sym_to_full(u_true, u_full);
    multiply(q, u_full, f);
    double r[9], u[6], uinv[6];
    // r is not set before this call, so with 10 as last argument it is output only. The test that
    // passes 0 fills r first, because the iteration then begins from the caller's rotation.
    polar_decomposition2(f, r, u, uinv, 10);
    double rt[9], p[9];
    transpose(r, rt);
    multiply(rt, r, p);
    EXPECT_LT(identity_error(p), 1e-12);  // products of plane rotations
    EXPECT_LT(max_diff(r, q, 9), 1e-3);   // stops once the asymmetry is below 1e-4
    EXPECT_LT(max_diff(u, u_true, 6), 1e-3);
    double uf[9], uif[9];
    sym_to_full(u, uf);
    sym_to_full(uinv, uif);
    multiply(uf, uif, p);
    // This holds to round-off although u may be 1e-3 away from u_true, because uinv is the inverse
    // of the u that is returned.
    EXPECT_LT(identity_error(p), 1e-12);
  }
}

TEST(PolarDecompositionIterative, StartingFromTheExactRotationChangesNothing) {
  const double axis[3] = {0.0, 0.6, -0.8};
  double f[9], r[9], u[6], uinv[6];
  rotation(axis, 0.9, f);
  for (int i = 0; i < 9; ++i) r[i] = f[i];
  // r equals F on entry, so R^T F is the identity up to round-off. Nothing is left to turn, and r
  // must come back bit for bit.
  polar_decomposition2(f, r, u, uinv, 0);
  EXPECT_EQ(max_diff(r, f, 9), 0.0);
  const double eye6[6] = {1, 1, 1, 0, 0, 0};
  EXPECT_LT(max_diff(u, eye6, 6), 1e-15);
}

TEST(PolarDecompositionIterative, ReflectedAxisIsTakenOutByTheStart) {
  // F = diag(1, -1, -1) is a rotation by pi about axis 1; the cofactor signs
  // give it as the start and S = I at once.
  const double f[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  double r[9], u[6], uinv[6];
  polar_decomposition2(f, r, u, uinv, 10);
  EXPECT_EQ(max_diff(r, f, 9), 0.0);
  const double eye6[6] = {1, 1, 1, 0, 0, 0};
  EXPECT_EQ(max_diff(u, eye6, 6), 0.0);
}

TEST(LeastSquares, SolvesSquareAndOverdeterminedSystems) {
  // m = n = 3: A x = b through the normal equations.
  const double a[9] = {4, 1, 0, 1, 3, 1, 0, 1, 2};
  const double x_true[3] = {1, -2, 0.5};
  double b[3];
  for (int i = 0; i < 3; ++i) b[i] = at(a, i, 0) * x_true[0] + at(a, i, 1) * x_true[1] + at(a, i, 2) * x_true[2];
  double x[3];
  least_squares(a, x, b, 3, 3);
  EXPECT_LT(max_diff(x, x_true, 3), 1e-13);

  // m = 2: best line y = x0 + x1 t through (0, 1), (1, 2), (2, 4).
  const double cols[6] = {1, 1, 1, 0, 1, 2};
  const double y[3] = {1, 2, 4};
  double line[2];
  // N = (3, 3; 3, 5) has determinant 6 and c = (7, 10), so x0 = (35 - 30)/6 and x1 = (30 - 21)/6.
  // The data are stored by columns: first the ones, then the t values.
  least_squares(cols, line, y, 3, 2);
  EXPECT_NEAR(line[0], 5.0 / 6.0, 1e-14);
  EXPECT_NEAR(line[1], 1.5, 1e-14);
}

TEST(LeastSquaresDeathTest, UnsupportedCoefficientCountStopsTheRun) {
  const double a[12] = {}, b[3] = {};
  double x[4];
  // The statement runs in a child process, so neither the exit nor the redirection touches the
  // test program. The pattern is matched against standard error, where the message would otherwise
  // not appear.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message goes to standard output
        least_squares(a, x, b, 3, 4);
      },
      testing::ExitedWithCode(1), "Error: leastsquare");
}

TEST(LeastSquaresFit, FullRankDataAgreesAcrossSolvers) {
  // Unlike least_squares, these solvers take the data row by row: four vectors of three
  // components, with one value of w for each. The first three are unit vectors and the fourth is
  // u.
  const double v[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
  const double w[4] = {2, -1, 3, 0.5};
  double x_pinv[3], x_fit[3], x_plain[3];
  least_squares_pseudo_inverse(v, x_pinv, w, 4, 1);
  least_squares_pseudo_inverse(v, x_plain, w, 4, 0);
  least_squares_fit3(v, x_fit, w, 4);
  // N = I + u u^T with u = (1, 2, 3), c = (2.5, 0, 4.5): x = c - u (u.c)/(1 + u.u).
  const double expected[3] = {2.5 - 16.0 / 15, -32.0 / 15, 4.5 - 48.0 / 15};
  EXPECT_LT(max_diff(x_fit, expected, 3), 1e-14);
  EXPECT_LT(max_diff(x_pinv, expected, 3), 1e-12);
  EXPECT_LT(max_diff(x_plain, expected, 3), 1e-12);
}

TEST(LeastSquaresFit, PseudoInverseDropsUndeterminedDirections) {
  const double d = 1.0 / std::sqrt(2.0);
  // The vectors are 1, 2 and -1 times one unit vector, so N has rank one and the data say nothing
  // about (1, -1, 0) or axis 3. The pseudo-inverse sets those parts to zero, which is the solution
  // of least length.
  const double v[9] = {d, d, 0, 2 * d, 2 * d, 0, -d, -d, 0};
  const double w[3] = {1, 2, 3};
  double x[3];
  least_squares_pseudo_inverse(v, x, w, 3, 1);
  // Along (1, 1, 0)/sqrt 2: N = 6, c = 1 + 4 - 3 = 2, so x = (1/3) times it.
  EXPECT_NEAR(x[0], d / 3.0, 1e-14);
  EXPECT_NEAR(x[1], d / 3.0, 1e-14);
  EXPECT_EQ(x[2], 0.0);
  EXPECT_NEAR(x[0] - x[1], 0.0, 1e-15);
}

TEST(IsNan, OnlyNaNIsNaN) {
  EXPECT_TRUE(is_nan(std::nan("")));
  // Infinity has the same all-ones exponent as NaN and differs only in its fraction bits, so a
  // check of the exponent alone would fail here.
  EXPECT_FALSE(is_nan(INFINITY));
  EXPECT_FALSE(is_nan(0.0));
}
