#include "numerics/curves/function_tabulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "report/command_codes.h"

namespace {

inline constexpr int32_t max_marches = 1000;

// Density at fractional sample index s (1-based, capped at n - 1), linear
// between the samples.
double density_at(const std::vector<double>& w, double s) {
  const int32_t n = static_cast<int32_t>(w.size());
  s = std::min(s, static_cast<double>(n - 1));
  const int32_t k = std::max(1, static_cast<int32_t>(s));
  const double frac = s - k;
  return w[k - 1] + frac * (w[k] - w[k - 1]);
}

// |f0 - 2 f1 + f2|, or 0 when it is no larger than the rounding of the three
// values: a straight line sampled in floating point has second differences
// of a few units in the last place, which must not count as curvature.
double second_difference(double f0, double f1, double f2) {
  const double d = std::fabs(f0 - 2.0 * f1 + f2);
  const double rounding = 8.0 * std::numeric_limits<double>::epsilon() *
                          (std::fabs(f0) + 2.0 * std::fabs(f1) + std::fabs(f2));
  return d <= rounding ? 0.0 : d;
}

// Curvature densities of the uniform samples, clamped into [0.2, 10] times
// their mean; largest is the largest density before clamping, mean the mean
// after it.
std::vector<double> sample_densities(const std::vector<double>& f, double& largest, double& mean) {
  const size_t n = f.size();
  std::vector<double> w(n, 1e-30);
  if (n >= 3) {
    for (size_t k = 1; k + 1 < n; ++k) w[k] = second_difference(f[k - 1], f[k], f[k + 1]) + 1e-30;
    w[0] = w[1];
    w[n - 1] = w[n - 2];
  }
  largest = *std::max_element(w.begin(), w.end());
  double m = 0.0;
  for (double v : w) m += v;
  m /= static_cast<double>(n);
  mean = 0.0;
  for (double& v : w) {
    v = std::clamp(v, 0.2 * m, 10.0 * m);
    mean += v;
  }
  mean /= static_cast<double>(n);
  return w;
}

}  // namespace

SamplingPlan function_sampling_plan(int32_t level, int32_t special, int32_t argument_quantity) {
  if (argument_quantity == quantity_none_alias) argument_quantity = 0;
  if (special == 1) return {sampling_swept, 200, 0.0, 10.0};
  if (special == 2) return {sampling_swept, 200, 0.0, 100000.0};
  if (level == 1 && argument_quantity == quantity_time) return {sampling_time, 1000, 0.0, end_time};
  if (level == 0) return {sampling_swept, 2, 0.0, 1.0};
  return {sampling_not_sampled, 2, 0.0, 0.0};
}

std::vector<double> redistribute_samples(const SamplingPlan& plan, const std::vector<double>& values,
                                         int32_t entry, int32_t& marches) {
  const int32_t n = plan.samples;
  const double a = plan.a, b = plan.b;
  double largest = 0.0, mean = 0.0;
  const std::vector<double> w = sample_densities(values, largest, mean);
  std::vector<double> x(n);
  marches = 0;
  if (largest <= mean) {
    for (int32_t k = 1; k < n; ++k) x[k - 1] = a + (k - 1) * (b - a) / (n - 1);
    x[n - 1] = b;
    return x;
  }
  // March through the interval with steps inversely proportional to the
  // density, scaling the steps until the n-th point lands at the end.
  double factor = 1.0;
  for (int32_t it = 1;; ++it) {
    if (it > max_marches) {
      input_error(command_function, entry, 2, 0, message_bad_convergence, 1);
      return x;
    }
    marches = it;
    const double q = 0.9 + 0.1 * std::sqrt(static_cast<float>(it) / 1000.0f);
    const double base = factor / (n - 1);
    x[0] = a;
    double u = 0.0;
    bool restart = false;
    for (int32_t p = 2; p <= n; ++p) {
      const double w1 = density_at(w, u * n + 1.0);
      const double du = mean / w1 * base;
      const double w2 = density_at(w, (u + du) * n + 1.0);
      u += mean / (0.5 * (w1 + w2)) * base;
      x[p - 1] = std::min(a + (b - a) * u, b);
      if (u > 1.0 && p < n) {
        factor *= std::max(q, static_cast<double>(p) / n);
        restart = true;
        break;
      }
    }
    if (restart) continue;
    if (u < 0.999) {
      factor /= std::max(q, u);
      continue;
    }
    // The march ends within 0.1 % of the end: the last point is the end.
    x[n - 1] = b;
    return x;
  }
}

std::vector<int32_t> thin_samples(const std::vector<double>& x, const std::vector<double>& y,
                                  double tolerance) {
  const int32_t n = static_cast<int32_t>(x.size());
  std::vector<int32_t> dropped(n, 0);
  if (n <= 3) return dropped;
  // Points numbered from 1: x[k - 1].
  int32_t anchor = 1, j = 2;
  while (anchor < n - 2 && j + 1 <= n) {
    const double x0 = x[anchor - 1], y0 = y[anchor - 1];
    const double slope = (y[j] - y0) / (x[j] - x0);
    double worst = 0.0;
    for (int32_t k = anchor + 1; k <= j; ++k) {
      worst = std::max(worst, std::fabs(y[k - 1] - (y0 + slope * (x[k - 1] - x0))));
    }
    if (worst < tolerance) {
      dropped[j - 1] = 1;
      ++j;
    } else if (worst == tolerance) {
      ++j;
    } else {
      anchor = j;
      j = anchor + 1;
    }
  }
  return dropped;
}

Samples sample_function(const SamplingPlan& plan, const std::function<double(double)>& f,
                        int32_t entry) {
  const int32_t n = plan.samples;
  const double a = plan.a, b = plan.b;
  if (!(a < b)) {
    input_error(command_function, entry, 1, 3, message_invalid_interval, 1);
    return {};
  }
  std::vector<double> values(n);
  for (int32_t k = 1; k <= n; ++k) values[k - 1] = f(a + (k - 1) * (b - a) / n);
  int32_t marches = 0;
  const std::vector<double> x = redistribute_samples(plan, values, entry, marches);
  for (int32_t k = 0; k < n; ++k) values[k] = f(x[k]);
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const std::vector<int32_t> dropped = thin_samples(x, values, (*high - *low) * 0.01 / n);
  Samples kept;
  for (int32_t k = 0; k < n; ++k) {
    if (dropped[k] == 0) kept.emplace_back(x[k], values[k]);
  }
  return kept;
}
