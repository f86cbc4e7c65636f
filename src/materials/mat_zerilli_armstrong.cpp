#include "materials/mat_zerilli_armstrong.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

namespace {

using namespace za;

double flow(const double* prm, double ep, double t, double alpha, double beta) {
  return slot(prm, athermal) + slot(prm, b_thermal) * std::exp(-beta * t) +
         slot(prm, b0_thermal) * std::sqrt(std::max(ep, 0.0)) * std::exp(-alpha * t) +
         slot(prm, k_hardening) * std::pow(std::max(ep, 0.0), slot(prm, n_hardening));
}

}  // namespace

double za_flow_stress(const double* prm, double ep, double t, double r) {
  const double e0 = slot(prm, reference_rate);
  const double l = e0 > 0.0 ? std::log(std::max(1.0, r / e0)) : 0.0;
  return flow(prm, ep, t, slot(prm, alpha0) - slot(prm, alpha1) * l,
              slot(prm, beta0) - slot(prm, beta1) * l);
}

int32_t za_rate_return(const double* prm, double g, double* s, double& equivalent, double t,
                       double& ep, double& estimate, double& increment) {
  const double dt = time_step;
  double upper = estimate / dt, lower = 1e-20, r = upper, d = estimate, blend = 0.0;
  double c = 0.0, v = 0.0;
  const double q = equivalent;
  int32_t pass = 0;
  while (pass < yield_return_max_passes) {
    ++pass;
    const double y = za_flow_stress(prm, ep, t, r);
    double next = 0.0, error = 1.0;
    if (q < y) {
      next = 0.9 * lower + 0.1 * std::min(upper, r);
    } else {
      v = q - y;
      estimate = v / (3.0 * g);
      c = v / std::max(za_flow_stress(prm, ep + d, t, r) - y + v, 0.5 * v);
      const double a = estimate * c / dt;
      if (r < a) {
        blend = 0.1;
        upper = std::min(upper, a);
        lower = std::max(lower, r);
      } else if (r > a) {
        blend = 0.9;
        upper = std::min(upper, r);
        lower = std::max(lower, a);
      }
      next = lower * blend + (1.0 - blend) * upper;
      d = dt * next;
      error = std::fabs(a / r - 1.0);
    }
    r = next;
    if (error <= 0.001) break;
  }
  increment = d;
  ep += d;
  const double factor = q > 0.0 ? (q - std::max(0.0, c) * v) / q : 1.0;
  for (int i = 0; i < 6; ++i) s[i] *= factor;
  equivalent *= factor;
  return pass;
}

void mat_za(const double* eps, const double* deps, double* sig, double* his, const double* prm,
            int32_t& nfail) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  za::History h(his);
  double ep = h.ep, sig_y = h.yield, t = h.temperature, d = h.damage;
  const double ev = eps[0] + eps[1] + eps[2] -
                    slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature));
  double p = -k * ev;
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double equivalent = 0.0, estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
  if (flag == 1) {
    const double ep_before = ep, t_before = t;
    za_rate_return(prm, g, s, equivalent, t, ep, estimate, dep);
    const double cp = slot(prm, slot_heat_capacity);
    if (cp != 0.0) t += equivalent * slot(prm, slot_work_conversion) * dep / (slot(prm, slot_density) * cp);
    if (estimate > 0.0) {
      const double static_flow =
          flow(prm, ep_before + estimate, t_before, slot(prm, alpha0), slot(prm, beta0));
      sig_y += dep * (static_flow - sig_y) / estimate;
    }
  }
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  if (rounded(slot(prm, slot_damage_type)) != 0 && (d < 1.0 || erosion >= 2)) {
    double rate = dep / time_step;
    material_damage(prm, d, h.damage2, s, equivalent, p, eps, ep, dep, rate, t, ev, global_axes);
  }
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  store_stress(s, p, sig);
  h.ep = ep;
  h.yield = sig_y;
  h.temperature = t;
  h.damage = d;
}

void init_mat_za(double* prm, double* his, double& s1, double& s2) {
  // A point without an initial temperature starts at the reference
  // temperature of the thermal property, as the other metals do.
  za::History h(his);
  if (h.temperature == 0.0) h.temperature = slot(prm, slot_reference_temperature);
  set_slot(prm, athermal, slot(prm, sig_g) + slot(prm, k_h) / std::sqrt(slot(prm, grain_size)));
  h.yield = slot(prm, athermal) + slot(prm, b_thermal) * std::exp(-slot(prm, beta0) * h.temperature);
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
}
