// The vector forms of log, exp, pow, acos and sincos against <cmath>: the
// error in units of the last place over sampled ranges, and the special
// values.
#include "maths/vector_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Distance in representable doubles (0 for equal values, also for two NaN).
double ulps(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return 0.0;
  if (a == b) return 0.0;
  if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return inf;
  auto ordered = [](double x) {
    int64_t i;
    std::memcpy(&i, &x, sizeof i);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
  };
  const int64_t ia = ordered(a), ib = ordered(b);
  return static_cast<double>(ia > ib ? ia - ib : ib - ia);
}

// The largest error of f against g over n samples from draw.
struct Worst {
  double ulps = 0.0;
  double at = 0.0;
};

Worst worst_over(int n, const std::function<double(std::mt19937_64&)>& draw,
                 const std::function<double(double)>& f, const std::function<double(double)>& g) {
  std::mt19937_64 random(7);
  Worst w;
  for (int i = 0; i < n; ++i) {
    const double x = draw(random);
    const double e = ulps(f(x), g(x));
    if (e > w.ulps) w = {e, x};
  }
  return w;
}

// Uniform in [a, b], and log-uniform over [a, b] (0 < a).
auto uniform(double a, double b) {
  return [a, b](std::mt19937_64& r) { return std::uniform_real_distribution<double>(a, b)(r); };
}
auto log_uniform(double a, double b) {
  return [a, b](std::mt19937_64& r) {
    return std::exp(std::uniform_real_distribution<double>(std::log(a), std::log(b))(r));
  };
}

struct Range {
  std::string name;
  std::function<double(std::mt19937_64&)> draw;
  double bound;  // ulps
};

// The functions of one argument against <cmath> over ranges that matter:
// arguments near 1 and subnormals for the logarithm, results near overflow
// and underflow for the exponential, the ends and the middle for acos.
TEST(VectorMaths, LogExpAndAcosAreWithinOneUlp) {
  struct Function {
    const char* name;
    double (*vector)(double);
    double (*library)(double);
    std::vector<Range> ranges;
  };
  const Function functions[] = {
      {"log", [](double x) { return vector_maths::log(x); }, [](double x) { return std::log(x); },
       {{"near 1", uniform(0.5, 2.0), 1.0},
        {"near 1, tightly", uniform(1.0 - 1e-6, 1.0 + 1e-6), 1.0},
        {"small and large", log_uniform(1e-300, 1e300), 1.0},
        {"subnormal", log_uniform(4.9e-324, 2.2e-308), 1.0}}},
      {"exp", [](double x) { return vector_maths::exp(x); }, [](double x) { return std::exp(x); },
       {{"moderate", uniform(-20.0, 20.0), 1.0},
        {"small", uniform(-1e-8, 1e-8), 1.0},
        {"near overflow", uniform(700.0, 709.78), 1.0},
        {"normal results near underflow", uniform(-708.3, -700.0), 1.0}}},
      {"acos", [](double x) { return vector_maths::acos(x); }, [](double x) { return std::acos(x); },
       {{"whole range", uniform(-1.0, 1.0), 1.0},
        {"near 1", uniform(1.0 - 1e-9, 1.0), 1.0},
        {"near -1", uniform(-1.0, -1.0 + 1e-9), 1.0},
        {"near 0", uniform(-1e-9, 1e-9), 1.0}}},
  };
  for (const Function& f : functions)
    for (const Range& r : f.ranges) {
      const Worst w = worst_over(200000, r.draw, f.vector, f.library);
      EXPECT_LE(w.ulps, r.bound) << f.name << ", " << r.name << " at " << w.at;
    }
}

// The power's logarithm is carried beyond double precision: the error stays
// at round-off also where the exponent times log x is large.
TEST(VectorMaths, PowIsWithinTwoUlps) {
  struct PowRange {
    std::string name;
    double x_low, x_high, y_low, y_high;
  };
  const PowRange ranges[] = {
      {"hardening law: strain to an exponent below 1", 1e-12, 10.0, 0.01, 1.0},
      {"thermal softening: temperature ratio", 1e-6, 1.0, 0.1, 3.0},
      {"large products y log x", 1e-200, 1e200, -3.0, 3.0},
      {"bases near 1, large exponents", 0.999, 1.001, -1e5, 1e5},
  };
  std::mt19937_64 random(11);
  for (const PowRange& r : ranges) {
    double worst = 0.0, wx = 0.0, wy = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = r.x_low / r.x_high > 1e-3
                           ? std::uniform_real_distribution<double>(r.x_low, r.x_high)(random)
                           : log_uniform(r.x_low, r.x_high)(random);
      const double y = std::uniform_real_distribution<double>(r.y_low, r.y_high)(random);
      const double e = ulps(vector_maths::pow(x, y), std::pow(x, y));
      if (e > worst) worst = e, wx = x, wy = y;
    }
    EXPECT_LE(worst, 2.0) << r.name << " at " << wx << "^" << wy;
  }
}

// Sine and cosine near their zeros are compared in absolute terms: there
// the result is small against the argument, and an error of the argument's
// last place is the error of any reduction that is not exact.
TEST(VectorMaths, SincosIsWithinTwoUlps) {
  const Range ranges[] = {
      {"eigenvalue angles [0, pi/3]", uniform(0.0, 1.0471975511965976), 2.0},
      {"one turn either way", uniform(-6.3, 6.3), 2.0},
      {"up to 1e5", uniform(-1e5, 1e5), 2.0},
  };
  for (const Range& r : ranges) {
    std::mt19937_64 random(3);
    double worst_sin = 0.0, worst_cos = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = r.draw(random);
      double s, c;
      vector_maths::sincos(x, s, c);
      const double ulp_x = std::fabs(std::nextafter(std::fabs(x), inf) - std::fabs(x));
      // 1 ulp of the result, or of 1 for a result smaller than the
      // argument's own rounding can hold.
      auto error = [&](double got, double want) {
        const double unit = std::fmax(std::fabs(std::nextafter(want, inf) - want),
                                      std::fmin(ulp_x, 2.3e-16));
        return std::fabs(got - want) / unit;
      };
      worst_sin = std::fmax(worst_sin, error(s, std::sin(x)));
      worst_cos = std::fmax(worst_cos, error(c, std::cos(x)));
    }
    EXPECT_LE(worst_sin, r.bound) << r.name;
    EXPECT_LE(worst_cos, r.bound) << r.name;
  }
}

// Special values as <cmath> gives them.
TEST(VectorMaths, SpecialValuesAreThoseOfTheLibrary) {
  const double logs[] = {0.0, -0.0, -1.0, inf, -inf, nan, 1.0, 4.9e-324, 1.7976931348623157e308};
  for (double x : logs) {
    EXPECT_EQ(ulps(vector_maths::log(x), std::log(x)), 0.0) << "log " << x;
  }
  const double exps[] = {0.0, -0.0, inf, -inf, nan, 710.0, 709.78, -745.2, -746.0, -800.0};
  for (double x : exps) EXPECT_EQ(ulps(vector_maths::exp(x), std::exp(x)), 0.0) << "exp " << x;
  // Every pair of bases and exponents: the special ones exactly, the
  // ordinary ones (a square root) within an ulp.
  const double bases[] = {0.0, 1.0, 2.0, 0.5, inf, nan};
  const double exponents[] = {0.0, -0.0, 1.0, -1.0, 2.0, 3.0, -3.0, 0.5, -0.5, inf, -inf, nan, 1e300};
  for (double x : bases)
    for (double y : exponents)
      EXPECT_LE(ulps(vector_maths::pow(x, y), std::pow(x, y)), 1.0) << "pow " << x << " " << y;
  // A negative base has no power, also for an integral exponent; any base
  // to the power 0 is 1, as is -1 to an infinite power.
  for (double x : {-2.0, -0.5, -inf}) {
    for (double y : {1.0, 2.0, 0.5, -3.0}) EXPECT_TRUE(std::isnan(vector_maths::pow(x, y))) << x << " " << y;
    EXPECT_EQ(vector_maths::pow(x, 0.0), 1.0);
  }
  EXPECT_EQ(vector_maths::pow(-1.0, inf), 1.0);
  EXPECT_EQ(vector_maths::pow(0.5, inf), 0.0);
  EXPECT_EQ(vector_maths::pow(2.0, -inf), 0.0);
  const double acoses[] = {1.0, -1.0, 0.0, -0.0, 0.5, -0.5, 1.0000000000000002, -1.5, nan};
  for (double x : acoses) EXPECT_EQ(ulps(vector_maths::acos(x), std::acos(x)), 0.0) << "acos " << x;
  double s, c;
  vector_maths::sincos(0.0, s, c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  vector_maths::sincos(nan, s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

}  // namespace
