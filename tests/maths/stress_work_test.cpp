// The two halves of a point's stress work are the work of the nodal forces
// of the step's two ends along its displacement.
#include "maths/stress_work.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stress_work_test {

// A bar of cross-section a stretched along x from length l0 to l1, its
// strain increment taken with the mean of the two inverse stretches: the
// force sigma a of either end does sigma a (l1 - l0) along the step. The
// halves match that to the fourth power of the stretch; the plain half
// 1/2 sigma deps V1 of the end volume is off by about half the increment,
// both ways, which the ringing of a coarse step turned into a drift.
TEST(StressWork, EachHalfIsTheWorkOfItsEndsForceAlongTheStep) {
  const double a = 2e-4, l0 = 0.01, sigma = 3e7;
  for (double l1 : {0.0103, 0.0097, 0.0115, 0.0088}) {
    SCOPED_TRACE(l1);
    const double d[6] = {0.5 * (l1 - l0) * (1.0 / l0 + 1.0 / l1), 0, 0, 0, 0, 0};
    const double s[6] = {sigma, 0, 0, 0, 0, 0};
    const double dot = sigma * d[0], square = stress_work_square(s, d);
    EXPECT_DOUBLE_EQ(square, sigma * d[0] * d[0]);
    // Uniaxial strain: the volume follows the length (the trace is the
    // logarithmic increment to the third power of the stretch).
    const double v1 = a * l1;
    const double force_work = 0.5 * sigma * a * (l1 - l0);
    const double x = std::fabs(l1 / l0 - 1.0);
    const double start = stress_work_half(dot, square, d, v1, StressWorkEnd::start);
    const double end = stress_work_half(dot, square, d, v1, StressWorkEnd::end);
    EXPECT_NEAR(start, force_work, 0.5 * x * x * x * std::fabs(force_work));
    EXPECT_NEAR(end, force_work, 0.5 * x * x * x * std::fabs(force_work));
    EXPECT_GT(std::fabs(0.5 * dot * v1 - force_work), 0.2 * x * std::fabs(force_work))
        << "the plain half of the end volume misses by a first-order share";
  }
}

// A shear increment with a shear stress: the square term takes the
// tensor shears (half the engineering ones) and both symmetric entries.
TEST(StressWork, TheSquareTermOfASimpleShear) {
  // deps: engineering shear g in 12; deps . deps = diag(g^2/4, g^2/4, 0).
  const double g = 0.02;
  const double d[6] = {0, 0, 0, g, 0, 0};
  const double normal[6] = {5.0, 7.0, 11.0, 0, 0, 0}, shear[6] = {0, 0, 0, 3.0, 0, 0};
  EXPECT_DOUBLE_EQ(stress_work_square(normal, d), (5.0 + 7.0) * 0.25 * g * g);
  EXPECT_DOUBLE_EQ(stress_work_square(shear, d), 0.0);
  EXPECT_DOUBLE_EQ(strain_increment_square_trace(d), 0.5 * g * g);
  // Stretch 0.01 along x with shear g: (deps . deps)_12 = e11 e12 + e12 e22.
  const double d2[6] = {0.01, 0, 0, g, 0, 0};
  EXPECT_DOUBLE_EQ(stress_work_square(shear, d2), 2.0 * 3.0 * 0.01 * 0.5 * g);
  // No volume change: both ends take the same volume.
  EXPECT_DOUBLE_EQ(stress_work_volume(d, 3.0, StressWorkEnd::start), 3.0);
  EXPECT_DOUBLE_EQ(stress_work_volume(d2, 3.0, StressWorkEnd::start), 3.0 * std::exp(-0.01));
}

}  // namespace stress_work_test
