#include "materials/mat_laminate.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

void mat_hybrix(const double* eps, double* sig, double* his, double vol, const double* prm) {
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  hybrix::History hs(his);
  const double* q = hs.axes;
  double e[6];
  to_material_axes(eps, q, e);
  // 2. Tensile damage from the largest principal strain.
  double values[3];
  EIGVAL_3X3_SYMM(e, values);
  const double old_damage = hs.damage;
  double damage = old_damage;
  const double t0 = slot(prm, hybrix::t_0), tmax = slot(prm, hybrix::t_max);
  if (values[0] > t0) damage = std::min(std::max(damage, (values[0] - t0) / (tmax - t0)), 1.0);
  // 3. Glue compaction damage.
  const double h = -e[2];
  double w = hs.compaction;
  const double s0 = slot(prm, hybrix::s_0);
  if (h > 0.0) w = std::min(s0, std::max(w, s0 * h / slot(prm, hybrix::s_max)));
  // 4-5. Sheet stress.
  const double stretch = std::sqrt((std::exp(2.0 * values[0]) + std::exp(2.0 * values[1]) +
                                    std::exp(2.0 * values[2])) / 3.0) - 1.0;
  const double keep = std::max(0.01, 1.0 - damage * damage);
  const double shear =
      2.0 * g * (1.0 + slot(prm, hybrix::p_buckling) * std::max(stretch, 0.0)) * keep;
  const double volumetric = e[0] + e[1] + e[2], mean = volumetric / 3.0;
  double s[6];
  for (int k = 0; k < 3; ++k) s[k] = shear * (e[k] - mean) + bulk * volumetric * keep;
  for (int k = 3; k < 6; ++k) s[k] = shear * e[k];
  // 6. Glue under through-thickness compression; the branches meet at g.
  if (h > 0.0) {
    const double kg = slot(prm, hybrix::glue_stiffness), beta = slot(prm, hybrix::beta),
                 gap = slot(prm, hybrix::gap);
    if (h < gap)
      s[2] -= kg * (1.0 - w) * std::pow(h, 1.0 + beta) / ((1.0 + beta) * std::pow(gap, beta));
    else
      s[2] -= kg * (1.0 - w) * (gap / (1.0 + beta) - gap + h);
  }
  // 7. Energy released by the growth of the damage.
  if (damage > old_damage)
    hs.released += (s[3] * e[3] + s[4] * e[4] + s[5] * e[5] +
                    0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2])) *
                   vol * (damage - old_damage);
  to_global_axes(s, q, sig);
  hs.damage = damage;
  hs.compaction = w;
}

void init_mat_hybrix(double* prm, double* his, double& s1, double& s2) {
  set_slot(prm, hybrix::gap, -std::log(1.0 - slot(prm, hybrix::eps_gap)));
  apply_field_defaults(hybrix::fields, prm, 1.0);  // t_max and s_max
  double* a = hybrix::History(his).axes;
  double* b = his + 3;
  double* c = his + 6;
  cross3(a, b, c);
  if (a[0] == 0.0 && b[0] == 0.0 && c[0] == 0.0) {
    a[0] = 1.0;
    b[1] = 1.0;
    c[2] = 1.0;
  }
  const double kg = slot(prm, hybrix::glue_stiffness);
  s1 = kg + (1.0 + slot(prm, hybrix::p_buckling)) * slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus) + kg;
}
