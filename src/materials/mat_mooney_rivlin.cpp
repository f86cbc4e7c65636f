/*
 * Runs the shared point update with the host's time step, and derives a damping term from the
 * summed Maxwell viscosities.
 */
#include "materials/mat_mooney_rivlin.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "state/run_control.h"

void mat_mooney_rivlin(const double* eps, const double* deps, double* sig, const double* fmat,
                       double* his, const double* prm, double& k4) {
  // k4 can only fall: beta equal to the step gives exp(-1), about 0.37.
  k4 = std::min(k4, mooney::point_update(mooney::point_constants(prm), eps, deps, sig, fmat, his,
                                         time_step));
}

void init_mat_mooney_rivlin(const double* prm, double& s3) {
  double sum = 0.0;
  for (int32_t i = 0; i < mooney_rivlin_maxwell_elements; ++i) sum += slot(prm, mooney::maxwell_g(i));
  s3 = sum / std::sqrt(2.0 * slot(prm, slot_bulk_modulus) * slot(prm, slot_density));
}
