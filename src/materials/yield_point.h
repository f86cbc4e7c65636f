// The von Mises yield check and radial return of one point, written once
// for the host (VONMISES_1, VONMISES_2 and the models that call them) and
// the device material units.
//
// Stresses are six values 11, 22, 33, 12, 23, 13 (tensor shears).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/host_device.h"

namespace yield_point {

// Yield is declared when the equivalent stress exceeds this multiple of
// the yield stress.
inline constexpr double tolerance = 1.00001;

KESTOVA_HOST_DEVICE inline double von_mises(const double s[6]) {
  return std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                   3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// Flag 1 and the estimate (equivalent - yield) / (3 G) of the plastic
// strain increment when the point yields; flag 0 otherwise (the estimate
// is left).
KESTOVA_HOST_DEVICE inline void decision(double g, double yield, double equivalent,
                                         double& estimate, int32_t& flag) {
  if (equivalent > tolerance * yield) {
    flag = 1;
    estimate = (equivalent - yield) / (3.0 * g);
  } else {
    flag = 0;
  }
}

// The radial return from the check's equivalent stress with the yield
// stress at the estimate (probe_yield): the increment, the plastic strain
// raised by it, s and the equivalent scaled back.
KESTOVA_HOST_DEVICE inline void von_mises_return(double yield, double probe_yield,
                                                 double& equivalent, double s[6], double estimate,
                                                 double& plastic_strain, double& increment) {
  const double r = equivalent - yield;
  // The lower bound 0.5 r keeps the ratio at 2 or less when the material softens.
  const double q = (probe_yield - yield) + r;
  const double d = r / (q < 0.5 * r ? 0.5 * r : q);
  increment = estimate * d;
  plastic_strain += increment;
  const double c = (equivalent - r * d) / equivalent;
  for (int i = 0; i < 6; ++i) s[i] *= c;
  equivalent *= c;
}

}  // namespace yield_point
