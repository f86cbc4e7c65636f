/*
 * Passes each point to the shared hybrix update and prepares its gap strain, axes and stiffness
 * values beforehand.
 */
#include "materials/mat_laminate.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

void mat_hybrix(const double* eps, double* sig, double* his, double vol, const double* prm) {
  hybrix::point_update(hybrix::point_constants(prm), eps, sig, his, vol);
}

void init_mat_hybrix(double* prm, double* his, double& s1, double& s2) {
  // Nominal gap strain becomes logarithmic, so it must stay below 1: 0.5 gives 0.693.
  set_slot(prm, hybrix::gap, -std::log(1.0 - slot(prm, hybrix::eps_gap)));
  apply_field_defaults(hybrix::fields, prm, 1.0);  // t_max and s_max
  double* a = hybrix::History(his).axes;
  double* b = his + 3;
  double* c = his + 6;
  cross3(a, b, c);
  // First components suffice: three orthonormal axes cannot all have a zero one.
  if (a[0] == 0.0 && b[0] == 0.0 && c[0] == 0.0) {
    a[0] = 1.0;
    b[1] = 1.0;
    c[2] = 1.0;
  }
  const double kg = slot(prm, hybrix::glue_stiffness);
  s1 = kg + (1.0 + slot(prm, hybrix::p_buckling)) * slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus) + kg;
}
