#include "materials/mat_laminate.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

void mat_hybrix(const double* eps, double* sig, double* his, double vol, const double* prm) {
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  const double* q = his;
  double e[6];
  to_material_axes(eps, q, e);
  // 2. Tensile damage from the largest principal strain.
  double values[3];
  EIGVAL_3X3_SYMM(e, values);
  const double old_damage = his[11];
  double damage = old_damage;
  const double t0 = slot(prm, 11), tmax = slot(prm, 12);
  if (values[0] > t0) damage = std::min(std::max(damage, (values[0] - t0) / (tmax - t0)), 1.0);
  // 3. Glue compaction damage.
  const double h = -e[2];
  double w = his[12];
  if (h > 0.0) w = std::min(slot(prm, 13), std::max(w, slot(prm, 13) * h / slot(prm, 14)));
  // 4-5. Sheet stress.
  const double stretch = std::sqrt((std::exp(2.0 * values[0]) + std::exp(2.0 * values[1]) +
                                    std::exp(2.0 * values[2])) / 3.0) - 1.0;
  const double keep = std::max(0.01, 1.0 - damage * damage);
  const double shear = 2.0 * g * (1.0 + slot(prm, 10) * std::max(stretch, 0.0)) * keep;
  const double volumetric = e[0] + e[1] + e[2], mean = volumetric / 3.0;
  double s[6];
  for (int k = 0; k < 3; ++k) s[k] = shear * (e[k] - mean) + bulk * volumetric * keep;
  for (int k = 3; k < 6; ++k) s[k] = shear * e[k];
  // 6. Glue under through-thickness compression; the branches meet at g.
  if (h > 0.0) {
    const double kg = slot(prm, 7), beta = slot(prm, 9), gap = slot(prm, 15);
    if (h < gap)
      s[2] -= kg * (1.0 - w) * std::pow(h, 1.0 + beta) / ((1.0 + beta) * std::pow(gap, beta));
    else
      s[2] -= kg * (1.0 - w) * (gap / (1.0 + beta) - gap + h);
  }
  // 7. Energy released by the growth of the damage.
  if (damage > old_damage)
    his[9] += (s[3] * e[3] + s[4] * e[4] + s[5] * e[5] +
               0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2])) *
              vol * (damage - old_damage);
  to_global_axes(s, q, sig);
  his[11] = damage;
  his[12] = w;
}

void init_mat_hybrix(double* prm, double* his, double& s1, double& s2) {
  prm[14] = -std::log(1.0 - slot(prm, 8));
  if (prm[11] == 0.0) prm[11] = 1e20;
  if (prm[13] == 0.0) prm[13] = 1e20;
  double* a = his;
  double* b = his + 3;
  double* c = his + 6;
  cross3(a, b, c);
  if (a[0] == 0.0 && b[0] == 0.0 && c[0] == 0.0) {
    a[0] = 1.0;
    b[1] = 1.0;
    c[2] = 1.0;
  }
  s1 = slot(prm, 7) + (1.0 + slot(prm, 10)) * slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus) + slot(prm, 7);
}
