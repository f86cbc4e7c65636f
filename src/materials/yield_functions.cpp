#include "materials/yield_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "materials/material_state.h"
#include "materials/yield_point.h"
#include "database/history_tables.h"
#include "maths/tensor_algebra.h"

namespace {

// The rate returns bracket the plastic strain rate: the rate that a guess
// produces and the guess itself bound the answer from both sides.
inline void narrow_rate_bracket(double guess, double produced, double& lower, double& upper) {
  if (produced > guess) {
    lower = std::max(lower, guess);
    upper = std::min(upper, produced);
  } else if (produced < guess) {
    lower = std::max(lower, produced);
    upper = std::min(upper, guess);
  }
}

// Flag and estimate of a check from its equivalent stress.
void yield_decision(double g, double yield, double equivalent, double& estimate,
                    int32_t& flag) {
  yield_point::decision(g, yield, equivalent, estimate, flag);
}

double von_mises(const double s[6]) { return yield_point::von_mises(s); }

// Rate factor (1 + rate / reference)^exponent.
double rate_factor(double rate, double reference, double exponent) {
  return std::pow(1.0 + rate / reference, exponent);
}

double ipow(double x, int32_t n) {
  double r = 1.0;
  for (int32_t i = 0; i < n; ++i) r *= x;
  return r;
}

// Stress rebuilt from principal values p and eigenvector columns v (column k
// belongs to p[k]).
void rebuild_stress(const double p[3], const double v[9], double s[6]) {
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

// Eigenvectors of s for a Tresca triple (largest, middle, smallest): column k
// of v belongs to principal value k of the triple.
void tresca_vectors(const double s[6], const double p[3], double v[9]) {
  const double lambda[3] = {p[0], p[2], p[1]};  // largest, smallest, middle
  double w[9];
  EIGVEC_3X3_SYMM(s, lambda, w);
  for (int i = 0; i < 3; ++i) {
    v[i] = w[i];          // largest
    v[3 + i] = w[6 + i];  // middle
    v[6 + i] = w[3 + i];  // smallest
  }
}

// Smoothed Tresca normal in principal space for the triple p and equivalent t.
void tresca_normal(const double p[3], double t, double n[3]) {
  const double e = (p[0] - p[1]) / t;
  const double f = (p[1] - p[2]) / t;
  const double e7 = e == 0.0 ? 0.0 : ipow(e, 7);
  const double f7 = f == 0.0 ? 0.0 : ipow(f, 7);
  const double d = 1.0 + ipow(e, 8) + ipow(f, 8);
  n[0] = (1.0 + e7) / d;
  n[1] = (f7 - e7) / d;
  n[2] = -(1.0 + f7) / d;
}

double hosford_sum(const double p[3], int32_t n) {
  return 0.5 * (ipow(p[0] - p[1], n) + ipow(p[1] - p[2], n) + ipow(p[2] - p[0], n));
}

}  // namespace

KESTOVA_EXPORT void VONMISES_1(const double* g, const double* yield, double* equivalent,
                               const double* s, double* estimate, int32_t* flag) {
  *equivalent = von_mises(s);
  yield_decision(*g, *yield, *equivalent, *estimate, *flag);
}

KESTOVA_EXPORT void VONMISES_2(const double* yield, const double* probe_yield,
                               double* equivalent, double* s, const double* estimate,
                               double* plastic_strain, double* increment) {
  yield_point::von_mises_return(*yield, *probe_yield, *equivalent, s, *estimate, *plastic_strain, *increment);
}

KESTOVA_EXPORT void VONMISES_2_RATE(const double* g, const double* yield,
                                    const double* probe_yield, double* equivalent, double* s,
                                    double* plastic_strain, double* increment,
                                    const double* exponent, const double* reference_rate,
                                    const double* dt, double* rate) {
  const double eq = *equivalent, sy = *yield, g3 = 3.0 * *g;
  auto factor = [&](double x) { return rate_factor(x, *reference_rate, *exponent); };
  double a = factor(*rate);
  double guess = *rate;
  if (!(sy * a < eq)) {
    a = 1.0;
    guess = 0.0;
  }
  double lower = 0.0, upper = (eq - sy) / (g3 * *dt);
  double v = 0.0, c = 0.0, dep = 0.0;
  for (int32_t pass = 1; pass <= yield_return_max_passes; ++pass) {
    const double y = sy * a;
    double error = 1.0;
    if (eq < y) {
      upper = std::min(upper, guess);
      guess = 0.9 * lower + 0.1 * upper;
      a = factor(guess);
      continue;
    }
    v = eq - y;
    c = v / std::max(a * (*probe_yield - sy) + v, 0.5 * v);
    dep = v * c / g3;
    const double inc_rate = dep / *dt;
    narrow_rate_bracket(guess, inc_rate, lower, upper);
    error = std::fabs(factor(inc_rate) / a - 1.0);
    guess = 0.5 * (lower + upper);
    a = factor(guess);
    if (error <= 0.001) break;
  }
  *rate = guess;
  *increment = dep;
  *plastic_strain += dep;
  const double scale = (eq - std::max(0.0, c) * v) / eq;
  for (int i = 0; i < 6; ++i) s[i] *= scale;
  *equivalent *= scale;
}

KESTOVA_EXPORT void TRESCA_1(const double* g, const double* yield, double* equivalent,
                             const double* s, double* principal, double* estimate,
                             int32_t* flag) {
  double l[3];
  EIGVAL_3X3_SYMM(s, l);  // largest, smallest, middle
  principal[0] = l[0];
  principal[1] = -(l[0] + l[1]);
  principal[2] = l[1];
  *equivalent = l[0] - l[1];
  yield_decision(*g, *yield, *equivalent, *estimate, *flag);
}

namespace {

// The start of both Tresca returns: the principal directions, the flow
// normal in principal space, and the plastic-strain measure b and the
// denominator of the plastic multiplier along it.
struct TrescaReturn {
  double v[9], n[3], b, denominator;
  TrescaReturn(double g, double hardening, double equivalent, const double* s, double* principal) {
    tresca_vectors(s, principal, v);
    tresca_normal(principal, equivalent, n);
    const double a = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    b = std::sqrt(2.0 / 3.0 * a);
    denominator = hardening * b + 2.0 * g * a;
  }
};

}  // namespace

KESTOVA_EXPORT void TRESCA_2(const double* g, const double* yield, const double* hardening,
                             double* equivalent, double* s, double* principal,
                             double* plastic_strain, double* increment, int32_t* passes) {
  TrescaReturn r(*g, *hardening, *equivalent, s, principal);
  double* const v = r.v;
  const double* const n = r.n;
  double t = *equivalent;
  const double b = r.b, denominator = r.denominator;
  double y = *yield, dep = 0.0;
  int32_t count = 0;
  // Bounded like the rate form: a strongly negative hardening need not
  // converge, and the last state is returned then.
  while (count < yield_return_max_passes) {
    const double multiplier = (t - y) / denominator;
    for (int i = 0; i < 3; ++i) principal[i] -= n[i] * 2.0 * *g * multiplier;
    t = principal[0] - principal[2];
    dep += b * multiplier;
    y = *yield + *hardening * dep;
    ++count;
    if (std::fabs(t / y - 1.0) <= 1e-5) break;
  }
  *equivalent = t;
  rebuild_stress(principal, v, s);
  *increment = dep;
  *plastic_strain += dep;
  *passes = count;
}

KESTOVA_EXPORT void TRESCA_2_RATE(const double* g, const double* yield, const double* hardening,
                                  double* equivalent, double* s, double* principal,
                                  const double* estimate, double* plastic_strain,
                                  double* increment, const double* exponent,
                                  const double* reference_rate, const double* dt, double* rate,
                                  int32_t* passes) {
  TrescaReturn r(*g, *hardening, *equivalent, s, principal);
  double* const v = r.v;
  const double* const n = r.n;
  double t = *equivalent;
  const double b = r.b, denominator = r.denominator;
  auto factor = [&](double x) { return rate_factor(x, *reference_rate, *exponent); };
  double af = factor(*rate);
  double guess = *rate;
  if (!(*yield * af < t)) {
    af = 1.0;
    guess = 0.0;
  }
  double lower = 0.0, upper = *estimate / *dt;
  double multiplier = 0.0, dep = 0.0;
  int32_t count = 0;
  while (count < yield_return_max_passes) {
    ++count;
    multiplier = (t - *yield * af) / denominator;
    dep = b * multiplier;
    const double inc_rate = dep / *dt;
    narrow_rate_bracket(guess, inc_rate, lower, upper);
    const double error = std::fabs(factor(inc_rate) / af - 1.0);
    guess = 0.5 * (lower + upper);
    af = factor(guess);
    if (error <= 0.001) break;
  }
  for (int i = 0; i < 3; ++i) principal[i] -= n[i] * 2.0 * *g * multiplier;
  t = principal[0] - principal[2];
  *equivalent = t;
  rebuild_stress(principal, v, s);
  *plastic_strain += dep;
  *increment = dep;
  *rate = guess;
  *passes = count;
}

KESTOVA_EXPORT void HOSFORD_1(const double* g, const int32_t* n, const double* yield,
                              double* equivalent, double* phi, const double* s,
                              double* principal, double* estimate, int32_t* flag) {
  EIGVAL_3X3_SYMM(s, principal);
  *phi = hosford_sum(principal, *n);
  *equivalent = std::pow(*phi, 1.0 / *n);
  yield_decision(*g, *yield, *equivalent, *estimate, *flag);
}

KESTOVA_EXPORT void HOSFORD_2(const double* g, const int32_t* n, const double* yield,
                              const double* probe_yield, double* equivalent, double* phi,
                              double* s, double* principal, const double* estimate,
                              double* plastic_strain, double* increment) {
  const int32_t m = *n;
  const double gg = *g;
  const double h = (*probe_yield - *yield) / *estimate;
  double v[9];
  EIGVEC_3X3_SYMM(s, principal, v);
  const double* p = principal;
  const double scale = 0.5 * std::pow(*phi, 1.0 / m - 1.0);
  const double nn[3] = {scale * (ipow(p[0] - p[1], m - 1) - ipow(p[2] - p[0], m - 1)),
                        scale * (ipow(p[1] - p[2], m - 1) - ipow(p[0] - p[1], m - 1)),
                        scale * (ipow(p[2] - p[0], m - 1) - ipow(p[1] - p[2], m - 1))};
  const double a = nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2];
  const double b = std::sqrt(2.0 / 3.0 * a);
  double w = 1.0, previous = 1.0, dep = 0.0, y = *yield;
  bool converged = false;
  for (int32_t pass = 1; pass <= 4; ++pass) {
    const double multiplier = w * (*equivalent - y) / (h * b + 2.0 * gg * a);
    dep += b * multiplier;
    for (int i = 0; i < 3; ++i) principal[i] -= nn[i] * 2.0 * gg * multiplier;
    *phi = hosford_sum(principal, m);
    *equivalent = std::pow(*phi, 1.0 / m);
    y = *yield + h * dep;
    const double error = std::fabs(*equivalent / y - 1.0);
    if (error > previous) w = 0.5;
    previous = error;
    if (error <= 1e-5) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    // Radial step onto the estimated surface.
    const double delta = (*equivalent - y) / (3.0 * gg + h);
    dep += delta;
    const double f = 1.0 - 3.0 * gg * delta / *equivalent;
    for (int i = 0; i < 3; ++i) principal[i] *= f;
  }
  rebuild_stress(principal, v, s);
  *increment = dep;
  *plastic_strain += dep;
}

KESTOVA_EXPORT void MAT_USER_SET_NAME(const int32_t* n, const int32_t* k, const char* name) {
  if (*n < 1 || *n > user_material_slots || *k < 1 || *k > user_material_slot_values) return;
  const int32_t at = user_slot_index(*n, *k);
  mat_user_name_flags[at] = 1;
  int32_t length = user_material_name_width;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
  if (length == 0) return;
  // A 40-character name is cut to 39 so that its closing NUL stays in the field.
  length = std::min(length, user_material_name_width - 1);
  char* field = mat_user_history_names + static_cast<size_t>(at) * user_material_name_width;
  std::memcpy(field, name, static_cast<size_t>(length));
  field[length] = '\0';
}

KESTOVA_EXPORT void MAT_USER_SET_DAMAGE(const int32_t* n, const int32_t* k, const int32_t* value,
                                        const int32_t* flag) {
  if (*n < 1 || *n > user_material_slots) return;
  const int32_t type = 9 + *n;
  his_pos_damage[type] = *k;
  his_pos_crack_damage[type] = *k;
  user_mat_failure_setting[*n - 1] = *flag > 0 ? -*flag : *value;
}
