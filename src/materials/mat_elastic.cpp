#include "materials/mat_elastic.h"

#include <algorithm>
#include <cmath>

#include "database/integration_point_state.h"
#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_elastic(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm, double& k1, double& k2, double& k4) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double a = slot(prm, elastic::a), b = slot(prm, elastic::b), c = slot(prm, elastic::c);
  const double cdec = slot(prm, elastic::cdec), damp = slot(prm, elastic::damp);
  const double pc = slot(prm, elastic::pc);
  elastic::History h(his);
  const double ev_total = eps[0] + eps[1] + eps[2];
  const double e[6] = {eps[0] - ev_total / 3.0, eps[1] - ev_total / 3.0, eps[2] - ev_total / 3.0,
                       0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
  const double q = 0.816497 * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                                        2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
  const double ev = ev_total - (h.temperature - slot(prm, slot_reference_temperature)) *
                                   slot(prm, slot_heat_expansion);
  double p = -k * ev;
  if (pc != 0.0) p = std::max(p, pc);
  k2 = std::max(k2, k);
  double two_g = 2.0 * g;
  if (a != 0.0 || b != 0.0) {
    two_g = 2.0 * g * (1.0 + (a + b * q) * q);
    k1 = std::max(k1, g * (1.0 + (2.0 * a + 3.0 * b * q) * q));
  } else {
    k1 = std::max(k1, g);
  }
  for (int i = 0; i < 6; ++i) sig[i] = two_g * e[i];
  if (c != 0.0 && time_step > 1e-20) {
    const double f = cdec != 0.0 ? std::exp(-time_step / cdec) : 0.0;
    k4 = f;
    for (int i = 0; i < 6; ++i) {
      h.rate[i] = f * h.rate[i] + (1.0 - f) * deps[i] / time_step;
      sig[i] += (i < 3 ? c : 0.5 * c) * h.rate[i];
    }
  }
  double d = h.damage;
  if (rounded(slot(prm, slot_damage_type)) != 0) {
    double equivalent = 0.0, rate = 0.0;
    material_damage(prm, d, h.damage2, sig, equivalent, p, eps, 0.0, 0.0, rate, h.temperature, ev,
                    &rate);
    if (d >= 1.0 && rounded(slot(prm, slot_erosion_flag)) <= 1) {
      for (int i = 0; i < 6; ++i) sig[i] = 0.0;
      p = failed_point_pressure(p);
      if (rounded(slot(prm, slot_erosion_flag)) == 1) {
        ++nfail;
        raise_erosion_in_step();
      }
    }
  }
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
  if (damp != 0.0) {
    double power = 0.0;
    for (int i = 0; i < 6; ++i) power += sig[i] * deps[i];
    if (power < 0.0)
      for (int i = 0; i < 6; ++i) sig[i] *= 1.0 - damp;
  }
  h.damage = d;
}

double elastic_setup_damping(const double* prm) {
  const double rho = slot(prm, slot_density), e = slot(prm, slot_youngs_modulus);
  const double c = slot(prm, elastic::c);
  return c / std::sqrt(2.0 * rho * e);
}

bool init_mat_elastic_keeps_zero_point(const double* prm) {
  const double t_ref = slot(prm, slot_reference_temperature);
  return t_ref == 0.0 && !std::signbit(t_ref) && std::isfinite(slot(prm, slot_bulk_modulus)) &&
         std::isfinite(slot(prm, slot_heat_expansion));
}

void init_mat_elastic(const double* prm, double* sig, const double* eps, double* his, double& s3,
                      int32_t elem, int32_t fam) {
  elastic::History h(his);
  s3 = elastic_setup_damping(prm);
  if (rounded(slot(prm, slot_damage_type)) == damage_type_brittle) h.damage = 0.0;
  const double t_ref = slot(prm, slot_reference_temperature);
  if (h.temperature == 0.0) h.temperature = t_ref;
  if (element_restart_flag(elem, fam) == 0) h.damage2 = h.damage;
  const double mean = slot(prm, slot_bulk_modulus) *
                      (eps[0] + eps[1] + eps[2] -
                       slot(prm, slot_heat_expansion) * (h.temperature - t_ref));
  const double old_mean = mean_normal(sig);
  for (int i = 0; i < 3; ++i) sig[i] += mean - old_mean;
}
