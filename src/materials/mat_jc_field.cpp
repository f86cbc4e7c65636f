#include "materials/mat_jc_field.h"

#include <algorithm>
#include <cmath>

#include "database/element_queries.h"
#include "materials/material_common.h"
#include "materials/material_report.h"
#include "materials/yield_functions.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "maths/tensor_algebra.h"
#include "report/input_errors.h"
#include "state/run_control.h"

using namespace jc_field;

double jc_field_softening(const double* his, double t) {
  const double m = his[h_m];
  if (m == 0.0) return 1.0;
  const double ratio = (t - his[h_t0]) / (his[h_tm] - his[h_t0]);
  if (ratio <= 0.0) return 1.0;
  return 1.0 - std::pow(std::min(0.99, ratio), m);
}

void mat_jc_field(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                  const double* prm) {
  const double g = his[h_g], k = his[h_k];
  const double a = his[h_a], b = his[h_b], n = his[h_n], c = his[h_c];
  double ep = his[h_epsp], d = his[h_damage], t = his[h_temperature], rate = his[h_rate];
  const double big_n = k * (eps[0] + eps[1] + eps[2]);
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - dv,  deps[1] - dv,  deps[2] - dv,
                        0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double dede = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                      2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
  rate = 0.9 * rate + 0.1 * rate_over_step(std::sqrt(2.0 / 3.0 * dede), time_step);
  const double u = (c != 0.0 && rate > his[h_eps0]) ? 1.0 + c * std::log(rate / his[h_eps0]) : 1.0;
  const double theta = jc_field_softening(his, t);
  double sig_y = (a + b * std::pow(ep, n)) * u * theta;
  double equivalent = 0.0, estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
  if (flag == 1) {
    const double probe = u * theta * (a + b * std::pow(ep + estimate, n));
    VONMISES_2(&sig_y, &probe, &equivalent, s, &estimate, &ep, &dep);
    const double cp = his[h_cp];
    if (cp != 0.0) t = std::min(t + his[h_kq] * equivalent * dep / (his[h_rho] * cp), his[h_tm]);
  }
  double wc = his[h_wc];
  if (his[h_wc0] != 0.0) {
    wc = his[h_wc0];
    if (his[h_c1] != 0.0)
      wc *= std::pow(1.0 + his[h_c1] * rate_over_step(dep, time_step), his[h_c2]);
    const double total[6] = {s[0] + big_n, s[1] + big_n, s[2] + big_n, s[3], s[4], s[5]};
    double l[3];
    EIGVAL_3X3_SYMM(total, l);
    d += std::max(0.0, l[0]) * dep / wc;
  }
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  double p = -big_n;
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  store_stress(s, p, sig);
  his[h_epsp] = ep;
  his[h_damage] = d;
  his[h_temperature] = t;
  his[h_rate] = rate;
  his[h_wc] = wc;
  his[h_yield] = theta * (a + b * std::pow(ep, n));
}

void init_mat_jc_field(const double* prm, const int32_t* fcn, double* his, double* stiffness,
                       int32_t elem, int32_t ip, int32_t fam) {
  double xyz[3] = {0.0, 0.0, 0.0};
  IP_COORD(&elem, &fam, &ip, xyz);
  EvaluationContext& context = evaluation_context();
  for (int d = 0; d < 3; ++d) {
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
  for (int32_t s = jc_field::a; s <= c2; ++s) his[h_a + s - jc_field::a] = v[s];
  if (his[h_eps0] == 0.0) his[h_eps0] = 1.0;
  if (his[h_kq] == 0.0) his[h_kq] = 0.9;
  his[h_temperature] = v[jc_field::t0];
  his[h_yield] = v[jc_field::a];
  stiffness[0] = std::max(stiffness[0], g);
  stiffness[1] = std::max(stiffness[1], k);
}
