#include "materials/mat_lee_tarver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/family_codes.h"
#include "state/run_control.h"

namespace {

// One phase's equation of state from its five slots.
struct Phase {
  double a, b, r1, r2, ohm;
  Phase(const double* prm, int32_t first)
      : a(slot(prm, first)), b(slot(prm, first + 1)), r1(slot(prm, first + 2)),
        r2(slot(prm, first + 3)), ohm(slot(prm, first + 4)) {}
  double pressure(double v, double e) const {
    return lee_tarver_phase_pressure(a, b, r1, r2, ohm, v, e);
  }
  double stiffness(double v, double e, double p) const {
    return lee_tarver_jwl_pressure(a, b, r1, r2, ohm, v, e, p);
  }
};

std::FILE* diagnostics_file() {
  OutputUnit& unit = output_units[lee_tarver_diag_unit];
  if (unit.file == nullptr &&
      !open_output_unit(lee_tarver_diag_unit, output_file_names.folder + lee_tarver_diag_name, "w"))
    return nullptr;
  return unit.file;
}

[[noreturn]] void stop_run(const LeeTarverStop& stop) {
  write_screen_lines(std::vector<std::string>{"", lee_tarver_stop_text(stop)}, true);
  exit_program(1);
  std::abort();
}

}  // namespace

double lee_tarver_phase_pressure(double a, double b, double r1, double r2, double ohm, double v,
                                 double e) {
  return a * std::exp(-r1 * v) + b * std::exp(-r2 * v) + ohm * e;
}

double lee_tarver_jwl_pressure(double a, double b, double r1, double r2, double ohm, double v,
                               double e, double p) {
  return a * r1 * std::exp(-r1 * v) + b * r2 * std::exp(-r2 * v) + ohm * (p + e);
}

double lee_tarver_zero_pressure_energy(const double* prm) {
  const Phase ur(prm, lee_tarver::ur);
  return -(ur.a * std::exp(-ur.r1) + ur.b * std::exp(-ur.r2)) / ur.ohm;
}

std::string lee_tarver_stop_text(const LeeTarverStop& stop) {
  const int32_t id = is_solid_family(stop.family)
                         ? solid_element_i2u(stop.element, stop.family)
                         : stop.element;
  return "Error: no pressure equilibrium of the reactive explosive in element " +
         std::to_string(id) + ", integration point " + std::to_string(stop.point) +
         ": F = " + std::string(trim(exponent_field(stop.burn_fraction, 13, 5))) +
         ", residual = " + std::string(trim(exponent_field(stop.residual, 13, 5)));
}

void lee_tarver_stop_if_due(int32_t element) {
  if (!lee_tarver_stop.requested || lee_tarver_stop.element != element) return;
  const LeeTarverStop stop = lee_tarver_stop;
  lee_tarver_stop = LeeTarverStop{};
  stop_run(stop);
}

void init_mat_lee_tarver(double* prm, double* his, double vol, double element_volume, double& s1,
                         double& s2) {
  const double eur0 = lee_tarver_zero_pressure_energy(prm);
  lee_tarver::History h(his);
  set_slot(prm, lee_tarver::eur0, eur0);
  h.energy_unreacted = eur0;
  h.energy_total = eur0 * vol;
  h.v_unreacted = h.v_products = 1.0;
  h.initial_volume = vol;
  const double length = slot(prm, lee_tarver::length);
  h.length = length != 0.0 ? length : std::cbrt(element_volume);
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
}

void mat_lee_tarver(const double* deps, double* sig, double* his, const double* prm, double& k2,
                    int32_t elem, int32_t ip, int32_t fam) {
  const double dt = time_step, rho = slot(prm, slot_density), g = slot(prm, slot_shear_modulus);
  const double e0 = slot(prm, lee_tarver::e0);
  const Phase ur(prm, lee_tarver::ur), pr(prm, lee_tarver::products);
  lee_tarver::History h(his);
  double f = h.f;

  // 1. Phase volumes, mixture volume, ignition switch.
  const double dv = deps[0] + deps[1] + deps[2];
  const double j = std::exp(dv);
  double vu = h.v_unreacted * j, vp = h.v_products * j;
  const double vm = (1.0 - f) * vu + f * vp;
  if (slot(prm, lee_tarver::a_burn) <= 1.0 - vu) h.ignition = 1.0;

  // 2. Unreacted phase.
  double eu = 0.0, pu = 0.0, ku = 0.0;
  double s[6] = {};
  // The energy densities of the last step are the stored energies over the
  // phase volumes of the last step: the predictor and the corrector below
  // take the whole -(p + e) dV of the step. (Over the new volumes the
  // dilution -e dV would be counted twice.)
  if (f < 1.0) {
    const double e_old = h.energy_unreacted / ((1.0 - f) * h.v_unreacted);
    eu = e_old - (h.p_unreacted + e_old) * dv / 2.0;
    pu = ur.pressure(vu, eu);
    eu -= dv / 2.0 * (eu + pu);
    ku = ur.stiffness(vu, eu, pu);
    const double mean = mean_normal(sig);
    const double dm = dv / 3.0;
    for (int i = 0; i < 3; ++i) s[i] = (sig[i] - mean) / (1.0 - f) + 2.0 * g * (deps[i] - dm);
    for (int i = 3; i < 6; ++i) s[i] = sig[i] / (1.0 - f) + g * deps[i];
    const double y = slot(prm, lee_tarver::a) + slot(prm, lee_tarver::b) * std::pow(h.ep, slot(prm, lee_tarver::n));
    double equivalent = 0.0, estimate = 0.0;
    int32_t flag = 0;
    VONMISES_1(&g, &y, &equivalent, s, &estimate, &flag);
    if (flag != 0) {
      const double probe = slot(prm, lee_tarver::a) + slot(prm, lee_tarver::b) * std::pow(h.ep + estimate, slot(prm, lee_tarver::n));
      double increment = 0.0;
      VONMISES_2(&y, &probe, &equivalent, s, &estimate, &h.ep, &increment);
    }
  }

  // 3. Products.
  double ep = 0.0, pp = 0.0, kp = 0.0;
  if (f > 0.0) {
    const double e_old = h.energy_products / (f * h.v_products);
    ep = e_old - (h.p_products + e_old) * dv / 2.0;
    pp = pr.pressure(vp, ep);
    ep -= dv / 2.0 * (ep + pp);
    kp = pr.stiffness(vp, ep, pp);
  }

  // 4. Pressure equilibrium of the mixture.
  if (f > 0.001 && f < 1.0) {
    const double etot = (1.0 - f) * vu * eu + f * vp * ep;
    double relax = 0.2, previous = 1.0;
    const double scale = 0.001 * e0 + std::max(std::fabs(pu), std::fabs(pp));
    int32_t pass = 0;
    while (etot > 0.0) {
      ++pass;
      double dvu = f * (pu - pp) * relax / (f * ku / vu + (1.0 - f) * kp / vp);
      double dvp = -(1.0 - f) / f * dvu;
      double limit = 1.0;
      if (std::fabs(dvu) > 0.1 * vu) limit = std::min(limit, 0.1 * vu / std::fabs(dvu));
      if (std::fabs(dvp) > 0.1 * vp) limit = std::min(limit, 0.1 * vp / std::fabs(dvp));
      dvu *= limit;
      dvp *= limit;
      double d = std::fabs(pu - pp);
      ep -= (d + ep) * dvp / (2.0 * vp);
      eu -= (eu + d) * dvu / (2.0 * vu);
      vu += dvu;
      vp += dvp;
      pu = ur.pressure(vu, eu);
      pp = pr.pressure(vp, std::max(0.0, ep));
      d = std::fabs(pu - pp);
      ep -= (d + ep) * dvp / (2.0 * vp);
      eu -= (eu + d) * dvu / (2.0 * vu);
      ep = std::max(0.0, ep);
      const double sum = (1.0 - f) * vu * eu + f * vp * ep;
      if (sum != 0.0) {
        eu *= etot / sum;
        ep *= etot / sum;
      }
      ku = ur.stiffness(vu, eu, pu);
      kp = pr.stiffness(vp, ep, pp);
      const double error = std::fabs((pu - pp) / scale);
      relax *= error <= previous ? 1.1 : 0.5;
      previous = error;
      if (ep == 0.0 || (pass > 20 && pu < 0.0) || error <= 0.01) break;
      if (pass >= lee_tarver_diagnostic_pass) {
        const int32_t id = is_solid_family(fam) ? solid_element_i2u(elem, fam) : elem;
#pragma omp critical(lee_tarver_diagnostics)
        {
          if (std::FILE* out = diagnostics_file()) {
            std::fprintf(out, "%14.6e %5d %14.6e %14.6e %14.6e %14.6e\n", sim_time, pass, f, relax,
                         scale, error);
            std::fprintf(out, "dV: %14.6e %14.6e\n", dvu, dvp);
            std::fprintf(out, "V:  %14.6e %14.6e\n", vu, vp);
            std::fprintf(out, "p:  %14.6e %14.6e\n", pu, pp);
            std::fprintf(out, "K:  %14.6e %14.6e\n", ku, kp);
            std::fprintf(out, "e:  %14.6e %14.6e %14.6e\n", sum, eu, ep);
          }
          std::printf(" %14.6e %10d %3d %5d %14.6e %14.6e %14.6e %14.6e %14.6e\n", sim_time, id, ip,
                      pass, f, error, pu, pp, vu * eu + vp * ep);
          std::fflush(stdout);
        }
      }
      if (pass >= lee_tarver_max_passes) {
        LeeTarverStop stop{true, elem, ip, fam, f, error};
        if (damage_defer_stop == 0) stop_run(stop);
#pragma omp critical(lee_tarver_stop_record)
        {
          if (!lee_tarver_stop.requested || elem < lee_tarver_stop.element) lee_tarver_stop = stop;
        }
        break;
      }
    }
  }

  // 5. Bulk stiffness.
  k2 = std::max(k2, f > 0.0 ? std::max(ku, kp) : ku);

  // 6. Bulk viscosity, mixture pressure, phase energies.
  const double rate = dv / dt;
  double q = 0.0;
  if (rate < 0.0 && sim_time != 0.0) {
    const double a = std::fabs(rate);
    q = rho * h.length * a *
        (0.3 * std::sqrt(((1.0 - f) * ku + f * kp) / rho) + 1.5 * h.length * a);
  }
  const double p = (1.0 - f) * pu + f * pp + q;
  eu -= 0.5 * dv * (h.bulk_pressure + q);
  ep -= 0.5 * dv * (h.bulk_pressure + q);
  double big_eu = eu * vu * (1.0 - f), big_ep = ep * vp * f;

  // 7. Reaction.
  if (h.ignition == 1.0 && f < 1.0) {
    const double mu = 1.0 / vm - 1.0;
    const double a_burn = slot(prm, lee_tarver::a_burn);
    double burn = 0.0;
    if (f < slot(prm, lee_tarver::f1) && mu > a_burn)
      burn += slot(prm, lee_tarver::i_burn) * std::pow(1.0 - f, slot(prm, lee_tarver::b_burn)) *
              std::pow(mu - a_burn, slot(prm, lee_tarver::x_burn));
    if (f < slot(prm, lee_tarver::f2) && p > 0.0)
      burn += slot(prm, lee_tarver::g1) * std::pow(1.0 - f, slot(prm, lee_tarver::c_burn)) *
              std::pow(f, slot(prm, lee_tarver::d_burn)) * std::pow(p, slot(prm, lee_tarver::y_burn));
    // The second growth term is driven by the mixture pressure; a mixture
    // in tension adds nothing (its power would not be a number).
    if (f >= slot(prm, lee_tarver::f3) && pp > 0.0 && p > 0.0)
      burn += slot(prm, lee_tarver::g2) * std::pow(1.0 - f, slot(prm, lee_tarver::e_burn)) *
              std::pow(f, slot(prm, lee_tarver::g_burn)) * std::pow(p, slot(prm, lee_tarver::z_burn));
    const double df = std::min(1.0 - f, dt * burn);
    if (df > 0.0) {
      h.energy_total += e0 * h.initial_volume * df;
      const double moved = big_eu * df / (1.0 - f);
      big_eu -= moved;
      big_ep += moved + e0 * df;
      vp = (f * vp + df * vu) / (f + df);
      f += df;
    }
  }

  // 8. Stress and history.
  for (double& x : s) x *= (1.0 - f);
  store_stress(s, p, sig);
  h.f = f;
  h.energy_unreacted = big_eu;
  h.energy_products = big_ep;
  h.p_unreacted = pu;
  h.p_products = pp;
  h.v_unreacted = vu;
  h.v_products = vp;
  h.bulk_pressure = q;
  h.closure = 1.0 - vu * (1.0 - f) - vp * f;
}

double lee_tarver_unburned_energy(int32_t e, int32_t f, int32_t ip, double e0) {
  double burnt = 0.0, volume = 0.0;
  element_ip_history_get(e, f, ip, lee_tarver_burn_fraction_history, burnt);
  element_ip_history_get(e, f, ip, lee_tarver_setup_volume_history, volume);
  return (1.0 - burnt) * e0 * volume;
}
