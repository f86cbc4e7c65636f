// The default artificial bulk viscosity of the solid points whose part has
// no equation of state (the pressure update of the parts that have one
// carries its own): in compression after time 0, at the volumetric strain
// rate r = tr(deps) / dt < 0,
//
//   q = rho0 l |r| (0.06 c + 1.5 l |r|)
//
// with l the cube root of the point's volume and c the dilatational wave
// speed of the element's critical step (its shear and bulk stiffness and
// the density). Without it the undamped central-difference step lets the
// highest modes of a suddenly released free end grow from the element's
// nonlinear terms (docs/conventions.md, "Sudden release at a free end").
//
// q never enters the stored stress of the material: the internal-force
// kernels subtract it from the mean stress of each point as they integrate,
// so the material's incremental stress stays its own. Its work goes into the
// point's internal energy and its part's, as the pressure update's does
// ("plastic and viscous work" of "energy.out"), by the trapezoidal rule of
// the stress work: 0.5 (q_old + q_new) (-tr deps) V per step, q_old being the
// pressure the forces of the previous step carried.
//
// The critical step takes the element's viscous term as it takes the
// pressure update's, Q sqrt((V / V0) / (rho0 G)) (Q = q / |r|, G the
// material's shear modulus) at its most viscous point, but held: the term
// of a step is the larger of this step's and 0.99 of the last one's. A term
// that came and went with the sign of the rate would make the step of a
// breathing element alternate from one step to the next, and that
// alternation pumps energy into it (a free spinning cube of one element
// gained a thousandfold).
//
// Only the material types of takes_default_bulk_viscosity carry it (the
// types with a bulk viscosity of their own and those without a stress
// update do not). Failed elements carry none.
#pragma once

#include <cstdint>
#include <vector>

// The point pressures q of the last force phase, every family's points in
// code order (empty while no part of the model carries the viscosity), and
// each element's held term of the critical step, every family's elements
// in code order. A continued run reads both back.
inline std::vector<double> bulk_viscosity_pressure;
inline std::vector<double> bulk_viscosity_step_term;

// How much of its last term an element's step term keeps per step.
inline constexpr double bulk_viscosity_term_hold = 0.99;

// Forms q of every point of the parts that carry it for this step, books
// its work, and keeps the pressures. Runs in the force phase, before the
// kernels.
void bulk_viscosity_update();

// The family's point pressures (element 1's points first) and element step
// terms; null while the model carries none.
const double* bulk_viscosity_pressures(int32_t family);
const double* bulk_viscosity_step_terms(int32_t family);

// The update of one family's groups (the unit tests drive it on a model of
// their own).
void family_bulk_viscosity(int32_t family);
