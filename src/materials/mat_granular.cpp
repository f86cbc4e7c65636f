#include "materials/mat_granular.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"

namespace {

double curve_value(const double* prm, int32_t k, double x) { return load_curve_value(rounded(slot(prm, k)), x); }

}  // namespace

void init_mat_granular(double* his) {
  granular::History(his).volume_ratio = 1.0;
}

int32_t granular_cap_project(GranularCapProjection& c, int32_t max_passes) {
  double qq = c.p - c.pc0;
  double f = (qq / c.w) * (qq / c.w) + (c.q / c.o) * (c.q / c.o);
  int32_t passes = 0;
  while (f > 1.0 && passes < max_passes && std::sqrt(f) - 1.0 > 0.001) {
    ++passes;
    const double v = std::sqrt(f);
    double e = v - 1.0;
    const double a = c.q / (v * c.o * c.o), b = qq / (v * c.w * c.w);
    e /= a * a + b * b;
    if (c.q != 0.0) {
      const double scale = std::max(0.0, 1.0 - a * e / c.q);
      c.q *= scale;
      for (double& t : c.s) t *= scale;
      c.plastic += (1.0 - scale) * c.q / (3.0 * c.g);
    }
    if (qq != 0.0) {
      const double dc = qq * std::min(1.0, b * e / qq) / c.k;
      c.compaction += dc;
      c.p -= c.k * dc;
      if (c.compaction < c.ev) c.healed = true;
      qq = c.p - c.pc0;
    }
    f = (qq / c.w) * (qq / c.w) + (c.q / c.o) * (c.q / c.o);
  }
  return passes;
}
void init_mat_granular_cap(double* his) {
  granular_cap::History(his).volume_measure = 1.0;
}

namespace {

// The host's curve look-up (tabulated curves and functions).
struct HostCurves {
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
};

}  // namespace

void mat_granular(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm) {
  granular::point_update(granular::point_constants(prm), eps, deps, sig, his, HostCurves{});
}

void mat_granular_cap(const double* eps, const double* deps, double* sig, double* his,
                      const double* prm) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double ev = static_cast<double>(static_cast<float>(-(eps[0] + eps[1] + eps[2])));
  granular_cap::History h(his);
  double d = h.damage;

  // 1. Trial.
  double p = -mean_normal(sig) - k * (deps[0] + deps[1] + deps[2]);
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double q = von_mises_of(s);

  // 2. Cap, shear limit and cohesion at the compaction measure.
  const double c = slot(prm, granular_cap::offset) + h.compaction;
  const double x = std::max(1e-10, curve_value(prm, granular_cap::cap_curve, c));
  const double xi = slot(prm, granular_cap::xi);
  const double ys = std::min(slot(prm, granular_cap::sig_cap), slot(prm, granular_cap::eta) * x);
  const double m = (slot(prm, granular_cap::cohesion) != 0.0 && d < 1.0)
                       ? curve_value(prm, granular_cap::cohesion, c)
                       : 0.0;

  // 3. Cap ratio.
  const double n = xi != 0.0 ? p / (xi * x) : 0.0;
  const double b0 = slot(prm, granular_cap::b0), b1 = std::round(slot(prm, granular_cap::b1));
  if (n < 1.0) {
    // 4. Shear region.
    double y;
    if (n >= 0.0) y = m + ys * n;
    else if (m != 0.0) y = (1.0 - std::min(1.0, std::fabs(p) / std::fabs(m))) * m;
    else
      y = h.strength;
    y = std::max(0.0, y);
    h.strength = y;
    if (q > y) {
      const double f = y / q;
      for (double& v : s) v *= f;
      const double dep = q * (1.0 - f) / (3.0 * g);
      h.ep += dep;
      if (b0 != 0.0 && x > 0.0)
        d += b1 == 0.0 ? dep / b0 : dep * std::pow(1.0 - p / x, b1) / b0;
    }
  } else {
    // 5. Cap region: projection onto the ellipse.
    GranularCapProjection c;
    c.q = q;
    c.p = p;
    for (int i = 0; i < 6; ++i) c.s[i] = s[i];
    c.pc0 = xi * x;
    c.w = std::max(1e-10, (1.0 - xi) * x);
    c.o = std::max(1e-10, ys + m);
    c.k = k;
    c.g = g;
    c.ev = ev;
    c.plastic = h.ep;
    c.compaction = h.compaction;
    h.strength = c.o;
    granular_cap_project(c, granular_cap_max_passes);
    q = c.q;
    p = c.p;
    for (int i = 0; i < 6; ++i) s[i] = c.s[i];
    h.ep = c.plastic;
    h.compaction = c.compaction;
    if (c.healed) d = 0.0;
  }

  // 6. Tension beyond the cohesion fails the point; full damage carries no
  // tension.
  if (p <= -m) d = 1.0;
  if (d >= 1.0) {
    d = 1.0;
    p = std::max(0.0, p);
  }

  // 7. Stress and history.
  store_stress(s, p, sig);
  h.volume_measure = static_cast<double>(std::exp(static_cast<float>(ev))) - p / k;
  h.damage = d;
}
