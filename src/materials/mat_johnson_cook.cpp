#include "materials/mat_johnson_cook.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

namespace {

// The damage step of the host model.
struct HostDamage {
  const double* prm;
  void operator()(double& d, double& state, const double* s, double& equivalent, double p,
                  const double* strain, double plastic_strain, double increment, double& rate,
                  double temperature, double ev) const {
    material_damage(prm, d, state, s, equivalent, p, strain, plastic_strain, increment, rate,
                    temperature, ev, global_axes);
  }
};

// The points of an element are updated side by side, up to `lanes` at once
// (the 8 points of a linear hexahedron fill a block). Every value of a
// point is one row entry of a table below, so the arithmetic of a block is
// vector code; only the powers and the logarithm of the library stay calls,
// made one point at a time and only for the points that need them. Each
// point goes through the operations of jc::point_update in the same order,
// so it gets the same bits.
constexpr int lanes = 8;

struct Block {
  double s[6][lanes];                  // trial deviator, then the returned one
  double de[6][lanes];                 // deviatoric strain increment (tensor shears)
  double sig_old[6][lanes];
  double eps_volume[lanes];            // eps11 + eps22 + eps33
  double epsp[lanes], rate[lanes], t[lanes], dmg[lanes], weld_yield[lanes];
  double a1[lanes], b1[lanes];
  double ev[lanes], p[lanes];
  double theta[lanes], u[lanes];
  double hardening_power[lanes];       // epsp^n
  double sig_y[lanes], equivalent[lanes], estimate[lanes];
  double return_power[lanes];          // (epsp + estimate)^n, for the points that yield
  double dep[lanes];
  // Flags as 1 or 0 in doubles: a flag of another width than the values
  // keeps the compiler from vector code.
  double yields[lanes];
  double welded[lanes];
};

// Points first .. first + count - 1 of the element (count <= lanes).
void update_block(const jc::PointConstants& q, int32_t count, const double* eps,
                  const double* deps, double* sig, double* his, int64_t stride, double dt,
                  int32_t& nfail, const double* prm) {
  Block b;
  // Lanes past count repeat the first point: valid values the vector code
  // may work on; they are never written back.
  for (int k = 0; k < lanes; ++k) {
    const int j = k < count ? k : 0;
    const double* e = eps + 6 * j;
    const double* d = deps + 6 * j;
    const double* o = sig + 6 * j;
    const double* h = his + j * stride;
    for (int c = 0; c < 6; ++c) {
      b.de[c][k] = d[c];
      b.sig_old[c][k] = o[c];
    }
    b.eps_volume[k] = e[0] + e[1] + e[2];
    b.epsp[k] = h[jc::his_ep];
    b.rate[k] = h[jc::his_rate];
    b.t[k] = h[jc::his_temperature];
    b.dmg[k] = h[jc::his_damage];
    b.weld_yield[k] = h[jc::his_weld_yield];
  }

  // The weld-state start of the hardening curve, where a point is on it.
  bool any_welded = false;
  for (int k = 0; k < count; ++k) {
    const bool welded = q.transition > b.epsp[k] && q.a > b.weld_yield[k];
    b.welded[k] = welded ? 1.0 : 0.0;
    any_welded = any_welded || welded;
  }
  for (int k = count; k < lanes; ++k) b.welded[k] = 0.0;
  const double transition_power = any_welded ? std::pow(q.transition, q.n) : 1.0;

  const double two_g = 2.0 * q.g;
#pragma GCC ivdep
  for (int k = 0; k < lanes; ++k) {
    const bool w = b.welded[k] != 0.0;
    b.b1[k] = w ? q.b + (q.a - b.weld_yield[k]) / transition_power : q.b;
    b.a1[k] = w ? b.weld_yield[k] : q.a;
    const double mean = (b.sig_old[0][k] + b.sig_old[1][k] + b.sig_old[2][k]) / 3.0;
    const double ev = b.eps_volume[k] - q.heat_expansion * (b.t[k] - q.reference_temperature);
    b.ev[k] = ev;
    b.p[k] = -q.k * ev;
    const double dv = (b.de[0][k] + b.de[1][k] + b.de[2][k]) / 3.0;
    const double d0 = b.de[0][k] - dv, d1 = b.de[1][k] - dv, d2 = b.de[2][k] - dv;
    const double d3 = 0.5 * b.de[3][k], d4 = 0.5 * b.de[4][k], d5 = 0.5 * b.de[5][k];
    b.s[0][k] = (b.sig_old[0][k] - mean) + two_g * d0;
    b.s[1][k] = (b.sig_old[1][k] - mean) + two_g * d1;
    b.s[2][k] = (b.sig_old[2][k] - mean) + two_g * d2;
    b.s[3][k] = b.sig_old[3][k] + two_g * d3;
    b.s[4][k] = b.sig_old[4][k] + two_g * d4;
    b.s[5][k] = b.sig_old[5][k] + two_g * d5;
    const double dede = d0 * d0 + d1 * d1 + d2 * d2 + 2.0 * (d3 * d3 + d4 * d4 + d5 * d5);
    const double step_rate = dt > 1e-20 ? std::sqrt(2.0 / 3.0 * dede) / dt : 0.0;
    b.rate[k] = q.c != 0.0 ? 0.9 * b.rate[k] + 0.1 * step_rate : b.rate[k];
  }

  // The library's powers and logarithm, point by point where needed.
  for (int k = 0; k < count; ++k) {
    double theta = 1.0;
    if (q.m != 0.0 && b.t[k] > q.t0) {
      const double f = q.d - q.e * std::pow((b.t[k] - q.t0) / (q.tm - q.t0), q.m);
      theta = q.limit < f ? f : q.limit;
    }
    b.theta[k] = theta;
    b.u[k] = q.c != 0.0 && b.rate[k] > q.eps0 ? 1.0 + q.c * std::log(b.rate[k] / q.eps0) : 1.0;
    b.hardening_power[k] = std::pow(b.epsp[k], q.n);
  }
  for (int k = count; k < lanes; ++k) {
    b.theta[k] = b.theta[0];
    b.u[k] = b.u[0];
    b.hardening_power[k] = b.hardening_power[0];
  }

  const double yield_limit = yield_point::tolerance, three_g = 3.0 * q.g;
#pragma GCC ivdep
  for (int k = 0; k < lanes; ++k) {
    // A softening law (B < 0) reaches 0 and stays there: a negative yield
    // stress would turn the return around.
    const double hardening = b.a1[k] + b.b1[k] * b.hardening_power[k];
    const double sig_y = (0.0 < hardening ? hardening : 0.0) * b.theta[k] * b.u[k];
    b.sig_y[k] = sig_y;
    const double s0 = b.s[0][k], s1 = b.s[1][k], s2 = b.s[2][k];
    const double s3 = b.s[3][k], s4 = b.s[4][k], s5 = b.s[5][k];
    const double equivalent =
        std::sqrt(1.5 * (s0 * s0 + s1 * s1 + s2 * s2) + 3.0 * (s3 * s3 + s4 * s4 + s5 * s5));
    b.equivalent[k] = equivalent;
    b.yields[k] = equivalent > yield_limit * sig_y ? 1.0 : 0.0;
    b.estimate[k] = (equivalent - sig_y) / three_g;
  }

  bool any_yields = false;
  for (int k = 0; k < count; ++k) {
    const bool yields = b.yields[k] != 0.0;
    any_yields = any_yields || yields;
    b.return_power[k] = yields ? std::pow(b.epsp[k] + b.estimate[k], q.n) : 0.0;
  }
  for (int k = count; k < lanes; ++k) {
    b.yields[k] = 0.0;
    b.return_power[k] = 0.0;
  }

  for (int k = 0; k < lanes; ++k) b.dep[k] = 0.0;
  if (any_yields) {
#pragma GCC ivdep
    for (int k = 0; k < lanes; ++k) {
      // The radial return (yield_point::von_mises_return) at the yielding
      // points; the others keep their values.
      const bool y = b.yields[k] != 0.0;
      const double h = b.a1[k] + b.b1[k] * b.return_power[k];
      const double probe = b.theta[k] * b.u[k] * (0.0 < h ? h : 0.0);
      const double sig_y = b.sig_y[k], equivalent = b.equivalent[k];
      const double r = equivalent - sig_y;
      const double qr = (probe - sig_y) + r;
      const double d = r / (qr < 0.5 * r ? 0.5 * r : qr);
      const double dep = b.estimate[k] * d;
      const double c = (equivalent - r * d) / equivalent;
      b.dep[k] = y ? dep : 0.0;
      // Times 1 leaves a value as it is; a select between a product and
      // the value unchanged, six times over, keeps the compiler from
      // vector code.
      const double f = y ? c : 1.0;
      b.epsp[k] = y ? b.epsp[k] + dep : b.epsp[k];
      b.s[0][k] *= f;
      b.s[1][k] *= f;
      b.s[2][k] *= f;
      b.s[3][k] *= f;
      b.s[4][k] *= f;
      b.s[5][k] *= f;
      b.equivalent[k] = equivalent * f;
    }
    if (q.cp != 0.0) {
      // Adiabatic heating of the yielding points, capped at melting.
      const double heat_capacity = q.density * q.cp;
#pragma GCC ivdep
      for (int k = 0; k < lanes; ++k) {
        const double heated = b.t[k] + q.heating * b.equivalent[k] * b.dep[k] / heat_capacity;
        const double capped = q.tm < heated ? q.tm : heated;
        b.t[k] = b.yields[k] != 0.0 ? capped : b.t[k];
      }
    }
  }

  if (q.damage.type != 0) {
    const HostDamage damage{prm};
    for (int k = 0; k < count; ++k) {
      double s[6];
      for (int i = 0; i < 6; ++i) s[i] = b.s[i][k];
      damage(b.dmg[k], his[k * stride + jc::his_damage2], s, b.equivalent[k], b.p[k],
             eps + 6 * k, b.epsp[k], b.dep[k], b.rate[k], b.t[k], b.ev[k]);
      for (int i = 0; i < 6; ++i) b.s[i][k] = s[i];
    }
  }

  // A point whose damage reached 1 loses its deviator and its tension.
  const bool zeroes = q.damage.erosion_flag <= 1;
  for (int k = 0; k < count; ++k) {
    const bool failed = zeroes && b.dmg[k] >= 1.0;
    if (failed && q.damage.erosion_flag == 1) ++nfail;
    const double p = failed ? failed_point_pressure(b.p[k]) : b.p[k];
    double* o = sig + 6 * k;
    for (int i = 0; i < 6; ++i) o[i] = failed ? 0.0 : b.s[i][k];
    o[0] -= p;
    o[1] -= p;
    o[2] -= p;
    double* h = his + k * stride;
    h[jc::his_yield] = b.sig_y[k] / b.u[k];
    h[jc::his_ep] = b.epsp[k];
    h[jc::his_rate] = b.rate[k];
    h[jc::his_temperature] = b.t[k];
    h[jc::his_damage] = b.dmg[k];
  }
}

}  // namespace

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm) {
  const jc::PointConstants q = jc::point_constants(prm);
  if (jc::point_update(q, eps, deps, sig, his, time_step, HostDamage{prm})) ++nfail;
}

void mat_jc_points(int32_t points, const double* eps, const double* deps, double* sig,
                   double* his, int32_t history_stride, int32_t& nfail, const double* prm) {
  const jc::PointConstants q = jc::point_constants(prm);
  for (int32_t first = 0; first < points; first += lanes) {
    const int32_t count = std::min<int32_t>(lanes, points - first);
    update_block(q, count, eps + 6 * first, deps + 6 * first, sig + 6 * first,
                 his + int64_t{first} * history_stride, history_stride, time_step, nfail, prm);
  }
}
void init_mat_jc(double* prm, double* sig, double* his) {
  jc::History h(his);
  const double t0 = slot(prm, jc::t0), t_ref = slot(prm, slot_reference_temperature);
  if (h.temperature == 0.0) h.temperature = t0 != 0.0 ? t0 : t_ref;
  const double pre = -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) *
                     (h.temperature - t_ref);
  sig[0] = sig[1] = sig[2] = pre;
  if (rounded(slot(prm, slot_thermal_type)) != 0) {
    if (slot(prm, slot_heat_capacity) == 0.0) set_slot(prm, slot_heat_capacity, slot(prm, jc::cp));
    if (slot(prm, slot_work_conversion) == 0.0)
      set_slot(prm, slot_work_conversion, slot(prm, jc::k));
  }
  // The Johnson-Cook damage takes the model's reference rate and
  // temperatures where its own are 0.
  if (rounded(slot(prm, slot_damage_type)) == damage_type_jc) {
    const int32_t eps0 = damage_slot(jc_damage::eps0), t0_damage = damage_slot(jc_damage::t0),
                  tm_damage = damage_slot(jc_damage::tm);
    if (slot(prm, eps0) == 0.0)
      set_slot(prm, eps0, slot(prm, jc::eps0) != 0.0 ? slot(prm, jc::eps0) : 1.0);
    if (slot(prm, t0_damage) == 0.0) set_slot(prm, t0_damage, t0);
    if (slot(prm, tm_damage) == 0.0) set_slot(prm, tm_damage, slot(prm, jc::tm));
  }
  // d, e and the transition strain as the report defaults them (a block
  // that did not pass the report still gets them).
  for (const int32_t k : {jc::d, jc::e, jc::transition})
    if (slot(prm, k) == 0.0) set_slot(prm, k, field_default(*field_of_slot(jc::fields, k), 1.0));
  if (h.weld_yield == 0.0) h.weld_yield = slot(prm, jc::a);
  h.yield = h.weld_yield;
}
