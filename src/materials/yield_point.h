// The yield checks and returns of one point, written once for the host
// (VONMISES_1, VONMISES_2, VONMISES_2_RATE, TRESCA_1, TRESCA_2,
// TRESCA_2_RATE, HOSFORD_1, HOSFORD_2 and the models that call them) and
// the device material units: the von Mises check and radial return, its
// rate form, the Tresca check and returns along the smoothed Tresca normal,
// and the Hosford check and return.
//
// Stresses are six values 11, 22, 33, 12, 23, 13 (tensor shears).
#pragma once

#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "platform/host_device.h"

namespace yield_point {

// Yield is declared when the equivalent stress exceeds this multiple of
// the yield stress.
inline constexpr double tolerance = 1.00001;
// Passes after which the iterative returns stop with their last state.
inline constexpr int32_t max_passes = 100;

KESTOVA_HOST_DEVICE inline double von_mises(const double s[6]) {
  return std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                   3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// Flag 1 and the estimate (equivalent - yield) / (3 G) of the plastic
// strain increment when the point yields; flag 0 otherwise (the estimate
// is left).
KESTOVA_HOST_DEVICE inline void decision(double g, double yield, double equivalent,
                                         double& estimate, int32_t& flag) {
  if (equivalent > tolerance * yield) {
    flag = 1;
    estimate = (equivalent - yield) / (3.0 * g);
  } else {
    flag = 0;
  }
}

// The radial return from the check's equivalent stress with the yield
// stress at the estimate (probe_yield): the increment, the plastic strain
// raised by it, s and the equivalent scaled back.
KESTOVA_HOST_DEVICE inline void von_mises_return(double yield, double probe_yield,
                                                 double& equivalent, double s[6], double estimate,
                                                 double& plastic_strain, double& increment) {
  const double r = equivalent - yield;
  // The lower bound 0.5 r keeps the ratio at 2 or less when the material softens.
  const double q = (probe_yield - yield) + r;
  const double d = r / (q < 0.5 * r ? 0.5 * r : q);
  increment = estimate * d;
  plastic_strain += increment;
  const double c = (equivalent - r * d) / equivalent;
  for (int i = 0; i < 6; ++i) s[i] *= c;
  equivalent *= c;
}

// Rate factor (1 + rate / reference)^exponent.
KESTOVA_HOST_DEVICE inline double rate_factor(double rate, double reference, double exponent) {
  return std::pow(1.0 + rate / reference, exponent);
}

// The rate returns bracket the plastic strain rate: the rate that a guess
// produces and the guess itself bound the answer from both sides.
KESTOVA_HOST_DEVICE inline void narrow_rate_bracket(double guess, double produced, double& lower,
                                                    double& upper) {
  if (produced > guess) {
    lower = lower < guess ? guess : lower;
    upper = produced < upper ? produced : upper;
  } else if (produced < guess) {
    lower = lower < produced ? produced : lower;
    upper = guess < upper ? guess : upper;
  }
}

// The radial return with the rate factor (1 + rate / reference)^exponent on
// the yield stress: the plastic strain rate is bracketed and bisected until
// the factor of the increment's rate is within 0.1 % of the one used;
// rate is the last step's on entry and the new one on return.
KESTOVA_HOST_DEVICE inline void von_mises_rate_return(double g, double yield, double probe_yield,
                                                      double& equivalent, double s[6],
                                                      double& plastic_strain, double& increment,
                                                      double exponent, double reference, double dt,
                                                      double& rate) {
  const double eq = equivalent, sy = yield, g3 = 3.0 * g;
  double a = rate_factor(rate, reference, exponent);
  double guess = rate;
  if (!(sy * a < eq)) {
    a = 1.0;
    guess = 0.0;
  }
  double lower = 0.0, upper = (eq - sy) / (g3 * dt);
  double v = 0.0, c = 0.0, dep = 0.0;
  for (int32_t pass = 1; pass <= max_passes; ++pass) {
    const double y = sy * a;
    double error = 1.0;
    if (eq < y) {
      upper = guess < upper ? guess : upper;
      guess = 0.9 * lower + 0.1 * upper;
      a = rate_factor(guess, reference, exponent);
      continue;
    }
    v = eq - y;
    const double q = a * (probe_yield - sy) + v;
    c = v / (q < 0.5 * v ? 0.5 * v : q);
    dep = v * c / g3;
    const double inc_rate = dep / dt;
    narrow_rate_bracket(guess, inc_rate, lower, upper);
    error = std::fabs(rate_factor(inc_rate, reference, exponent) / a - 1.0);
    guess = 0.5 * (lower + upper);
    a = rate_factor(guess, reference, exponent);
    if (error <= 0.001) break;
  }
  rate = guess;
  increment = dep;
  plastic_strain += dep;
  const double scale = (eq - (0.0 < c ? c : 0.0) * v) / eq;
  for (int i = 0; i < 6; ++i) s[i] *= scale;
  equivalent *= scale;
}

// The Tresca check: the principal triple (largest, middle, smallest), the
// equivalent largest minus smallest, and the decision as for von Mises.
KESTOVA_HOST_DEVICE inline void tresca_check(double g, double yield, double& equivalent,
                                             const double s[6], double principal[3],
                                             double& estimate, int32_t& flag) {
  double l[3];
  tensor_kernels::symmetric_eigenvalues(s, l);  // largest, smallest, middle
  principal[0] = l[0];
  principal[1] = -(l[0] + l[1]);
  principal[2] = l[1];
  equivalent = l[0] - l[1];
  decision(g, yield, equivalent, estimate, flag);
}

KESTOVA_HOST_DEVICE inline double integer_power(double x, int32_t n) {
  double r = 1.0;
  for (int32_t i = 0; i < n; ++i) r *= x;
  return r;
}

// Stress rebuilt from principal values p and eigenvector columns v (column k
// belongs to p[k]).
KESTOVA_HOST_DEVICE inline void rebuild_stress(const double p[3], const double v[9], double s[6]) {
  for (int i = 0; i < 6; ++i) s[i] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* c = v + 3 * k;
    s[0] += p[k] * c[0] * c[0];
    s[1] += p[k] * c[1] * c[1];
    s[2] += p[k] * c[2] * c[2];
    s[3] += p[k] * c[0] * c[1];
    s[4] += p[k] * c[1] * c[2];
    s[5] += p[k] * c[0] * c[2];
  }
}

// The start of both Tresca returns: the principal directions (column k of
// v belongs to principal value k of the triple), the smoothed flow normal
// in principal space, and the plastic-strain measure b and the denominator
// of the plastic multiplier along it.
struct TrescaStart {
  double v[9], n[3], b, denominator;
  KESTOVA_HOST_DEVICE TrescaStart(double g, double hardening, double equivalent, const double* s,
                                  const double* principal) {
    const double lambda[3] = {principal[0], principal[2], principal[1]};  // largest, smallest, middle
    double w[9];
    tensor_kernels::symmetric_eigenvectors(s, lambda, w);
    for (int i = 0; i < 3; ++i) {
      v[i] = w[i];          // largest
      v[3 + i] = w[6 + i];  // middle
      v[6 + i] = w[3 + i];  // smallest
    }
    const double e = (principal[0] - principal[1]) / equivalent;
    const double f = (principal[1] - principal[2]) / equivalent;
    const double e7 = e == 0.0 ? 0.0 : integer_power(e, 7);
    const double f7 = f == 0.0 ? 0.0 : integer_power(f, 7);
    const double d = 1.0 + integer_power(e, 8) + integer_power(f, 8);
    n[0] = (1.0 + e7) / d;
    n[1] = (f7 - e7) / d;
    n[2] = -(1.0 + f7) / d;
    const double a = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    b = std::sqrt(2.0 / 3.0 * a);
    denominator = hardening * b + 2.0 * g * a;
  }
};

// The Tresca return with a linear hardening: steps along the normal until
// the equivalent is within 1e-5 of the hardened yield stress (bounded like
// the rate form: a strongly negative hardening need not converge, and the
// last state is returned then); passes gets the count.
KESTOVA_HOST_DEVICE inline void tresca_return(double g, double yield, double hardening,
                                              double& equivalent, double s[6], double principal[3],
                                              double& plastic_strain, double& increment,
                                              int32_t& passes) {
  const TrescaStart r(g, hardening, equivalent, s, principal);
  double t = equivalent;
  double y = yield, dep = 0.0;
  int32_t count = 0;
  while (count < max_passes) {
    const double multiplier = (t - y) / r.denominator;
    for (int i = 0; i < 3; ++i) principal[i] -= r.n[i] * 2.0 * g * multiplier;
    t = principal[0] - principal[2];
    dep += r.b * multiplier;
    y = yield + hardening * dep;
    ++count;
    if (std::fabs(t / y - 1.0) <= 1e-5) break;
  }
  equivalent = t;
  rebuild_stress(principal, r.v, s);
  increment = dep;
  plastic_strain += dep;
  passes = count;
}

// The Tresca return with the rate factor on the yield stress: one step
// along the normal whose plastic strain rate is bracketed and bisected as
// in the von Mises rate form.
KESTOVA_HOST_DEVICE inline void tresca_rate_return(double g, double yield, double hardening,
                                                   double& equivalent, double s[6],
                                                   double principal[3], double estimate,
                                                   double& plastic_strain, double& increment,
                                                   double exponent, double reference, double dt,
                                                   double& rate, int32_t& passes) {
  const TrescaStart r(g, hardening, equivalent, s, principal);
  double t = equivalent;
  double af = rate_factor(rate, reference, exponent);
  double guess = rate;
  if (!(yield * af < t)) {
    af = 1.0;
    guess = 0.0;
  }
  double lower = 0.0, upper = estimate / dt;
  double multiplier = 0.0, dep = 0.0;
  int32_t count = 0;
  while (count < max_passes) {
    ++count;
    multiplier = (t - yield * af) / r.denominator;
    dep = r.b * multiplier;
    const double inc_rate = dep / dt;
    narrow_rate_bracket(guess, inc_rate, lower, upper);
    const double error = std::fabs(rate_factor(inc_rate, reference, exponent) / af - 1.0);
    guess = 0.5 * (lower + upper);
    af = rate_factor(guess, reference, exponent);
    if (error <= 0.001) break;
  }
  for (int i = 0; i < 3; ++i) principal[i] -= r.n[i] * 2.0 * g * multiplier;
  t = principal[0] - principal[2];
  equivalent = t;
  rebuild_stress(principal, r.v, s);
  plastic_strain += dep;
  increment = dep;
  rate = guess;
  passes = count;
}

// Largest minus smallest principal value; never negative.
KESTOVA_HOST_DEVICE inline double tresca_equivalent(const double s[6]) {
  double lambda[3];
  tensor_kernels::symmetric_eigenvalues(s, lambda);  // largest, smallest, middle
  return lambda[0] - lambda[1];
}

// The Hosford sum of principal values p with the even exponent n: half the
// sum of the n-th powers of their differences.
KESTOVA_HOST_DEVICE inline double hosford_sum(const double p[3], int32_t n) {
  return 0.5 * (integer_power(p[0] - p[1], n) + integer_power(p[1] - p[2], n) +
                integer_power(p[2] - p[0], n));
}

// The Hosford check of deviator s with the even exponent n: the principal
// values, the Hosford sum phi, the equivalent phi^(1/n), the flag and the
// estimate of the plastic strain.
KESTOVA_HOST_DEVICE inline void hosford_check(double g, int32_t n, double yield, double& equivalent,
                                              double& phi, const double s[6], double principal[3],
                                              double& estimate, int32_t& flag) {
  tensor_kernels::symmetric_eigenvalues(s, principal);
  phi = hosford_sum(principal, n);
  equivalent = std::pow(phi, 1.0 / n);
  decision(g, yield, equivalent, estimate, flag);
}

// The Hosford return from the check's state: up to four passes along the
// normal of the Hosford surface with the hardening of the probe's yield
// stress, relaxed when the error grows; without convergence a radial step
// onto the estimated surface. s is rebuilt from the returned principal
// values; the plastic strain grows by the increment.
KESTOVA_HOST_DEVICE inline void hosford_return(double g, int32_t m, double yield, double probe_yield,
                                               double& equivalent, double& phi, double s[6],
                                               double principal[3], double estimate,
                                               double& plastic_strain, double& increment) {
  const double h = (probe_yield - yield) / estimate;
  double v[9];
  tensor_kernels::symmetric_eigenvectors(s, principal, v);
  const double* p = principal;
  const double scale = 0.5 * std::pow(phi, 1.0 / m - 1.0);
  const double nn[3] = {scale * (integer_power(p[0] - p[1], m - 1) - integer_power(p[2] - p[0], m - 1)),
                        scale * (integer_power(p[1] - p[2], m - 1) - integer_power(p[0] - p[1], m - 1)),
                        scale * (integer_power(p[2] - p[0], m - 1) - integer_power(p[1] - p[2], m - 1))};
  const double a = nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2];
  const double b = std::sqrt(2.0 / 3.0 * a);
  double w = 1.0, previous = 1.0, dep = 0.0, y = yield;
  bool converged = false;
  for (int32_t pass = 1; pass <= 4; ++pass) {
    const double multiplier = w * (equivalent - y) / (h * b + 2.0 * g * a);
    dep += b * multiplier;
    for (int i = 0; i < 3; ++i) principal[i] -= nn[i] * 2.0 * g * multiplier;
    phi = hosford_sum(principal, m);
    equivalent = std::pow(phi, 1.0 / m);
    y = yield + h * dep;
    const double error = std::fabs(equivalent / y - 1.0);
    if (error > previous) w = 0.5;
    previous = error;
    if (error <= 1e-5) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    // Radial step onto the estimated surface.
    const double delta = (equivalent - y) / (3.0 * g + h);
    dep += delta;
    const double f = 1.0 - 3.0 * g * delta / equivalent;
    for (int i = 0; i < 3; ++i) principal[i] *= f;
  }
  rebuild_stress(principal, v, s);
  increment = dep;
  plastic_strain += dep;
}

}  // namespace yield_point
