/*
 * Advances the damage of one material point by one time step. The parameters are first copied to a
 * local block, where field values of the current point may replace them. Kinds with a point form
 * are then stepped and capped by damage_point; the general Kestova and Xue-Wierzbicki kinds are
 * computed in the switch. Damage and one state word are updated in place, so the caller must carry
 * both from step to step.
 */
#include "materials/damage_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numerics/curves/curve_table.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "materials/damage_point.h"
#include "state/run_control.h"

[[noreturn]] void stop_damage_not_finished() {
  std::printf(" %s\n", damage_not_finished_text);
  std::fflush(stdout);
  exit_program(1);
}

KESTOVA_EXPORT void DAMAGE(const int32_t* damage_type, const int32_t* failure_code,
                           const double* field_index, const double* parameters, double* damage,
                           double* state, const double* s, double* equivalent,
                           const double* pressure, const double* strain,
                           const double* plastic_strain, const double* plastic_increment,
                           double* strain_rate, const double* temperature,
                           const double* volumetric_strain, const double* directions) {
  // par[k]: damage parameter k counted from 1 (the names of damage_models.h).
  // Field-driven parameters replace the stored ones for this call only.
  double par[10];
  par[0] = 0.0;
  const std::vector<double>& row = point_field_row();
  for (int i = 0; i < 9; ++i) {
    par[i + 1] = parameters[i];
    if (field_index[i] != 0.0) {
      // The index arrives as a double and is rounded to a position in the point's field row.
      // Position 0 is never read, and an index outside the row leaves the stored parameter in
      // force.
      const long k = std::lround(field_index[i]);
      if (k >= 1 && k < static_cast<long>(row.size())) par[i + 1] = row[static_cast<size_t>(k)];
    }
  }
  const double dt = time_step;
  const double p = *pressure;
  const double dep = *plastic_increment;
  double& d = *damage;
  double& r = *state;

  // Types 1 to 3 and 5 to 12: the one form of host and device.
  if (damage_point::has_point_form(*damage_type)) {
    damage_point::step(*damage_type, par, dt, d, r, s, *equivalent, p, strain, *plastic_strain, dep,
                       *strain_rate, *temperature, *volumetric_strain, directions);
    damage_point::cap(*failure_code, d);
    return;
  }

  double principal[3];
  // s is deviatoric and p positive in compression, so the full principal stress is the eigenvalue
  // less p.
  auto sigma1 = [&]() {
    EIGVAL_3X3_SYMM(s, principal);
    return principal[0] - p;
  };

  switch (*damage_type) {
    case damage_type_kes_general: {
      const double aimp = par[kes_general_damage::aimp], bimp = par[kes_general_damage::bimp],
                   cimp = par[kes_general_damage::cimp], wimp = par[kes_general_damage::wimp];
      const double s1p = std::max(sigma1(), 0.0);
      r = aimp != 0.0 ? r + aimp * dep * s1p : 0.0;
      // The deficits below treat the three normal strains as principal strains, which holds only
      // while all shear strains are zero.
      if (strain[3] != 0.0 || strain[4] != 0.0 || strain[5] != 0.0) {
        if (damage_defer_stop != 0) {
          damage_stop_requested = 1;
          break;
        }
        stop_damage_not_finished();
      }
      const double e[3] = {strain[0], strain[1], strain[2]};
      const double emax = std::max({e[0], e[1], e[2]});
      const double sig[9] = {s[0] - p, s[3], s[5], s[3], s[1] - p, s[4], s[5], s[4], s[2] - p};
      double m[9];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          m[i + 3 * j] = sig[i + 3 * j] * cimp * (emax - e[j]) +
                         (i == j ? bimp * *plastic_strain : 0.0);
      // The maximum keeps damage from healing when the load drops: a work of 30 against wimp = 100
      // leaves an earlier d of 0.4 unchanged.
      d = std::max(d, (largest_principal_value(m) + r) / wimp);
      break;
    }
    case damage_type_xue_wierzbicki: {
      // No increment, no change: the failure strain is not needed (and may be
      // undefined at zero stress).
      if (dep == 0.0) break;
      const double c1 = par[xw_damage::c1], c2 = par[xw_damage::c2], c3 = par[xw_damage::c3],
                   c4 = par[xw_damage::c4], n = par[xw_damage::n];
      const double eta = -p / *equivalent;
      double q, xi;
      damage_point::deviatoric_invariants(s, q, xi);
      const double th = damage_point::lode_parameter(xi);
      const double e1 = c1 * std::exp(-c2 * eta);
      // The root of a negative Lode parameter is taken of its magnitude.
      const double ef = e1 - (e1 - c3 * std::exp(-c4 * eta)) *
                                 std::pow(1.0 - std::pow(std::fabs(th), 1.0 / n), n);
      // Each step uses up its share of the current failure strain: an increment of 0.01 at ef =
      // 0.5 adds 0.02.
      d += dep / ef;
      break;
    }
    default:
      break;
  }
  // With failure codes of 2 and above, the node splitting, d may pass 1.
  if (*failure_code < 2) d = std::min(d, 1.0);
}
