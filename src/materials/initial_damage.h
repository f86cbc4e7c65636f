// Initial damage and initial yield-stress factors at the integration points,
// set once per fresh run before the first step:
//   *INITIAL_DAMAGE_RANDOM (86)          random damage from the point's volume
//   *INITIAL_DAMAGE_SURFACE_RANDOM (102) random damage at the outer surface
//   *INITIAL_DAMAGE_FUNCTION (114)       a function of the point coordinates
//   *INITIAL_YIELD_STRESS_RANDOM (98)    a random factor per point
// The damage commands add to the point's damage and, with a curve, set its
// assigned initial value from the curve; the yield-stress command sets the
// assigned initial value. The random commands can spread the extreme value of
// a neighbourhood over a radius R (bucket grid).
#pragma once

#include <cstdint>
#include <string>

#include "database/command_codes.h"
#include "numerics/random_stream.h"  // the random stream the commands draw from

void init_damage_random();
void init_damage_surface_random();
void init_damage_function();
void init_yield_stress_random();

// Damage drawn for a point of volume v: 0 for a draw of 0, else
// max(0, -ln(exp(-B Dmax) + B (-ln x) / (A v)) / B), below Dmax for B > 0.
double random_damage_draw(double v, double a, double b, double d_max);
// Yield-stress factor of a point of volume v, clamped to [f_min, f_max].
double yield_factor_draw(double v, double a, double b, double f_min, double f_max);
