// The stress work of one integration point over a step, booked in two
// halves as the work the element's nodal forces do along the step's
// displacement: the forces of the step's start (the stress before the
// update, in the configuration before the step) and those of its end (the
// stress after it, in the configuration after it). The step-centred kinetic
// energy changes by exactly the mean of those two forces times the
// displacement, so this booking keeps the energy balance of a free elastic
// body to round-off under any step the central differences bear.
//
// The strain increment deps is taken with the mean of the two inverse
// stretches; the rates of deformation of the two ends differ from it by
// +- 1/2 deps.deps to second order, and the volume at the start is
// V exp(-tr deps) (exact under the mean dilatation of the linear hexahedron
// and prism, whose trace is ln(V / V_old)). Half the work of the start is
//   1/2 sigma_old : (deps + 1/2 deps.deps) V exp(-tr deps),
// of the end
//   1/2 sigma_new : (deps - 1/2 deps.deps) V.
// Both the plain 1/2 (sigma_old + sigma_new) . deps x V_new, which books
// the start's half in the configuration after the step, and a mid-step
// volume alone leave a drift of first, respectively second order in the
// step: a one-element cube ringing at 0.7 of its critical step gained 2 %
// and 0.8 % of its energy in six periods.
//
// Shears are engineering strains (deps[3..5] = 2 eps_12, 2 eps_23, 2 eps_13).
// Compiled as host and device code.
#pragma once

#include <cmath>

#include "platform/host_device.h"

// Which end of the step a half of the stress work belongs to.
enum class StressWorkEnd { start, end };

// sigma : (deps . deps), deps as a tensor (half the engineering shears).
KESTOVA_HOST_DEVICE inline double stress_work_square(const double* s, const double* d) {
  const double e11 = d[0], e22 = d[1], e33 = d[2], e12 = 0.5 * d[3], e23 = 0.5 * d[4], e13 = 0.5 * d[5];
  const double q11 = e11 * e11 + e12 * e12 + e13 * e13;
  const double q22 = e12 * e12 + e22 * e22 + e23 * e23;
  const double q33 = e13 * e13 + e23 * e23 + e33 * e33;
  const double q12 = e11 * e12 + e12 * e22 + e13 * e23;
  const double q23 = e12 * e13 + e22 * e23 + e23 * e33;
  const double q13 = e11 * e13 + e12 * e23 + e13 * e33;
  return s[0] * q11 + s[1] * q22 + s[2] * q33 + 2.0 * (s[3] * q12 + s[4] * q23 + s[5] * q13);
}

// tr(deps . deps), the square term of a pressure.
KESTOVA_HOST_DEVICE inline double strain_increment_square_trace(const double* d) {
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 0.5 * (d[3] * d[3] + d[4] * d[4] + d[5] * d[5]);
}

// The volume of the point at the given end of the step from its volume
// after the step.
KESTOVA_HOST_DEVICE inline double stress_work_volume(const double* d, double volume, StressWorkEnd end) {
  return end == StressWorkEnd::start ? volume * exp(-(d[0] + d[1] + d[2])) : volume;
}

// Half the work of the given end from the plain product dot = sigma . deps
// (engineering shears), the square sigma : (deps . deps) and the point's
// volume after the step.
KESTOVA_HOST_DEVICE inline double stress_work_half(double dot, double square, const double* d, double volume,
                                                   StressWorkEnd end) {
  const double rate = end == StressWorkEnd::start ? dot + 0.5 * square : dot - 0.5 * square;
  return 0.5 * rate * stress_work_volume(d, volume, end);
}
