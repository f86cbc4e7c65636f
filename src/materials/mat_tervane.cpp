/*
 * Advances one integration point of a temperature-dependent plasticity model by one step, and
 * seeds its history beforehand. The update takes elastic constants, mobilities and mean free path
 * from the step's start, returns the trial stress to a yield stress built from two dislocation
 * densities, then carries densities, vacancies, temperature, damage and recrystallization forward
 * in that order. Local copies are written back at the end, but rho_ref, ng, nn and r_un change in
 * place through the History references.
 */
#include "materials/mat_tervane.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_report.h"
#include "materials/yield_functions.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

constexpr double four_pi = 12.566370614359172, four_pi_thirds = 4.1887902047863905;

// Change of one dislocation density over the step: storage and dynamic
// recovery with the plastic strain, static recovery (none at zero density,
// where the pinning factor has no value); at least down to 1 % of rho0, at
// most 10 % of the density lost.
double density_change(const double* prm, double rho, double cv, double dep, double l, double b,
                      double mc) {
  double recovery = 0.0;
  if (rho > 0.0) {
    const double f = 1.0 - slot(prm, tervane::k) * slot(prm, tervane::fp) /
                               (slot(prm, tervane::rp) * std::sqrt(rho));
    recovery = rho * rho * f * cv * mc * time_step;
  }
  double change =
      (slot(prm, tervane::m) / (l * b) - slot(prm, tervane::ohm) * rho) * dep - recovery;
  // The floor also seeds an empty density: at rho = 0 without strain the change is 0.01 * rho0.
  // The loss limit comes last and wins, so at rho = 50 a computed change of -20 becomes -5.
  change = std::max(change, 0.01 * slot(prm, tervane::rho0) - rho);
  if (change < -0.10000000149011612 * rho) change = -0.1 * rho;
  return change;
}

}  // namespace

double gas_constant_in_run_units(double value_si) {
  if (model_unit_system < 1 || model_unit_system > unit_system_count) return value_si;
  const double* f = unit_factor_table[model_unit_system];
  return value_si * f[6] / f[8];
}

void mat_tervane(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 int32_t& nfail, int32_t /*elem*/, int32_t /*ip*/) {
  const double dt = time_step;
  tervane::History h(his);
  const double r_gas = gas_constant_in_run_units(8.3145);
  double t = h.temperature;
  const double t_start = t;
  const double e = parameter_or_curve(prm, slot_youngs_modulus, tervane::e_curve, t),
               nu = parameter_or_curve(prm, slot_poissons_ratio, tervane::nu_curve, t);
  double b = 0.0;
  b = load_curve_value(rounded(slot(prm, tervane::burgers)), t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double qm0 = slot(prm, tervane::qm0), qv = slot(prm, tervane::qv),
               qmd = slot(prm, tervane::qmd);
  const double dv = slot(prm, tervane::dm0) * std::exp(-(qm0 - qv) / (r_gas * t));
  const double mc = slot(prm, tervane::m0) * slot(prm, tervane::dm0) *
                    std::exp(-(qm0 - qv - qmd) / (r_gas * t)) * g * b * b / t;
  double rho1 = h.rho1, rho2 = h.rho2, x = h.x;
  const double rho1_start = rho1, rho2_start = rho2;
  const double r0 = slot(prm, tervane::r0), l1 = slot(prm, tervane::l1),
               l2 = slot(prm, tervane::l2), rp = slot(prm, tervane::rp),
               fp = slot(prm, tervane::fp);
  // Inverse lengths add, so the shortest obstacle spacing governs: l1 * r0 = 10 and sqrt(rho1) /
  // l2 = 0.4 give l = 1 / 0.5 = 2.
  double l = 1.0 / (1.0 / (l1 * r0) + std::sqrt(rho1) / l2);
  if (l < rp)
    l = 1.0 / (fp / (slot(prm, tervane::l0) * rp) + 1.0 / (l1 * r0) + std::sqrt(rho1) / l2);
  // The pressure comes from the total volume strain less its thermal part, positive in
  // compression; only the deviator is advanced from the old stress.
  const double ev = eps[0] + eps[1] + eps[2] -
                    slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature));
  double p = -k * ev;
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double taylor = slot(prm, tervane::alpha) * slot(prm, tervane::m) * g * b;
  double sig_y =
      slot(prm, tervane::sig0) + taylor * (std::sqrt(rho1) * (1.0 - x) + x * std::sqrt(rho2));
  double equivalent = 0.0, estimate = 0.0, dep = 0.0, storage = 0.0;
  double ep = h.ep;
  int32_t flag = 0;
  VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
  const double cv1 = h.cv1, cv2 = h.cv2;
  if (flag == 1) {
    storage = slot(prm, tervane::m) * estimate / (l * b);
    const double d1 = density_change(prm, rho1, cv1, estimate, l, b, mc);
    const double d2 = density_change(prm, rho2, cv2, estimate, l, b, mc);
    // Yield stress after the estimated plastic strain, with x held; passed beside sig_y, it brings
    // hardening within the step into the second stage.
    const double probe = slot(prm, tervane::sig0) +
                         taylor * (std::sqrt(rho1 + d1) * (1.0 - x) + std::sqrt(rho2 + d2) * x);
    VONMISES_2(&sig_y, &probe, &equivalent, s, &estimate, &ep, &dep);
  }
  // Runs on elastic steps too, since static recovery goes on at dep = 0. The changes from the
  // estimate are not reused.
  rho1 += density_change(prm, rho1, cv1, dep, l, b, mc);
  rho2 += density_change(prm, rho2, cv2, dep, l, b, mc);
  h.rho_ref += storage;
  const double ceq = std::exp(-qv / (r_gas * t_start));
  const double kv1 = slot(prm, tervane::kv1), kv2 = slot(prm, tervane::kv2);
  // The annihilation term vanishes at the equilibrium value ceq, where set-up starts both
  // concentrations. Density and temperature are those of the step's start.
  const double cv1_new =
      cv1 + kv1 * std::sqrt(rho1_start) * (b * dep - kv2 * cv1 * dv * dt * (cv1 - ceq));
  const double cv2_new =
      cv2 + kv1 * std::sqrt(rho2_start) * (b * dep - kv2 * cv2 * dv * dt * (cv2 - ceq));
  const double cp = slot(prm, slot_heat_capacity);
  // A zero heat capacity turns heating off and avoids the division. Damage and recrystallization
  // below use the raised temperature.
  if (cp != 0.0 && dep > 0.0)
    t += equivalent * slot(prm, slot_work_conversion) * dep / (slot(prm, slot_density) * cp);

  double d = h.damage;
  const int32_t setting = rounded(slot(prm, slot_erosion_flag));
  const int32_t damage_type = rounded(slot(prm, slot_damage_type));
  if (damage_type != 0 && (d < 1.0 || setting > 1)) {
    double vm = von_mises_of(s), rate = dep / dt;
    material_damage(prm, d, h.aux, s, vm, p, eps, ep, dep, rate, t, ev, global_axes);
  }
  // Settings below 2 drop the deviator of a failed point, and 1 also counts it again on each later
  // call, as the damage is stored. From 2 on the stress is kept.
  if (d >= 1.0 && setting < 2) {
    for (double& c : s) c = 0.0;
    p = failed_point_pressure(p);
    if (setting == 1) ++nfail;
  }

  // Recrystallization at the new temperature.
  const double gamma_gb = slot(prm, tervane::gamma_gb), rho_rec0 = slot(prm, tervane::rho_rec0);
  double rg = h.rg;
  const double mg = slot(prm, tervane::mg0) * std::exp(-(qm0 - qv - qmd) / (r_gas * t));
  // Since rho_ref grows by storage without recovery, the ratio falls as rho1 recovers: 0.5 with cm
  // = 2 gives 0.75 * gamma_gb, which just misses the strict test below.
  const double gamma = gamma_gb * (1.0 - std::pow(rho1 / h.rho_ref, slot(prm, tervane::cm)));
  const double force = gamma / l - gamma_gb / rg +
                       g * slot(prm, tervane::cd) * (rho1 - rho_rec0) * b * b -
                       1.5 * fp * gamma / rp;
  if (gamma / gamma_gb > 0.75 && force > 0.0) {
    const double growth =
        slot(prm, tervane::kg) * (gamma_gb / rg - 0.75 * fp * gamma_gb / rp) * cv2_new * mg;
    // Keeps ng * rg^3 unchanged to first order: growth of 1 % in radius takes away 3 % of the
    // grains.
    const double dng = -3.0 * h.ng * growth / rg;
    const double dnn = slot(prm, tervane::kn) * (1.0 - x) / (h.r_un * four_pi_thirds * l * l) *
                       std::exp(-slot(prm, tervane::qn) / (r_gas * t));
    // The total must be formed before ng and nn are raised, or the increments would count twice.
    const double n = h.ng + h.nn + dng + dnn;
    h.ng += dng;
    h.nn += dnn;
    // Mean radius change weighted by number. Nuclei enter with radius l, so rg = 2 and l = 1 make
    // the last term -7/12 * dnn / n.
    const double dr = slot(prm, tervane::kr) * 0.5 * (cv1_new + cv2_new) * mg * force * h.nn / n +
                      h.ng * growth / n + (l * l * l - rg * rg * rg) / (3.0 * rg * rg * n) * dnn;
    // Differential of 4/3 pi n rg^3, taken with rg from before its update.
    const double dvolume = ((dng + dnn) * rg + 3.0 * n * dr) * rg * rg * four_pi_thirds;
    rg += dr;
    const double dx = std::min(1.0 - x, dvolume);
    const double x_old = x;
    x += dx;
    // The recrystallized density is a mix by volume; none while nothing is
    // recrystallized.
    if (x > 0.0) rho2 = (x_old * rho2 + rho_rec0 * dx) / x;
    h.r_un -= r0 / 3.0 * std::pow(1.0 - x_old, 2.0 / 3.0) * dx;
  }
  store_stress(s, p, sig);
  h.ep = ep;
  h.temperature = t;
  h.damage = d;
  h.rho1 = rho1;
  h.rho2 = rho2;
  h.cv1 = cv1_new;
  h.cv2 = cv2_new;
  h.rg = rg;
  h.l = l;
  h.x = x;
}

void init_mat_tervane(double* prm, double* his) {
  tervane::History h(his);
  if (h.temperature == 0.0) h.temperature = slot(prm, slot_reference_temperature);
  const double t = h.temperature;
  if (t <= 0.0) {
    // The thermally activated terms divide by the absolute temperature.
    const int32_t entry = material_entry_of(material_index_of_parameters(prm));
    input_error(1052, entry, material_card_line(entry, 1), 6, 171, 1);
  }
  const double r_gas = gas_constant_in_run_units(8.314499855041504);
  const double rho0 = slot(prm, tervane::rho0), r0 = slot(prm, tervane::r0);
  h.ep = 0.0;
  h.damage = h.aux = 0.0;
  h.rho1 = rho0;
  h.rho2 = 0.0;
  h.rho_ref = rho0;
  h.cv1 = h.cv2 = std::exp(-slot(prm, tervane::qv) / (r_gas * t));
  h.r_un = h.rg = r0;
  h.l = 0.0;
  h.x = 0.0;
  // The initial grains fill unit volume: ng * 4/3 pi r0^3 = 1.
  h.ng = 3.0 / (four_pi * r0 * r0 * r0);
  h.nn = 0.0;
}
