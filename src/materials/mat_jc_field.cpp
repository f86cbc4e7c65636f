/*
 * Connects the solver to the shared type 29 point update. Set-up must run first: it evaluates the
 * parameters at the integration point's coordinates and fills the history. The update then takes
 * just the erosion flag from the parameter block and counts a failed point in nfail.
 */
#include "materials/mat_jc_field.h"

#include <algorithm>
#include <cmath>

#include "database/element_queries.h"
#include "materials/material_common.h"
#include "materials/material_report.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "report/input_errors.h"
#include "state/run_control.h"

using namespace jc_field;

void mat_jc_field(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                  const double* prm) {
  if (point_update(eps, deps, sig, his, rounded(slot(prm, slot_erosion_flag)), time_step)) ++nfail;
}

void init_mat_jc_field(const double* prm, const int32_t* fcn, double* his, double* stiffness,
                       int32_t elem, int32_t ip, int32_t fam) {
  double xyz[3] = {0.0, 0.0, 0.0};
  IP_COORD(&elem, &fam, &ip, xyz);
  EvaluationContext& context = evaluation_context();
  for (int d = 0; d < 3; ++d) {
    // Must precede the load_curve calls below, which receive no coordinates as arguments.
    context.cell[cell_x + d] = xyz[d];
    context.cell[cell_X + d] = xyz[d];
  }
  // The parameters at the point, v[k] of slot k.
  double v[c2 + 1];
  for (int32_t s = slot_youngs_modulus; s <= c2; ++s) {
    v[s] = slot(prm, s);
    if (fcn[s - 1] != 0) load_curve(fcn[s - 1], 0.0, v[s]);
  }
  const double e = v[slot_youngs_modulus], nu = v[slot_poissons_ratio];
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  // m != 0 needs T0 < Tm at every point: the softening divides by Tm - T0.
  if (v[jc_field::m] != 0.0 && v[jc_field::tm] <= v[jc_field::t0]) {
    const int32_t entry = material_entry_of(material_index_of_parameters(prm));
    input_error(1029, entry, material_card_line(entry, 2), 6, 80, 1);
  }
  his[h_g] = g;
  his[h_k] = k;
  // Slots 7 to 19 fill consecutive history words, so eps0 (slot 14) lands at h_a + 7; both orders
  // must match.
  for (int32_t s = jc_field::a; s <= c2; ++s) his[h_a + s - jc_field::a] = v[s];
  // Tested after evaluation, so a function that returns 0 also gets the default.
  if (his[h_eps0] == 0.0) his[h_eps0] = 1.0;
  if (his[h_kq] == 0.0) his[h_kq] = 0.9;
  his[h_temperature] = v[jc_field::t0];
  his[h_yield] = v[jc_field::a];
  // Points share this record, so the stiffest one sets it.
  stiffness[0] = std::max(stiffness[0], g);
  stiffness[1] = std::max(stiffness[1], k);
}
