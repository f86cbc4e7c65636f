/*
 * Connects the viscoplastic point update to the host's time step, curve table, expression cells
 * and damage law. The update calls back through two lambdas for viscosity and damage, and its
 * result flags decide which caller outputs change. The set-up must run first, as it fills the
 * temperature and the starting stress.
 */
#include "materials/mat_visco_plastic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/run_control.h"

double visco_plastic_thermal_factor(const double* prm, double t) {
  return visco::thermal_factor(slot(prm, visco::softening), slot(prm, visco::t_low),
                               slot(prm, visco::t_melt), t);
}

double visco_plastic_pressure_factor(const double* prm, double p) {
  return visco::pressure_factor(slot(prm, visco::pressure_slope), slot(prm, visco::sigma0), p);
}

void mat_visco_plastic(const double* eps, const double* deps, double* sig, int32_t& nfail,
                       double* his, const double* prm, double& k4, double& k1, double& k3) {
  const visco::PointConstants q = visco::point_constants(prm);
  const visco::PointResult r = visco::point_update(
      q, eps, deps, sig, his, time_step,
      [&](double rate, double p, double ep, double t, double strain, double d) {
        // The cells are filled before the look-up because the viscosity may be a function that
        // reads pressure, temperature or damage besides the rate.
        EvaluationContext& c = evaluation_context();
        c.cell[cell_p] = p;
        c.cell[cell_epsp] = ep;
        c.cell[cell_sigy0] = q.sigma0;
        c.cell[cell_T] = t;
        c.cell[cell_rate] = rate;
        c.cell[cell_egeo] = strain;
        c.cell[cell_dmg] = d;
        return load_curve_value(q.viscosity_curve, rate);
      },
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        material_damage(prm, d, state, s, equivalent, p, e, plastic_strain, increment, rate,
                        temperature, ev, global_axes);
      });
  k1 = std::max(k1, r.shear_stiffness);
  // Assigned, not maximised like the stiffnesses; without a viscous part the caller's value stays.
  if (r.has_viscous) k4 = r.filter_factor;
  if (r.has_viscous_stiffness) k3 = std::max(k3, r.viscous_stiffness);
  if (r.failed) {
    ++nfail;
    raise_erosion_in_step();
  }
}

void init_mat_visco_plastic(double* prm, double* sig, double* his, double& unused) {
  const double t_ref = slot(prm, slot_reference_temperature);
  double& temperature = his[visco::his_temperature];
  // Zero counts as unset, so a start at exactly 0 becomes the reference temperature.
  if (temperature == 0.0) temperature = t_ref;
  // Stress of a fully restrained point: 20 degrees above the reference gives -20 times bulk
  // modulus times expansion, and none at the reference.
  const double pre =
      -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) * (temperature - t_ref);
  sig[0] = sig[1] = sig[2] = pre;
  his[visco::his_damage2] = his[visco::his_damage];
  unused = 0.0;
}
