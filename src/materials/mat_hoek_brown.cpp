/*
 * Puts the parameter block in front of the shared point kernel: init_mat_hoek_brown must first
 * fill the derived rock-mass slots, because both the strength query and the stress update read
 * them through point_constants.
 */
#include "materials/mat_hoek_brown.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"

double hoek_brown_strength(const double* prm, double s3) {
  return hoek_brown::strength(hoek_brown::point_constants(prm), s3);
}

void init_mat_hoek_brown(double* prm) {
  const double gsi = slot(prm, hoek_brown::gsi), d = slot(prm, hoek_brown::d);
  const double m_b = slot(prm, hoek_brown::m_i) * std::exp((gsi - 100.0) / (28.0 - 14.0 * d));
  const double s = std::exp((gsi - 100.0) / (9.0 - 3.0 * d));
  set_slot(prm, hoek_brown::m_b, m_b);
  set_slot(prm, hoek_brown::s, s);
  set_slot(prm, hoek_brown::a, 0.5 + (std::exp(-gsi / 15.0) - 0.0012726338013398079) / 6.0);
  // At s3 = -tension the strength base m_b s3 / sig_ci + s is exactly 0.
  set_slot(prm, hoek_brown::tension, s * slot(prm, hoek_brown::sig_ci) / m_b);
}

void mat_hoek_brown(const double* eps, const double* deps, double* sig, double* his,
                    const double* prm) {
  hoek_brown::point_update(hoek_brown::point_constants(prm), eps, deps, sig, his);
}
