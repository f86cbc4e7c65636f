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
  return metal::thermal_factor(m, t, t0, tm, limit, cap);
}

namespace {

// The host's curves of the point update: the curve table's look-up (a
// function evaluated with the point's values in the evaluator cells and
// its field row), the inverse marching a function's plastic strain.
struct HostCurves {
  const double* fld;
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
  void inverse(int32_t record, double v, double& slope, double& abscissa, double step) const {
    curve_inverse(record, v, slope, abscissa, step, plastic_strain_variable);
  }
  void at_point(double epsp, double dmg, double p, double t, double rate, double sigy0) const {
    set_material_cells(epsp, dmg, p, t, rate, sigy0);
    load_point_fields(fld);
  }
};

}  // namespace

void mat_metal(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
               const double* prm, const double* fld, double strain_contrast, int32_t, int32_t) {
  const metal::PointConstants q = metal::point_constants(prm);
  HostCurves curves{fld};
  const bool failed = metal::point_update(
      q, eps, deps, sig, his, time_step, strain_contrast, curves,
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev,
          const double* axes) {
        material_damage(prm, d, state, s, equivalent, p, e, plastic_strain, increment, rate,
                        temperature, ev, axes);
      });
  if (failed) ++nfail;
}

void init_mat_metal(const double* prm, double* sig, double* his, const double* fld, int32_t elem,
                    int32_t fam) {
  const double k = slot(prm, slot_bulk_modulus), alpha_t = slot(prm, slot_heat_expansion);
  const double t_ref = slot(prm, slot_reference_temperature);
  double& temperature = his[metal::his_temperature];
  double& isotropic_yield = his[metal::his_isotropic_yield];
  double* axes = his + metal::his_axes;
  bool prestressed = false;
  if (sig[0] == 0.0 && sig[1] == 0.0 && sig[2] == 0.0) {
    if (temperature == 0.0) temperature = t_ref;
    const double pre = -k * alpha_t * (temperature - t_ref);
    sig[0] = sig[1] = sig[2] = pre;
    prestressed = true;
  }
  // Material axes not given: the global ones.
  if (axes[0] == 0.0 && axes[3] == 0.0 && axes[6] == 0.0) {
    axes[0] = 1.0;
    axes[4] = 1.0;
    axes[8] = 1.0;
  }
  if (isotropic_yield == 0.0) {
    const double p = prestressed ? k * alpha_t * (temperature - t_ref) : 0.0;
    set_material_cells(0.0, std::min(1.0, his[metal::his_damage]), p, temperature, 0.0,
                       his[metal::his_initial_yield]);
    load_point_fields(fld);
    double sigma0 = hardening_curve(prm, 0.0);
    if (slot(prm, metal::xi) >= 0.5 && sigma0 == 0.0) {
      evaluation_context().cell[cell_epsp] = 0.01;
      sigma0 = 1e-4 * hardening_curve(prm, 0.01);
    }
    isotropic_yield = sigma0;
    his[metal::his_initial_yield] = sigma0;
  }
  const double theta =
      metal_thermal_factor(slot(prm, metal::m), temperature, slot(prm, metal::t0),
                           slot(prm, metal::tm), slot(prm, metal::limit), 0.99);
  if (element_restart_flag(elem, fam) == 0) his[metal::his_damage2] = his[metal::his_damage];
  his[metal::his_yield] = theta * isotropic_yield;
}
