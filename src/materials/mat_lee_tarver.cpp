/*
 * Runs the reactive explosive's point update and handles a pressure equilibrium that does not
 * converge. Set-up comes first, since it fills the zero-pressure energy, volumes and length kept
 * in the parameter block and history. An unconverged point stops the run at once, or, while stops
 * are deferred, leaves a record in lee_tarver_stop that lee_tarver_stop_if_due acts on later.
 * Elements updated on a device have their stop rebuilt from the history instead.
 */
#include "materials/mat_lee_tarver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/family_codes.h"
#include "state/run_control.h"

namespace {

// Opens the file at the first request and reuses it afterwards. It returns null when opening
// fails, and the caller then writes to the screen only.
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
  // Keeps the noreturn promise should exit_program ever come back.
  std::abort();
}

}  // namespace

double lee_tarver_phase_pressure(double a, double b, double r1, double r2, double ohm, double v,
                                 double e) {
  return lee_tarver::Phase{a, b, r1, r2, ohm}.pressure(v, e);
}

// Returns a stiffness despite its name; p is the phase's pressure at the same v and e.
double lee_tarver_jwl_pressure(double a, double b, double r1, double r2, double ohm, double v,
                               double e, double p) {
  return lee_tarver::Phase{a, b, r1, r2, ohm}.stiffness(v, e, p);
}

double lee_tarver_zero_pressure_energy(const double* prm) {
  const lee_tarver::Phase ur = lee_tarver::phase(prm, lee_tarver::ur);
  // Solves the pressure equation for e at V = 1, so ohm must not be 0: exponential terms summing
  // to 2 with ohm 0.5 give -4.
  return -(ur.a * std::exp(-ur.r1) + ur.b * std::exp(-ur.r2)) / ur.ohm;
}

std::string lee_tarver_stop_text(const LeeTarverStop& stop) {
  // Solid elements are reported by their user number, others by the number passed in.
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

void lee_tarver_stop_from_history(int32_t element, int32_t family) {
  // Families outside 1 to 9 count as one point, which also keeps the table index in range.
  const int32_t points = family >= 1 && family <= 9 ? points_per_element[family] : 1;
  LeeTarverStop stop{true, element, 1, family, 0.0, 0.0};
  // Without a residual left (none should be) the stop names point 1.
  for (int32_t k = 1; k <= points; ++k) {
    double residual = 0.0;
    // The his_ constants count from 0, this access from 1.
    element_ip_history_get(element, family, k, lee_tarver::his_stop_residual + 1, residual);
    if (residual == 0.0) continue;
    stop.point = k;
    stop.residual = residual;
    break;
  }
  // Read after the search, so that F belongs to the point named in the message.
  element_ip_history_get(element, family, stop.point, lee_tarver::his_f + 1, stop.burn_fraction);
  stop_run(stop);
}

void init_mat_lee_tarver(double* prm, double* his, double vol, double element_volume, double& s1,
                         double& s2) {
  const double eur0 = lee_tarver_zero_pressure_energy(prm);
  lee_tarver::History h(his);
  set_slot(prm, lee_tarver::eur0, eur0);
  h.energy_unreacted = eur0;
  // The energy density is per unit initial volume: -4 with a volume of 0.25 gives -1.
  h.energy_total = eur0 * vol;
  h.v_unreacted = h.v_products = 1.0;
  h.initial_volume = vol;
  const double length = slot(prm, lee_tarver::length);
  // Kept per point because the fallback depends on the element: a volume of 8 gives a length of 2.
  h.length = length != 0.0 ? length : std::cbrt(element_volume);
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
}

void mat_lee_tarver(const double* deps, double* sig, double* his, const double* prm, double& k2,
                    int32_t elem, int32_t ip, int32_t fam) {
  const lee_tarver::PointResult r = lee_tarver::point_update(
      lee_tarver::point_constants(prm), deps, sig, his, time_step, sim_time,
      [&](const lee_tarver::PassState& x) {
        const int32_t id = is_solid_family(fam) ? solid_element_i2u(elem, fam) : elem;
#pragma omp critical(lee_tarver_diagnostics)
        {
          // The critical section keeps the lazy opening and the lines of one pass together when
          // several threads report.
          if (std::FILE* out = diagnostics_file()) {
            std::fprintf(out, "%14.6e %5d %14.6e %14.6e %14.6e %14.6e\n", sim_time, x.pass, x.f,
                         x.relax, x.scale, x.error);
            std::fprintf(out, "dV: %14.6e %14.6e\n", x.dvu, x.dvp);
            std::fprintf(out, "V:  %14.6e %14.6e\n", x.vu, x.vp);
            std::fprintf(out, "p:  %14.6e %14.6e\n", x.pu, x.pp);
            std::fprintf(out, "K:  %14.6e %14.6e\n", x.ku, x.kp);
            std::fprintf(out, "e:  %14.6e %14.6e %14.6e\n", x.sum, x.eu, x.ep);
          }
          std::printf(" %14.6e %10d %3d %5d %14.6e %14.6e %14.6e %14.6e %14.6e\n", sim_time, id,
                      ip, x.pass, x.f, x.error, x.pu, x.pp, x.vu * x.eu + x.vp * x.ep);
          std::fflush(stdout);
        }
      });
  if (r.unconverged) {
    const LeeTarverStop stop{true, elem, ip, fam, r.burn_fraction, r.residual};
    // Without deferral this call does not return; otherwise the stop is recorded below and the
    // update finishes normally.
    if (damage_defer_stop == 0) stop_run(stop);
#pragma omp critical(lee_tarver_stop_record)
    {
      // The lowest element wins whatever the thread order: after 12, element 7 replaces it and 9
      // is ignored. The strict comparison keeps the first record of an element.
      if (!lee_tarver_stop.requested || elem < lee_tarver_stop.element) lee_tarver_stop = stop;
    }
  }
  // Only ever raised, so the caller's starting value acts as a floor.
  k2 = std::max(k2, r.bulk);
}

double lee_tarver_unburned_energy(int32_t e, int32_t f, int32_t ip, double e0) {
  double burnt = 0.0, volume = 0.0;
  element_ip_history_get(e, f, ip, lee_tarver_burn_fraction_history, burnt);
  element_ip_history_get(e, f, ip, lee_tarver_setup_volume_history, volume);
  // Uses the set-up volume, not the current one: F = 0.25, e0 = 8 and volume 0.5 leave 3.
  return (1.0 - burnt) * e0 * volume;
}
