#include "loads/air_blast_pressure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "numerics/unit_systems.h"
#include "state/run_control.h"

namespace {

constexpr int32_t quantity_length = 2;
constexpr int32_t quantity_time = 3;
constexpr int32_t quantity_pressure = 5;
constexpr int32_t quantity_impulse = 11;

// The fitted coefficients are single-precision constants widened to double.
constexpr double f(float value) { return static_cast<double>(value); }

struct Polynomial {
  double c[7];
};

double poly(const Polynomial& p, double x) {
  double value = 0.0;
  for (int k = 6; k >= 0; --k) value = value * x + p.c[k];
  return value;
}

constexpr Polynomial reflected_near{{f(9.006f), f(-2.6893f), f(-0.6295f), f(0.1011f), f(0.29255f), f(0.13505f), f(0.019736f)}};
constexpr Polynomial reflected_far{{f(8.8396f), f(-1.733f), f(-2.64f), f(2.293f), f(-0.8232f), f(0.14247f), f(-0.0099f)}};
constexpr Polynomial side_near{{f(7.2106f), f(-2.1069f), f(-0.3229f), f(0.1117f), f(0.0685f), 0.0, 0.0}};
constexpr Polynomial side_middle{{f(7.5938f), f(-3.0523f), f(0.40977f), f(0.0261f), f(-0.01267f), 0.0, 0.0}};
constexpr Polynomial side_far{{f(6.0536f), f(-1.4066f), 0.0, 0.0, 0.0, 0.0, 0.0}};
constexpr Polynomial duration_near{{f(0.5426f), f(3.2299f), f(-1.5931f), f(-5.9667f), f(-4.0815f), f(-0.9149f), 0.0}};
constexpr Polynomial duration_middle{{f(0.544f), f(2.7082f), f(-9.7354f), f(14.3425f), f(-9.7791f), f(2.8535f), 0.0}};
constexpr Polynomial duration_far{{f(-2.4608f), f(7.1639f), f(-5.6215f), f(2.2711f), f(-0.44994f), f(0.03486f), 0.0}};
constexpr Polynomial impulse_all{{f(6.7853f), f(-1.3466f), f(0.101f), f(-0.01123f), 0.0, 0.0, 0.0}};

// ln Z_h where two adjacent pieces meet: the one crossing of their
// polynomials between z_lo and z_hi, found by bisection. The published
// hand-over distances (2.0 for the reflected pressure, 2.9 and 23.8 for the
// side-on pressure, 1.02 and 2.8 for the duration) lie near these crossings
// but not on them; switching where the pieces meet keeps each fit
// continuous.
double meeting_point(const Polynomial& a, const Polynomial& b, double z_lo, double z_hi) {
  double lo = std::log(z_lo), hi = std::log(z_hi);
  const bool lo_above = poly(a, lo) > poly(b, lo);
  for (int k = 0; k < 200 && hi - lo > 1e-15; ++k) {
    const double mid = 0.5 * (lo + hi);
    if ((poly(a, mid) > poly(b, mid)) == lo_above) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

// One fitted quantity: its pieces in order of distance, the ln Z_h where
// each hands over to the next, and the range of Z_h it is written for.
struct PiecewiseFit {
  std::array<const Polynomial*, 3> pieces;
  int count;
  std::array<double, 2> switches;
  double z_min, z_max;
  double x_min = std::log(z_min), x_max = std::log(z_max);

  // ln of the fitted value at x = ln Z_h; beyond its range the fit keeps
  // its end value.
  double operator()(double x) const {
    x = std::clamp(x, x_min, x_max);
    int k = 0;
    while (k + 1 < count && x >= switches[static_cast<size_t>(k)]) ++k;
    return poly(*pieces[static_cast<size_t>(k)], x);
  }
};

const PiecewiseFit reflected_fit{{&reflected_near, &reflected_far, nullptr},
                                 2,
                                 {meeting_point(reflected_near, reflected_far, 1.8, 2.2), 0.0},
                                 0.06,
                                 40.0};
const PiecewiseFit side_on_fit{{&side_near, &side_middle, &side_far},
                               3,
                               {meeting_point(side_near, side_middle, 2.7, 3.1),
                                meeting_point(side_middle, side_far, 20.0, 30.0)},
                               0.2,
                               198.5};
const PiecewiseFit duration_fit{{&duration_near, &duration_middle, &duration_far},
                                3,
                                {meeting_point(duration_near, duration_middle, 0.97, 1.05),
                                 meeting_point(duration_middle, duration_far, 2.6, 2.85)},
                                0.2,
                                40.0};
const PiecewiseFit impulse_fit{{&impulse_all, nullptr, nullptr}, 1, {0.0, 0.0}, 0.06, 40.0};

double factor(int32_t quantity) { return current_unit_factors[quantity]; }

// The share of P t that the positive phase P (1 - s) exp(-b s) carries:
// g(b) = (exp(-b) - 1 + b) / b^2, with its derivative; near b = 0 from the
// series sum (-b)^n / (n + 2)!, which the closed form would lose to
// cancellation.
void phase_share(double b, double& g, double& dg) {
  if (std::fabs(b) < 0.5) {
    g = dg = 0.0;
    double term = 0.5;  // (-b)^n / (n + 2)!
    double power = 1.0 / 6.0;  // (-b)^(n - 1) / (n + 2)! for the derivative
    for (int n = 0; n < 20; ++n) {
      g += term;
      if (n >= 1) {
        dg -= n * power;
        power *= -b / (n + 3);
      }
      term *= -b / (n + 3);
    }
    return;
  }
  const double e = std::exp(-b);
  g = (e - 1.0 + b) / (b * b);
  dg = (b * (1.0 - e) - 2.0 * (e - 1.0 + b)) / (b * b * b);
}

}  // namespace

BlastFitRange blast_fit_range(BlastFit fit) {
  switch (fit) {
    case BlastFit::reflected: return {reflected_fit.z_min, reflected_fit.z_max};
    case BlastFit::side_on: return {side_on_fit.z_min, side_on_fit.z_max};
    case BlastFit::duration: return {duration_fit.z_min, duration_fit.z_max};
    case BlastFit::impulse: break;
  }
  return {impulse_fit.z_min, impulse_fit.z_max};
}

double blast_scaled_distance(double w, double r) {
  return r / (factor(quantity_length) * std::cbrt(w));
}

double blast_arrival_time(double w, double r) {
  const double z = blast_scaled_distance(w, r);
  return std::max(0.0, (0.0024 * z - 0.0002 - 0.0037 * std::erf(0.38 * z)) * std::cbrt(w) *
                           factor(quantity_time));
}

BlastPeaks blast_peaks(double w, double r) {
  const double wh = std::cbrt(w / 1.8);
  // The fits hold their end values, so a charge on the face (r = 0, x =
  // -inf) takes the values of the smallest distance.
  const double x = std::log(r / (factor(quantity_length) * wh));
  BlastPeaks peaks;
  peaks.reflected = std::exp(reflected_fit(x)) * 1000.0 * factor(quantity_pressure);
  peaks.side_on = std::exp(side_on_fit(x)) * 1000.0 * factor(quantity_pressure);
  peaks.duration = std::exp(duration_fit(x)) * wh * f(0.001f) * factor(quantity_time);
  peaks.impulse = std::exp(impulse_fit(x)) * wh * factor(quantity_impulse);
  return peaks;
}

double blast_decay_coefficient(double ratio) {
  // g falls from e - 2 at b = -1 through 1/2 at b = 0 and stays below 1/b
  // for b > 0, so [-1, max(ratio, 1)] brackets the root of g = 1 / ratio
  // whenever one exists at or above -1. g is convex: Newton steps, kept in
  // the bracket by bisection.
  const double target = 1.0 / ratio;
  double lo = -1.0, hi = std::max(ratio, 1.0);
  double g = 0.0, dg = 0.0;
  phase_share(lo, g, dg);
  if (!(g > target)) return lo;
  double b = ratio >= 4.0 ? 0.5 * ratio + std::sqrt(0.25 * ratio * ratio - ratio) : 0.5 * (lo + hi);
  for (int k = 0; k < 100; ++k) {
    phase_share(b, g, dg);
    const double residual = g - target;
    if (residual > 0.0) {
      lo = b;
    } else {
      hi = b;
    }
    double next = dg < 0.0 ? b - residual / dg : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const bool done = std::fabs(next - b) <= 1e-14 * (1.0 + std::fabs(b));
    b = next;
    if (done || hi - lo <= 1e-14 * (1.0 + std::fabs(b))) break;
  }
  return b;
}

BlastPulse blast_pulse(double w, double r) {
  BlastPulse pulse;
  pulse.arrival = blast_arrival_time(w, r);
  pulse.peaks = blast_peaks(w, r);
  const BlastPeaks& p = pulse.peaks;
  pulse.decay = blast_decay_coefficient(p.reflected * p.duration / p.impulse);
  const double z = blast_scaled_distance(w, r);
  // Negative-phase duration per cube root of the charge: 0.0104 s near the
  // charge, 0.003125 ln Z + 0.01201 further out and 0.0139 far away, each
  // taken where it is the middle value, so the duration grows continuously
  // with Z (the logarithm alone would drop 21 % below the near value
  // between Z = 0.3 and 0.6).
  const double cn = std::clamp(0.003125 * std::log(z) + 0.01201, 0.0104, 0.0139);
  pulse.negative_duration = cn * std::cbrt(w) * factor(quantity_time);
  // The parabola -4 (s - s^2) over the negative duration carries 2/3 of its
  // amplitude times that duration: this factor times the positive impulse.
  // It grows towards 2 far away; a negative phase never carries more than
  // the positive one.
  const double share = 0.5 * (1.0 - std::exp(-1.3 * z)) + 1.5 * (1.0 - std::exp(-f(0.042f) * z));
  pulse.negative_share = std::min(share, 1.0);
  return pulse;
}

double blast_pulse_pressure(const BlastPulse& pulse, double tau, double theta) {
  if (pulse.arrival > tau) return 0.0;
  const BlastPeaks& p = pulse.peaks;
  const double delta = tau - pulse.arrival;
  // A face turned away from the charge sees at most the side-on pressure,
  // less with growing angle, but never a suction in the positive phase.
  const double p_theta = std::max(0.0, p.side_on + (p.reflected - p.side_on) * std::cos(theta));
  if (delta < p.duration) return p_theta * (1.0 - delta / p.duration) * std::exp(-pulse.decay * delta / p.duration);
  const double tn = pulse.negative_duration;
  const double sigma = (delta - p.duration) / tn;
  if (sigma >= 1.0) return 0.0;
  return -4.0 * (sigma - sigma * sigma) * (p_theta / p.reflected) * (1.5 * p.impulse / tn) * pulse.negative_share;
}

double air_blast_pressure(double w, double time_shift, double r, double theta) {
  const double tau = sim_time + time_shift;
  if (blast_arrival_time(w, r) > tau) return 0.0;
  return blast_pulse_pressure(blast_pulse(w, r), tau, theta);
}
