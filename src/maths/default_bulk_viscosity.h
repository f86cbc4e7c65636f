// The default artificial bulk viscosity of a solid point (the law and its
// rules: elements/bulk_viscosity.h) and the wave speed of an element's
// critical step that it takes: pure formulas that the host's force phase
// and the devices' force job both evaluate, so that the two give the same
// bits. Compiled as host and device code.
#pragma once

#include <cmath>

#include "maths/equation_of_state.h"
#include "maths/stress_work.h"

// True for a finite value (x - x is NaN for an infinite one and for NaN).
KESTOVA_HOST_DEVICE inline bool finite_value(double x) { return x - x == 0.0; }

// The dilatational wave speed of an element's critical step from its shear
// and bulk stiffness and its density: the bulk stiffness counts 1 to 2
// times, by a fifth of its ratio to the shear stiffness.
KESTOVA_HOST_DEVICE inline double element_wave_speed_of(double shear, double bulk, double density) {
  // min and max as their comparisons, NaN included: the host's order.
  const double fifth = 0.2 * bulk / shear;
  const double at_least_one = 1.0 < fifth ? fifth : 1.0;
  const double ratio = at_least_one < 2.0 ? at_least_one : 2.0;
  return sqrt((1.333333 * shear + ratio * bulk) / density);
}

// The pressure q of one point for the step (deps its six strain increments,
// time_step > 0): in compression after time 0 rho l |r| (0.06 c + 1.5 l |r|)
// at r = tr(deps) / time_step, l the cube root of the point volume but at
// most `longest`; 0 otherwise, and 0 for a value that is not finite. The
// work of the increment, the halves of the stress -q I of the step's start
// (q_old) and end (q) as maths/stress_work.h books a stress, is added to
// `work` when it is finite and not 0.
KESTOVA_HOST_DEVICE inline double default_bulk_viscosity_point(const double* deps, double volume, double q_old,
                                                               double longest, double wave_speed, double density,
                                                               double time_step, bool after_start, double& work) {
  const double trace = deps[0] + deps[1] + deps[2];
  double q = 0.0;
  if (after_start && trace < 0.0) {
    const double rate = trace / time_step;
    const double root = cbrt(volume);
    const double length = longest < root ? longest : root;
    if (rate < 0.0) q = bulk_viscosity_coefficient(rate, length, wave_speed, density) * fabs(rate);
  }
  const double square = strain_increment_square_trace(deps);
  const double point_work = -(stress_work_half(q_old * trace, q_old * square, deps, volume, StressWorkEnd::start) +
                              stress_work_half(q * trace, q * square, deps, volume, StressWorkEnd::end));
  if (point_work != 0.0 && finite_value(point_work)) work += point_work;
  return finite_value(q) ? q : 0.0;
}
