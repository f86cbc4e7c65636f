// The point update of material type 35 (*MAT_CABLE), written once for the
// host model (mat_cable) and its device unit: an isotropic elastic matrix
// from the total strain plus a tension-only fibre stress (Ef + Ef2 e) e
// along each principal direction of the stretch, e = ln(stretch) where
// positive. No history.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/principal_directions.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace cable {

// Parameter slots (1 to 3: density, Young's modulus and Poisson's ratio of
// the matrix; the matrix shear and bulk moduli in the common slots).
inline constexpr int32_t ef = 7;   // linear fibre modulus
inline constexpr int32_t ef2 = 8;  // quadratic fibre modulus

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double ef = 0.0, ef2 = 0.0, g = 0.0, bulk = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.ef = prm[ef - 1];
  q.ef2 = prm[ef2 - 1];
  q.g = prm[slot_shear_modulus - 1];
  q.bulk = prm[slot_bulk_modulus - 1];
  return q;
}

// One point: sig replaced from the total strain eps (engineering shears)
// and the stretch tensor u (11, 22, 33, 12, 23, 13); shear and bulk get the
// point's stiffness with the fibres, Ef/2 + G and Ef/3 + K each raised by
// Ef2 times the largest fibre strain.
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* u,
                                             double* sig, double& shear, double& bulk) {
  const double g = q.g;
  const double volumetric = eps[0] + eps[1] + eps[2];
  const double mean = volumetric / 3.0;
  sig[0] = 2.0 * g * (eps[0] - mean) + q.bulk * volumetric;
  sig[1] = 2.0 * g * (eps[1] - mean) + q.bulk * volumetric;
  sig[2] = 2.0 * g * (eps[2] - mean) + q.bulk * volumetric;
  sig[3] = g * eps[3];
  sig[4] = g * eps[4];
  sig[5] = g * eps[5];

  double stretch[3], v[9];
  principal_directions_near_identity(u, stretch, v);
  double fibre[3], largest = 0.0;
  for (int i = 0; i < 3; ++i) {
    // A compressed direction (and a stretch of 0 or less) carries no fibre.
    const double strain = stretch[i] > 1.0 ? std::log(stretch[i]) : 0.0;
    largest = strain > largest ? strain : largest;
    fibre[i] = (q.ef2 * strain + q.ef) * strain;
  }
  shear = 0.5 * q.ef + g + q.ef2 * largest;
  bulk = q.ef / 3.0 + q.bulk + q.ef2 * largest;
  add_principal(fibre, v, sig);
}

}  // namespace cable
