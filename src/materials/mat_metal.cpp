#include "materials/mat_metal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/integration_point_state.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

// Evaluator variable of the plastic strain (code 3000 + this), the argument
// of an analytic hardening function in the inverse look-up.
constexpr int32_t plastic_strain_variable = 150 + cell_epsp;

// The hardening look-up of every point runs in the parallel element loop:
// it leaves the curve record alone (load_curve_value). A softening curve
// extrapolated beyond its last point may fall below 0: the flow stress
// stays at 0 there (a negative one would turn the return around and let
// the stress grow without end).
double hardening_curve(const double* prm, double x) {
  return std::max(0.0, load_curve_value(rounded(slot(prm, metal::curve)), x));
}

void set_material_cells(double epsp, double dmg, double p, double t, double rate, double sigy0) {
  EvaluationContext& c = evaluation_context();
  c.cell[cell_epsp] = epsp;
  c.cell[cell_dmg] = dmg;
  c.cell[cell_p] = p;
  c.cell[cell_T] = t;
  c.cell[cell_rate] = rate;
  c.cell[cell_sigy0] = sigy0;
}

}  // namespace

void load_point_fields(const double* fld) {
  if (n_fields < 1 || fld == nullptr) return;
  std::vector<double>& row = point_field_row();
  if (static_cast<int32_t>(row.size()) < n_fields + 1) return;
  for (int32_t k = 1; k <= n_fields; ++k) row[static_cast<size_t>(k)] = fld[k - 1];
}

double metal_thermal_factor(double m, double t, double t0, double tm, double limit, double cap) {
  if (m == 0.0 || !(t > t0)) return 1.0;
  const double x = std::min(cap, (t - t0) / (tm - t0));
  return std::max(1.0 - std::pow(x, m), limit);
}

void mat_metal(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
               const double* prm, const double* fld, double strain_contrast, int32_t, int32_t) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double xi_k = slot(prm, metal::xi);
  const bool tresca = rounded(slot(prm, metal::tresca)) != 0;
  const double c_rate = slot(prm, metal::c), eps0 = slot(prm, metal::eps0);
  const double s0 = slot(prm, metal::s0), s1 = slot(prm, metal::s1);
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  metal::History hv(his);
  double epsp = hv.ep, t = hv.temperature, d = hv.damage, sig_i = hv.isotropic_yield;
  double rate = hv.rate, h26 = hv.abscissa, h15 = hv.back_equivalent;
  double* alpha = hv.back_stress;

  // Volumetric strain with thermal expansion and damage softening.
  double ev = eps[0] + eps[1] + eps[2] + thermal_volumetric_strain(prm, t);
  const double damage_share =
      d > s0 ? std::min(1.0, (std::min(1.0, d) - s0) / (1.0 - s0)) : 0.0;
  if (d > s0 && slot(prm, metal::dilatation) > 0.0)
    ev -= slot(prm, metal::dilatation) * damage_share;
  double p = -k * (ev + hv.volume_offset);

  // Deviatoric trial.
  const double mean = mean_normal(sig);
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double xi[6] = {sig[0] - mean + 2.0 * g * (deps[0] - dv), sig[1] - mean + 2.0 * g * (deps[1] - dv),
                  sig[2] - mean + 2.0 * g * (deps[2] - dv), sig[3] + g * deps[3],
                  sig[4] + g * deps[4], sig[5] + g * deps[5]};
  const double theta = metal_thermal_factor(slot(prm, metal::m), t, slot(prm, metal::t0),
                                            slot(prm, metal::tm), slot(prm, metal::limit), 0.9999);
  const double stress_factor = theta * (d > s0 ? 1.0 + (s1 - 1.0) * damage_share : 1.0);
  if (xi_k != 0.0)
    for (int i = 0; i < 6; ++i) xi[i] -= stress_factor * alpha[i];
  double sig_y = stress_factor * sig_i;
  if (epsp > slot(prm, metal::strain_limit)) {
    sig_y = 1e20;
    d = std::max(d, 1.0);
  }

  double equivalent = 0.0, estimate = 0.0, principal[3] = {0.0, 0.0, 0.0};
  int32_t flag = 0;
  if (tresca)
    TRESCA_1(&g, &sig_y, &equivalent, xi, principal, &estimate, &flag);
  else
    VONMISES_1(&g, &sig_y, &equivalent, xi, &estimate, &flag);

  double dep = 0.0, h = 0.0;
  if (flag == 1) {
    set_material_cells(epsp + estimate, std::min(1.0, d), p, t, rate, hv.initial_yield);
    load_point_fields(fld);
    double probe;
    if (xi_k == 0.0) {
      const double sig_c = hardening_curve(prm, epsp + estimate);
      h = (sig_c - sig_i) / estimate;
      probe = stress_factor * sig_c;
      h15 = 0.0;
    } else {
      const double eq_xi = tresca ? tresca_equivalent(xi) : vonmises_norm(xi);
      double combined[6];
      for (int i = 0; i < 6; ++i) combined[i] = sig_i / eq_xi * xi[i] + alpha[i];
      const double eq_b = tresca ? tresca_equivalent(combined) : vonmises_norm(combined);
      curve_inverse(rounded(slot(prm, metal::curve)), eq_b, h, h26, tresca ? 0.01 : 0.001,
                    plastic_strain_variable);
      h15 = tresca ? tresca_equivalent(alpha) : vonmises_norm(alpha);
      probe = sig_y + stress_factor * h * estimate;
    }
    const double eh = stress_factor * h;
    int32_t passes = 0;
    if (c_rate != 0.0 && time_step > 1e-20) {
      if (tresca)
        TRESCA_2_RATE(&g, &sig_y, &eh, &equivalent, xi, principal, &estimate, &epsp, &dep,
                      &c_rate, &eps0, &time_step, &rate, &passes);
      else
        VONMISES_2_RATE(&g, &sig_y, &probe, &equivalent, xi, &epsp, &dep, &c_rate, &eps0,
                        &time_step, &rate);
    } else {
      if (tresca)
        TRESCA_2(&g, &sig_y, &eh, &equivalent, xi, principal, &epsp, &dep, &passes);
      else
        VONMISES_2(&sig_y, &probe, &equivalent, xi, &estimate, &epsp, &dep);
      rate = dep / time_step;
    }
  }
  if (dep > 0.0) {
    sig_i = std::max(0.0, sig_i + (1.0 - xi_k) * h * dep);
    const double q = vonmises_norm(xi);
    if (xi_k != 0.0)
      for (int i = 0; i < 6; ++i) alpha[i] += xi_k * h * dep * xi[i] / q;
    const double cp = slot(prm, slot_heat_capacity);
    if (cp != 0.0) t += slot(prm, slot_work_conversion) * q * dep / (slot(prm, slot_density) * cp);
  }
  for (int i = 0; i < 6; ++i) sig[i] = xi[i] + stress_factor * alpha[i];
  const double h8 = stress_factor * sig_i;

  if (rounded(slot(prm, slot_damage_type)) != 0 && (d < 1.0 || erosion >= 2)) {
    double q = vonmises_norm(sig);
    material_damage(prm, d, hv.damage2, sig, q, p, eps, epsp, (1.0 + strain_contrast) * dep, rate,
                    t, ev, hv.axes);
  }
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) sig[i] = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
  hv.ep = epsp;
  hv.temperature = t;
  hv.damage = d;
  hv.isotropic_yield = sig_i;
  hv.rate = rate;
  hv.yield = h8;
  hv.back_equivalent = h15;
  hv.abscissa = h26;
}

void init_mat_metal(const double* prm, double* sig, double* his, const double* fld, int32_t elem,
                    int32_t fam) {
  const double k = slot(prm, slot_bulk_modulus), alpha_t = slot(prm, slot_heat_expansion);
  const double t_ref = slot(prm, slot_reference_temperature);
  metal::History hv(his);
  bool prestressed = false;
  if (sig[0] == 0.0 && sig[1] == 0.0 && sig[2] == 0.0) {
    if (hv.temperature == 0.0) hv.temperature = t_ref;
    const double pre = -k * alpha_t * (hv.temperature - t_ref);
    sig[0] = sig[1] = sig[2] = pre;
    prestressed = true;
  }
  // Material axes not given: the global ones.
  if (hv.axes[0] == 0.0 && hv.axes[3] == 0.0 && hv.axes[6] == 0.0) {
    hv.axes[0] = 1.0;
    hv.axes[4] = 1.0;
    hv.axes[8] = 1.0;
  }
  if (hv.isotropic_yield == 0.0) {
    const double p = prestressed ? k * alpha_t * (hv.temperature - t_ref) : 0.0;
    set_material_cells(0.0, std::min(1.0, hv.damage), p, hv.temperature, 0.0, hv.initial_yield);
    load_point_fields(fld);
    double sigma0 = hardening_curve(prm, 0.0);
    if (slot(prm, metal::xi) >= 0.5 && sigma0 == 0.0) {
      evaluation_context().cell[cell_epsp] = 0.01;
      sigma0 = 1e-4 * hardening_curve(prm, 0.01);
    }
    hv.isotropic_yield = sigma0;
    hv.initial_yield = sigma0;
  }
  const double theta =
      metal_thermal_factor(slot(prm, metal::m), hv.temperature, slot(prm, metal::t0),
                           slot(prm, metal::tm), slot(prm, metal::limit), 0.99);
  if (element_restart_flag(elem, fam) == 0) hv.damage2 = hv.damage;
  hv.yield = theta * hv.isotropic_yield;
}
