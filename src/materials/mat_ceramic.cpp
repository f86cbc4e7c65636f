#include "materials/mat_ceramic.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/material_common.h"

void init_mat_ceramic(double* prm) {
  using namespace ceramic;
  if (slot(prm, beta) == 0.0) set_slot(prm, beta, field_default(*field_of_slot(fields, beta), 1.0));
  if (slot(prm, dilatancy_limit) == 0.0)
    set_slot(prm, dilatancy_limit, std::max(slot(prm, eps_fail), 0.1));
}

void mat_ceramic(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 double vol, double vol0, double& k2) {
  const double g = slot(prm, slot_shear_modulus), k1 = slot(prm, ceramic::k1);
  ceramic::History h(his);
  const double a0 = slot(prm, ceramic::a0), b0 = slot(prm, ceramic::b0),
               af = slot(prm, ceramic::af), bf = slot(prm, ceramic::bf),
               eps_fail = slot(prm, ceramic::eps_fail);

  // 1. Pressure law.
  const double mu = vol0 / vol - 1.0;
  double tangent = 0.0;
  const double p =
      ceramic_cubic_pressure(k1, slot(prm, ceramic::k2), slot(prm, ceramic::k3), mu, tangent);
  k2 = std::max(k2, tangent);

  // 2. Pressure with the bulking of the dilatant strain.
  double d = h.degradation;
  double pt = k1 * h.dilatant + p;
  if (d == 1.0) pt = std::max(0.0, pt);

  // 3, 4. Trial and strength.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double q = von_mises_of(s);
  const double m = pt < 0.0 ? 0.0 : b0 * (1.0 - d) + bf * d;
  const double sy =
      std::min(a0 * (1.0 - d) + af * d + m * pt,
               slot(prm, ceramic::sig0_max) * (1.0 - d) + slot(prm, ceramic::sigf_max) * d);

  // 5. Dilatancy factor.
  const double beta = slot(prm, ceramic::beta);
  double sfac = m * pt > 0.0 ? std::min(beta, k1 * q / (3.0 * g * pt * m)) : std::min(beta, 1.0);

  // 6. Plastic flow.
  double dep = 0.0;
  if (q > sy) {
    if (h.dilatant >= slot(prm, ceramic::dilatancy_limit)) sfac = 0.0;
    double u;
    if (pt > 0.0 && d < 1.0) {
      const double n = (af - a0 + (bf - b0) * pt) * m * sfac / (k1 * eps_fail) + 1.0 + m * m * sfac;
      u = std::min((q - sy) / std::max(1e-20, n),
                   q - std::min(af + bf * pt, slot(prm, ceramic::sigf_max)));
    } else {
      u = (q - sy) / (m * m * sfac + 1.0);
    }
    dep = u / (3.0 * g);
    h.ep += dep;
    const double f = 1.0 - u / q;
    for (double& x : s) x *= f;
    const double x = m * sfac * u / k1;
    h.dilatant += x;
    pt += k1 * x;
    d = std::min(1.0, h.ep / eps_fail);
  }

  // 7. Spall damage, until the strength is fully degraded. The spall
  // strength of this point goes into a copy of the damage parameters: the
  // material's block is shared by the points that update in parallel.
  if (d != 1.0) {
    double parameters[9];
    for (int i = 0; i < 9; ++i) parameters[i] = slot(prm, damage_slot(1 + i));
    parameters[0] = slot(prm, ceramic::sig_spall) * (1.0 - d);
    const int32_t type = rounded(slot(prm, slot_damage_type));
    const int32_t code = rounded(slot(prm, slot_erosion_flag));
    double equivalent = q, rate = 0.0;
    const double temperature = 0.0, volumetric = 0.0;
    DAMAGE(&type, &code, prm + slot_damage_fields - 1, parameters, &h.spall, &h.auxiliary, s,
           &equivalent, &pt, eps, &h.ep, &dep, &rate, &temperature, &volumetric, global_axes);
    h.spall = std::min(1.0, h.spall);
  }

  // 8. History and stress.
  h.degradation = d;
  h.damage = std::max(d, h.spall);
  store_stress(s, pt, sig);
}
