#include "materials/mat_fabric.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

double fibre_fraction(const double* prm) {
  using fabric::fraction1;
  return slot(prm, fraction1) + slot(prm, fraction1 + 1) + slot(prm, fraction1 + 2) +
         slot(prm, fraction1 + 3);
}

double matrix_shear(const double* prm) {
  const double v = fibre_fraction(prm), nu = slot(prm, slot_poissons_ratio);
  return std::min(v * slot(prm, fabric::e_f) / (2.0 * (1.0 + nu)),
                  slot(prm, slot_youngs_modulus) / (std::max(1.0 - v, 1e-6) * 2.0 * (1.0 + nu)));
}

// (base + 1)^exponent with the base floored at 0; 1 for a zero reference.
double scaling(double value, double reference, double exponent) {
  if (reference == 0.0) return 1.0;
  return std::pow(std::max(value / reference + 1.0, 0.0), exponent);
}

}  // namespace

void fabric_fibre_stress(double ek, double e, double locking, double xi, double& s, double& w) {
  if (e >= 0.0 || xi == 0.0) {
    if (e < locking) {
      s = std::max(0.0, ek * e * e / (2.0 * locking));
      w = std::max(0.0, ek * e * e * e / (6.0 * locking));
    } else {
      s = ek * (e - locking / 2.0);
      w = ek * (3.0 * e * (e - locking) + locking * locking) / 6.0;
    }
  } else {
    s = xi * ek * e;
    w = e * s / 2.0;
  }
}

void mat_fabric(const double* eps, const double* deps, double* sig, double* his, double vol,
                const double* prm, const double* umat, int32_t& nfail) {
  const double dt = time_step, v = fibre_fraction(prm), gm = matrix_shear(prm);
  const double bulk = slot(prm, slot_bulk_modulus), yield = slot(prm, fabric::sig_y);
  fabric::History h(his);
  // 1. Elastic-perfectly-plastic matrix deviator.
  double* dev = h.deviator;
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  for (int k = 0; k < 3; ++k) dev[k] += 2.0 * gm * (deps[k] - mean);
  for (int k = 3; k < 6; ++k) dev[k] += gm * deps[k];
  const double q = vonmises_norm(dev);
  if (q > yield) {
    for (int k = 0; k < 6; ++k) dev[k] *= yield / q;
    const double dp = (1.0 - yield / q) * yield / (3.0 * gm);
    h.ep += dp;
    h.dissipated += vol * yield * (1.0 - v) * dp;
  }
  // 2. Pressure with compaction.
  const double ev = eps[0] + eps[1] + eps[2];
  double p = -bulk * ev;
  if (ev < 0.0)
    p += v * slot(prm, fabric::comp_c) * std::pow(std::fabs(ev), slot(prm, fabric::comp_n));
  for (int k = 0; k < 3; ++k) sig[k] = dev[k] - p;
  for (int k = 3; k < 6; ++k) sig[k] = dev[k];
  // 3. Fibre families.
  const double ef = slot(prm, fabric::e_f), locking = slot(prm, fabric::eps_l),
               xi = slot(prm, fabric::xi);
  const int32_t families = std::clamp(rounded(slot(prm, fabric::families)), 0, 4);
  double largest = -1e30;
  for (int32_t k = 0; k < families; ++k) {
    const double fraction = slot(prm, fabric::fraction1 + k);
    if (fraction == 0.0) continue;
    const double* a = h.directions + 3 * k;
    double n[3] = {umat[0] * a[0] + umat[3] * a[1] + umat[5] * a[2],
                   umat[3] * a[0] + umat[1] * a[1] + umat[4] * a[2],
                   umat[5] * a[0] + umat[4] * a[1] + umat[2] * a[2]};
    double stretch = 0.0;
    normalize3(n, stretch);
    const double e = std::log(stretch);
    largest = std::max(largest, e);
    double& family_damage = h.family_damage[k];
    double& last = h.last_strain[k];
    if ((e > 0.0 || xi != 0.0) && family_damage < 1.0) {
      // A step of 1e-20 (the set-up cycle) has no rate: its round-off strain
      // would read as a large one.
      const double fibre_rate = dt > 1e-20 ? std::fabs(e - last) / dt : 0.0;
      const double r =
          scaling(fibre_rate, slot(prm, fabric::eps_0), slot(prm, fabric::rate_exponent));
      const double pq = scaling(p, slot(prm, fabric::p_reference), slot(prm, fabric::p_exponent));
      const double e0 = slot(prm, fabric::eps_f0) * r * pq, e1 = slot(prm, fabric::eps_f1) * r * pq;
      double d = family_damage > 0.0 ? family_damage : 0.0;
      if (e > e1) d = 1.0;
      else if (e > e0) d = std::max(family_damage, (e - e0) / (e1 - e0));
      d = std::min(d, 1.0);
      const double ek = fraction * ef * (1.0 - d * d);
      double s = 0.0, w = 0.0;
      fabric_fibre_stress(ek, e, locking, xi, s, w);
      h.dissipated += (d - family_damage) * vol * w;
      family_damage = d;
      sig[0] += s * n[0] * n[0];
      sig[1] += s * n[1] * n[1];
      sig[2] += s * n[2] * n[2];
      sig[3] += s * n[0] * n[1];
      sig[4] += s * n[1] * n[2];
      sig[5] += s * n[0] * n[2];
    }
    last = e;
  }
  // 4. Viscous stress on the deviatoric rate; none at time 0 or on a step of
  // 1e-20 (the set-up cycle), where a round-off strain is no rate.
  const double c = slot(prm, fabric::c);
  if (c != 0.0 && sim_time > 0.0 && dt > 1e-20) {
    double* viscous = h.viscous;
    const double rate[6] = {deps[0] - mean, deps[1] - mean, deps[2] - mean,
                            0.5 * deps[3],  0.5 * deps[4],  0.5 * deps[5]};
    for (int k = 0; k < 6; ++k) {
      const double qk = 2.0 * c * rate[k] / dt;
      h.dissipated += vol / 2.0 * (viscous[k] + qk) * deps[k];
      sig[k] += qk;
      viscous[k] = qk;
    }
  }
  // 5. Largest damage and failure of a fully broken, stretched point.
  const double* fd = h.family_damage;
  h.damage = std::max({fd[0], fd[1], fd[2], fd[3]});
  const double total = fd[0] + fd[1] + fd[2] + fd[3];
  if (families > 0 && largest >= slot(prm, fabric::eps_erode) &&
      total == static_cast<double>(families))
    ++nfail;
}

void init_mat_fabric(double* prm, double* his, double& s1, double& s2, double& s3) {
  fabric::History h(his);
  double* q = h.directions;  // the axis matrix before set-up
  double a[3] = {q[0], q[1], q[2]}, b[3] = {q[3], q[4], q[5]}, c[3] = {q[6], q[7], q[8]};
  if (a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0) {
    a[0] = b[1] = c[2] = 1.0;
    a[1] = a[2] = b[0] = b[2] = c[0] = c[1] = 0.0;
  }
  int32_t families = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const double t = slot(prm, fabric::angle1 + k);
    for (int i = 0; i < 3; ++i) h.directions[3 * k + i] = std::cos(t) * a[i] + std::sin(t) * b[i];
    if (slot(prm, fabric::fraction1 + k) > 0.0) ++families;
  }
  for (int i = 0; i < 3; ++i) h.normal[i] = c[i];
  for (int k = 0; k < 4; ++k) h.last_strain[k] = 0.0;
  set_slot(prm, fabric::families, families);
  const double ef = slot(prm, fabric::e_f);
  s1 = ef / 2.0 + matrix_shear(prm);
  s2 = slot(prm, slot_bulk_modulus) + ef / 3.0;
  s3 = slot(prm, fabric::c) /
       std::sqrt(2.0 * slot(prm, slot_density) * std::max(slot(prm, slot_youngs_modulus), ef));
}
