#include "loads/air_blast_pressure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/unit_systems.h"
#include "run/run_control.h"

namespace {

constexpr int32_t quantity_length = 2;
constexpr int32_t quantity_time = 3;
constexpr int32_t quantity_pressure = 5;
constexpr int32_t quantity_impulse = 11;

// The fitted coefficients are single-precision constants widened to double.
constexpr double f(float value) { return static_cast<double>(value); }

struct Fit {
  double c[7];
};

double poly(const Fit& fit, double x) {
  double value = 0.0;
  for (int k = 6; k >= 0; --k) value = value * x + fit.c[k];
  return value;
}

constexpr Fit reflected_near{{f(9.006f), f(-2.6893f), f(-0.6295f), f(0.1011f), f(0.29255f), f(0.13505f), f(0.019736f)}};
constexpr Fit reflected_far{{f(8.8396f), f(-1.733f), f(-2.64f), f(2.293f), f(-0.8232f), f(0.14247f), f(-0.0099f)}};
constexpr Fit side_near{{f(7.2106f), f(-2.1069f), f(-0.3229f), f(0.1117f), f(0.0685f), 0.0, 0.0}};
constexpr Fit side_middle{{f(7.5938f), f(-3.0523f), f(0.40977f), f(0.0261f), f(-0.01267f), 0.0, 0.0}};
constexpr Fit side_far{{f(6.0536f), f(-1.4066f), 0.0, 0.0, 0.0, 0.0, 0.0}};
constexpr Fit duration_near{{f(0.5426f), f(3.2299f), f(-1.5931f), f(-5.9667f), f(-4.0815f), f(-0.9149f), 0.0}};
constexpr Fit duration_middle{{f(0.544f), f(2.7082f), f(-9.7354f), f(14.3425f), f(-9.7791f), f(2.8535f), 0.0}};
constexpr Fit duration_far{{f(-2.4608f), f(7.1639f), f(-5.6215f), f(2.2711f), f(-0.44994f), f(0.03486f), 0.0}};
constexpr Fit impulse_all{{f(6.7853f), f(-1.3466f), f(0.101f), f(-0.01123f), 0.0, 0.0, 0.0}};

double factor(int32_t quantity) { return current_unit_factors[quantity]; }

}  // namespace

double blast_scaled_distance(double w, double r) {
  return r / (factor(quantity_length) * std::cbrt(w));
}

double blast_arrival_time(double w, double r) {
  const double z = blast_scaled_distance(w, r);
  return std::max(0.0, (0.0024 * z - 0.0002 - 0.0037 * std::erf(0.38 * z)) * std::cbrt(w) *
                           factor(quantity_time));
}

BlastPeaks blast_peaks(double w, double r) {
  const double z = blast_scaled_distance(w, r);
  const double wh = std::cbrt(w / 1.8);
  const double x = std::log(r / (factor(quantity_length) * wh));
  const Fit& reflected = z < 2.0 ? reflected_near : reflected_far;
  const Fit& side = z < 2.9 ? side_near : (z < 23.8 ? side_middle : side_far);
  const Fit& duration = z < 1.02 ? duration_near : (z < 2.8 ? duration_middle : duration_far);
  BlastPeaks peaks;
  peaks.reflected = std::exp(poly(reflected, x)) * 1000.0 * factor(quantity_pressure);
  peaks.side_on = std::exp(poly(side, x)) * 1000.0 * factor(quantity_pressure);
  peaks.duration = std::exp(poly(duration, x)) * wh * f(0.001f) * factor(quantity_time);
  peaks.impulse = std::exp(poly(impulse_all, x)) * wh * factor(quantity_impulse);
  return peaks;
}

double air_blast_pressure(double w, double time_shift, double r, double theta) {
  const double z = blast_scaled_distance(w, r);
  const double arrival = blast_arrival_time(w, r);
  const double tau = sim_time + time_shift;
  if (arrival > tau) return 0.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  const double ratio = peaks.reflected * peaks.duration / peaks.impulse;
  const double b = ratio / 2.0 + std::sqrt(std::max(0.0, ratio * ratio / 4.0 - ratio));
  const double delta = tau - arrival;
  const double p_theta = peaks.side_on + (peaks.reflected - peaks.side_on) * std::cos(theta);
  if (delta < peaks.duration)
    return p_theta * (1.0 - delta / peaks.duration) * std::exp(-b * delta / peaks.duration);
  double cn = 0.0139;
  if (z < 0.3) {
    cn = 0.0104;
  } else if (z < 1.9) {
    cn = 0.003125 * std::log(z) + 0.01201;
  }
  const double tn = cn * std::cbrt(w) * factor(quantity_time);
  const double sigma = (delta - peaks.duration) / tn;
  if (sigma >= 1.0) return 0.0;
  return -4.0 * (sigma - sigma * sigma) * (p_theta / peaks.reflected) * (1.5 * peaks.impulse / tn) *
         (0.5 * (1.0 - std::exp(-1.3 * z)) + 1.5 * (1.0 - std::exp(-f(0.042f) * z)));
}
