// Logarithm, exponential, power, arc cosine and sine-cosine written for loops
// that the compiler turns into vector code: straight-line arithmetic, bit
// operations and selects, no table look-ups, no calls and no branches, so a
// `#pragma omp simd` loop over an element's points runs them on every lane.
// The library functions of <cmath> are calls the compiler cannot vectorise
// (without -ffast-math, which would change every other result of a run).
//
// Each is accurate to round-off (a few units in the last place; the tests of
// tests/maths/vector_maths_test.cpp hold the bounds against <cmath>), and
// each gives the same bits in a vector lane as in scalar code and on the
// devices: only additions, multiplications, divisions and square roots,
// which IEEE arithmetic rounds alike everywhere (a build that fuses
// multiply-adds would lose this, hence -ffp-contract=off in the native
// build).
//
// Ranges: log, exp and pow over all doubles, with the special values of
// <cmath> (log of 0 is -inf, of a negative number NaN), except that pow
// takes no negative base (NaN also for integral exponents: the callers
// raise magnitudes); acos over [-1, 1]; sincos
// for |x| up to 1e5 (beyond, the reduction by pi/2 loses digits).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/host_device.h"

// Inlined wherever called: a call left in a loop keeps it scalar. For the
// same reason each select takes one compare: || and && are branches, and
// the compiler's vector code fails on selects between combined conditions.
#define KESTOVA_VECTOR_INLINE [[gnu::always_inline]] KESTOVA_HOST_DEVICE inline

namespace vector_maths {

namespace detail {

KESTOVA_VECTOR_INLINE uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

KESTOVA_VECTOR_INLINE double double_of(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

inline constexpr double infinity = __builtin_huge_val();
inline constexpr double not_a_number = __builtin_nan("");

// ln 2 in two parts; the first has 32 significant bits, so k ln2_hi is exact
// for every exponent k of a double.
inline constexpr double ln2_hi = 6.93147180369123816490e-01;
inline constexpr double ln2_lo = 1.90821492927058770002e-10;
inline constexpr double log2_e = 1.44269504088896338700e+00;

// Splits a product into its rounded value and the rounding error (Dekker's
// product: without fused multiply-adds). Valid while |a|, |b| < 2^995.
KESTOVA_VECTOR_INLINE void exact_product(double a, double b, double& p, double& e) {
  constexpr double split = 134217729.0;  // 2^27 + 1
  p = a * b;
  const double ca = split * a, cb = split * b;
  const double ah = ca - (ca - a), bh = cb - (cb - b);
  const double al = a - ah, bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Sum and rounding error of a + b (Knuth's two-sum, any order of size).
KESTOVA_VECTOR_INLINE void exact_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bv = s - a;
  e = (a - (s - bv)) + (b - bv);
}

// x = 2^k m with m in [sqrt(1/2), sqrt(2)), for x > 0 finite (subnormals
// scaled first). Before AVX-512 vector units have neither an arithmetic
// shift nor a conversion of 64-bit integers: the exponent is kept offset by
// 1024 (shifted logically) and k comes out of the bits of 2^52 + k + 2048.
KESTOVA_VECTOR_INLINE void split_exponent(double x, double& m, double& k) {
  const bool tiny = x < 0x1p-1022;
  const uint64_t b = bits_of(tiny ? x * 0x1p54 : x);
  constexpr uint64_t sqrt_half = 0x3fe6a09e667f3bcdULL;
  const uint64_t offset_shift = (b - sqrt_half + (1024ULL << 52)) >> 52;  // k + 1024
  m = double_of(b - ((offset_shift - 1024) << 52));
  const double biased = double_of(0x4330000000000000ULL + offset_shift + 1024);
  k = (biased - (0x1p52 + 2048.0)) - (tiny ? 54.0 : 0.0);
}

// log(1 + f) - f + f^2/2 = s (f^2/2 + R(s^2)) with s = f / (2 + f): R is
// the series 2 z / 3 + 2 z^2 / 5 + ..., cut where a term falls below 2^-60
// of the result for |s| <= 0.1716 (m within [sqrt(1/2), sqrt(2))).
KESTOVA_VECTOR_INLINE double log_series(double z) {
  return z * (2.0 / 3.0 +
         z * (2.0 / 5.0 +
         z * (2.0 / 7.0 +
         z * (2.0 / 9.0 +
         z * (2.0 / 11.0 +
         z * (2.0 / 13.0 +
         z * (2.0 / 15.0 +
         z * (2.0 / 17.0 +
         z * (2.0 / 19.0 +
         z * (2.0 / 21.0 +
         z * (2.0 / 23.0)))))))))));
}

// log(x) = hi + lo for x > 0 finite, to about 2^-60 relative: the power
// needs the logarithm beyond double precision (an error of log x is
// multiplied by the exponent).
KESTOVA_VECTOR_INLINE void log_parts(double x, double& hi, double& lo) {
  double m, k;
  split_exponent(x, m, k);
  const double f = m - 1.0;  // exact
  const double s = f / (2.0 + f);
  double ff, ffe;
  exact_product(f, f, ff, ffe);
  const double hfsq = 0.5 * ff, hfsq_lo = 0.5 * ffe;
  const double t = s * (hfsq + log_series(s * s));
  double a, ea, h, eb;
  exact_sum(f, -hfsq, a, ea);
  exact_sum(k * ln2_hi, a, h, eb);
  const double rest = ((eb + ea) - hfsq_lo) + (t + k * ln2_lo);
  hi = h + rest;
  lo = rest - (hi - h);
}

// exp(r) for |r| <= ln2 / 2 (plus a little), Taylor series to r^13.
KESTOVA_VECTOR_INLINE double exp_series(double r) {
  return 1.0 + r * (1.0 +
               r * (1.0 / 2 +
               r * (1.0 / 6 +
               r * (1.0 / 24 +
               r * (1.0 / 120 +
               r * (1.0 / 720 +
               r * (1.0 / 5040 +
               r * (1.0 / 40320 +
               r * (1.0 / 362880 +
               r * (1.0 / 3628800 +
               r * (1.0 / 39916800 +
               r * (1.0 / 479001600 +
               r * (1.0 / 6227020800.0)))))))))))));
}

// exp(x + dx), dx a correction far below x's last place.
KESTOVA_VECTOR_INLINE double exp_parts(double x, double dx) {
  // Beyond these the result is inf or 0 whatever the series gives; the
  // clamp keeps the exponent arithmetic in range (a NaN passes through).
  const double xc = x > 710.0 ? 710.0 : (x < -746.0 ? -746.0 : x);
  constexpr double round_magic = 0x1.8p52;
  const double t = xc * log2_e + round_magic;
  const double n = t - round_magic;  // nearest integer to x / ln 2
  const uint64_t ni = bits_of(t) - bits_of(round_magic);  // n, two's complement
  const double r = (xc - n * ln2_hi) + (dx - n * ln2_lo);
  const double p = exp_series(r);
  // 2^n in two factors, so that results near overflow and in the
  // subnormal range come out right (n1 = floor(n / 2), shifted logically
  // from n + 2048).
  const uint64_t n1 = ((ni + 2048) >> 1) - 1024, n2 = ni - n1;
  const double s1 = double_of((n1 + 1023) << 52);
  const double s2 = double_of((n2 + 1023) << 52);
  return p * s1 * s2;
}

KESTOVA_VECTOR_INLINE double abs_of(double x) {
  return double_of(bits_of(x) & 0x7fffffffffffffffULL);
}

// x rounded to the nearest integer, ties to even (|x| < 2^51).
KESTOVA_VECTOR_INLINE double nearest_integer(double x) {
  constexpr double round_magic = 0x1.8p52;
  return (x + round_magic) - round_magic;
}
}  // namespace detail

// Natural logarithm.
KESTOVA_VECTOR_INLINE double log(double x) {
  double m, k;
  detail::split_exponent(x, m, k);
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double hfsq = 0.5 * f * f;
  const double t = s * (hfsq + detail::log_series(s * s));
  const double r = k * detail::ln2_hi - ((hfsq - (t + k * detail::ln2_lo)) - f);
  const double special = x == 0.0 ? -detail::infinity : detail::not_a_number;
  return x > 0.0 ? (x == detail::infinity ? x : r) : special;
}

// e^x.
KESTOVA_VECTOR_INLINE double exp(double x) { return detail::exp_parts(x, 0.0); }

// x^y.
KESTOVA_VECTOR_INLINE double pow(double x, double y) {
  const double ax = detail::abs_of(x);
  double hi, lo;
  // For |x| 0, inf or NaN the parts are meaningless and replaced below.
  detail::log_parts(ax, hi, lo);
  double z, ze;
  detail::exact_product(y, hi, z, ze);
  ze += y * lo;
  double r = detail::exp_parts(z, ze);
  // The rounding error term of a huge product is not finite: the result is
  // then 0 or inf by the sign of the exponent's product alone.
  r = z > 709.8 ? detail::infinity : (z < -745.2 ? 0.0 : r);
  // |x| 0 or inf: by the sign of y.
  const bool y_negative = y < 0.0;
  r = ax == 0.0 ? (y_negative ? detail::infinity : 0.0) : r;
  r = ax == detail::infinity ? (y_negative ? 0.0 : detail::infinity) : r;
  // A negative base (the sign of -0 is ignored) has no power here.
  r = x < 0.0 ? detail::not_a_number : r;
  // A NaN operand gives NaN, unless y is 0 or x is 1; so does -1 to an
  // infinite power.
  r = x != x ? detail::not_a_number : r;
  r = y != y ? detail::not_a_number : r;
  r = x == -1.0 ? (detail::abs_of(y) == detail::infinity ? 1.0 : r) : r;
  r = y == 0.0 ? 1.0 : r;
  return x == 1.0 ? 1.0 : r;
}

// Arc cosine in [0, pi] (NaN outside [-1, 1]). asin(t) = t + t R(t^2) with
// a rational R for |t| <= 1/2; beyond, acos(x) = 2 asin(sqrt((1 - |x|) / 2)).
KESTOVA_VECTOR_INLINE double acos(double x) {
  constexpr double pi = 3.14159265358979311600e+00;
  constexpr double pio2_hi = 1.57079632679489655800e+00, pio2_lo = 6.12323399573676603587e-17;
  constexpr double p0 = 1.66666666666666657415e-01, p1 = -3.25565818622400915405e-01,
                   p2 = 2.01212532134862925881e-01, p3 = -4.00555345006794114027e-02,
                   p4 = 7.91534994289814532176e-04, p5 = 3.47933107596021167570e-05;
  constexpr double q1 = -2.40339491173441421878e+00, q2 = 2.02094576023350569471e+00,
                   q3 = -6.88283971605453293030e-01, q4 = 7.70381505559019352791e-02;
  const double ax = detail::abs_of(x);
  const bool middle = ax < 0.5;
  const double z = middle ? x * x : (1.0 - ax) * 0.5;
  const double p = z * (p0 + z * (p1 + z * (p2 + z * (p3 + z * (p4 + z * p5)))));
  const double q = 1.0 + z * (q1 + z * (q2 + z * (q3 + z * q4)));
  const double r = p / q;
  // |x| < 1/2.
  const double near_zero = pio2_hi - (x - (pio2_lo - x * r));
  // x <= -1/2 and x >= 1/2: s = sqrt(z) (0 at |x| = 1); for x >= 1/2 s is
  // split into a head of 26 bits and a correction, so 2 (head + ...) keeps
  // the digits of a small result.
  const double s = std::sqrt(z);
  const double negative = pi - 2.0 * (s + (r * s - pio2_lo));
  const double head = detail::double_of(detail::bits_of(s) & 0xffffffff00000000ULL);
  const double c = (z - head * head) / (s + head + (s == 0.0 ? 1.0 : 0.0));
  const double positive = 2.0 * (head + (r * s + c));
  const double v = middle ? near_zero : (x < 0.0 ? negative : positive);
  return ax <= 1.0 ? v : detail::not_a_number;
}

// sin(x) and cos(x), |x| <= 1e5: x = n pi/2 + r with pi/2 in three parts of
// 33 bits (n pi/2 exact for |n| < 2^20), |r| <= pi/4, then the Taylor series
// of both on r and the quadrant's swap and signs.
KESTOVA_VECTOR_INLINE void sincos(double x, double& sine, double& cosine) {
  constexpr double two_over_pi = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_2 = 6.07710050630396597660e-11,
                   pio2_3 = 2.02226624871116645580e-21, pio2_3t = 8.47842766036889956997e-32;
  constexpr double round_magic = 0x1.8p52;
  const double t = x * two_over_pi + round_magic;
  const double n = t - round_magic;
  // The quadrant n mod 4 in doubles (compares of 64-bit integers have no
  // vector instruction before SSE4).
  const double quarter = detail::nearest_integer(0.25 * n);
  const double quadrant = n - 4.0 * (quarter > 0.25 * n ? quarter - 1.0 : quarter);
  const double r = ((x - n * pio2_1) - n * pio2_2) - (n * pio2_3 + n * pio2_3t);
  const double z = r * r;
  // |r| <= pi/4: the terms left out are below 2^-60 of the result.
  const double s = r + r * z * (-1.0 / 6 +
                       z * (1.0 / 120 +
                       z * (-1.0 / 5040 +
                       z * (1.0 / 362880 +
                       z * (-1.0 / 39916800 +
                       z * (1.0 / 6227020800.0 +
                       z * (-1.0 / 1307674368000.0 +
                       z * (1.0 / 355687428096000.0))))))));
  const double c = 1.0 - 0.5 * z + z * z * (1.0 / 24 +
                       z * (-1.0 / 720 +
                       z * (1.0 / 40320 +
                       z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 +
                       z * (-1.0 / 87178291200.0 +
                       z * (1.0 / 20922789888000.0 +
                       z * (-1.0 / 6402373705728000.0))))))));
  // Quadrants 1 and 3 swap sine and cosine; 2 and 3 negate the sine, 1
  // and 2 the cosine (one compare each: a select on a combination of
  // conditions defeats the compiler's vector code).
  const bool swap = std::fabs(quadrant - 2.0) == 1.0;
  const double sv = swap ? c : s, cv = swap ? s : c;
  sine = quadrant >= 2.0 ? -sv : sv;
  cosine = std::fabs(quadrant - 1.5) < 1.0 ? -cv : cv;
}

}  // namespace vector_maths
