// The default artificial bulk viscosity of the solid points whose part has
// no equation of state (the pressure update of the parts that have one
// carries its own): in compression after time 0, at the volumetric strain
// rate r = tr(deps) / dt < 0,
//
//   q = rho0 l |r| (0.06 c + 1.5 l |r|)
//
// with l the cube root of the point's volume, at most the element's size h
// of the critical step, and c the dilatational wave speed of the element's
// critical step (its shear and bulk stiffness and the density). Without it
// the undamped central-difference step lets the highest modes of a suddenly
// released free end grow from the element's nonlinear terms
// (docs/conventions.md, "Sudden release at a free end").
//
// The linear term damps the highest mode, whose frequency the step follows
// through h, by a ratio that grows with l / h; a damped mode is stable only
// up to (2 / omega) (sqrt(1 + xi^2) - xi). In a flat element the cube root
// of the point volume far exceeds its thickness h (1.7 h in an element of
// 6.25 x 6.25 x 1, 3.7 h at 20 x 20 x 1), and plates of such elements grew
// from round-off at the default step scale. Capped at h, the ratio is at
// most that of l = h, twice a cube's (whose points' cube root is half its
// size), whatever the shape; regular elements keep theirs.
//
// q never enters the stored stress of the material: the internal-force
// kernels subtract it from the mean stress of each point as they integrate,
// so the material's incremental stress stays its own. Its work goes into
// its part's internal energy ("plastic and viscous work" of "energy.out"),
// booked as the stress work is (maths/stress_work.h): the half of the
// step's start with q_old, the pressure the forces of the previous step
// carried, the half of its end with q_new. The point's stored energy stays the material's own work, as its
// stress does: the elastic, rubber, cable and foam types report that energy
// as their elastic energy, and a state deck carries it on as the material's
// state, so heat dissipated by the viscosity must not enter it.
//
// The critical step takes no viscous term for it. A term that comes and
// goes with the sign of the rate makes the step of a breathing element
// alternate from one step to the next, and a step locked so to the motion
// pumps energy into it: a free spinning cube of one element went from
// 0.196 J to 342 J within 1 ms. A term held over steps (as the pressure
// update's now is), or the rate-independent part alone, keeps it stable but
// lowers the step of every solid model by 5 to 8 % and with it moves the
// step-centred kinetic energy of ringing models. The default step scale
// leaves room for the damping ratio of the linear term (a few %).
//
// Only the material types of takes_default_bulk_viscosity carry it (the
// types with a bulk viscosity of their own and those without a stress
// update do not). Failed elements carry none.
#pragma once

#include <cstdint>
#include <vector>

// The point pressures q of the last force phase, every family's points in
// code order (empty while no part of the model carries the viscosity). A
// continued run reads them back.
inline std::vector<double> bulk_viscosity_pressure;

// Forms q of every point of the parts that carry it for this step, books
// its work, and keeps the pressures. Runs in the force phase, before the
// kernels.
void bulk_viscosity_update();

// The family's point pressures (element 1's points first); null while the
// model carries none.
const double* bulk_viscosity_pressures(int32_t family);

// The update of one family's groups (the unit tests drive it on a model of
// their own).
void family_bulk_viscosity(int32_t family);

// With the family's elements on the devices, which form q there by the same
// point law: the terms of every element, three a element (density, wave
// speed, longest viscosity length), zeros for an element that carries none
// (a failed one, a group without it); false, and nothing written, while the
// model carries none.
bool family_bulk_viscosity_terms(int32_t family, double* terms);

// Books the elements' works of the step (one a element, the family's
// first first) into their parts' internal energies, group by group in
// element order as the host's own update does.
void book_family_bulk_viscosity_work(int32_t family, const double* element_work);

// The family's point pressures to be filled from the devices; null while
// the model carries none.
double* bulk_viscosity_pressures_to_fill(int32_t family);

// Whether this step's increments carry the viscosity (not at time 0).
bool bulk_viscosity_after_start();

// One group's records for the element loops: its material's density and
// moduli, or no material (0) when the group carries no viscosity.
struct BulkViscosityGroup {
  int32_t first = 0, last = -1;  // 1-based elements
  int32_t material = 0;
  bool density_per_element = false;
  double density = 0.0, shear = 0.0, bulk = 0.0;
};
BulkViscosityGroup bulk_viscosity_group(int32_t family, int32_t group);

// Whether this step forms the viscosity, for a pass that runs it element by
// element (elements/element_pass.cpp); sizes the pressures when it does.
bool bulk_viscosity_in_step();

// q of the points of element e (0-based) of a group that carries the
// viscosity, whose failure flag reads `fail`, from its points' increments
// (six a point) and volumes; q holds the last pressures and takes the new
// ones. Returns the element's work of the step.
double bulk_viscosity_element(const BulkViscosityGroup& g, int32_t family, int64_t e, int32_t fail,
                              const double* deps, const double* volume, double* q, bool after_start);
