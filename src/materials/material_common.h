// Helpers shared by the material models: parameter slots, rounding of whole
// numbers held in real slots, the deviatoric split, and the call of the
// attached damage model with the parameter areas of the material block.
#pragma once

#include <cmath>
#include <cstdint>

#include "state/material_slots.h"

#include "platform/host_device.h"

// Slot k (counted from 1) of a material parameter block, and its writer:
// the one place that turns a slot number into an index (the convention is
// written at the top of materials/material_fields.h).
inline double slot(const double* prm, int32_t k) { return prm[k - 1]; }
inline void set_slot(double* prm, int32_t k, double value) { prm[k - 1] = value; }

// A whole-number setting held in a real: rounded half away from zero.
inline int32_t rounded(double x) { return static_cast<int32_t>(std::lround(x)); }

// The slots of the common areas of the parameter block (slot_density ...)
// are in state/material_slots.h, where the device material units read them too.

// Von Mises equivalent of a deviatoric tensor with tensor shears.
inline double von_mises_of(const double s[6]) {
  return std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                   3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// Mean of the three normal components.
KESTOVA_HOST_DEVICE inline double mean_normal(const double s[6]) { return (s[0] + s[1] + s[2]) / 3.0; }

// The rate of an increment over the step dt. The set-up cycle runs with the
// step still at 1e-20, where a round-off strain is no rate: 0 there.
KESTOVA_HOST_DEVICE inline double rate_over_step(double increment, double dt) {
  return dt > 1e-20 ? increment / dt : 0.0;
}

// The pressure (positive in compression) that a failed point keeps: it has
// lost its deviatoric stress and carries no tension, only compression.
KESTOVA_HOST_DEVICE inline double failed_point_pressure(double p) { return p > 0.0 ? p : 0.0; }

// Trial deviatoric stress: the deviator of the old stress plus 2 G times the
// deviatoric strain increment (engineering shear increments halved).
void deviatoric_trial(const double* sig, const double* deps, double g, double s[6]);

// The point's stress: the deviator s with the pressure p (positive in
// compression) taken off the normal components.
KESTOVA_HOST_DEVICE inline void store_stress(const double s[6], double p, double* sig) {
  for (int i = 0; i < 6; ++i) sig[i] = s[i];
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
}

// Slot k of the block, or the value at x of the curve whose record index
// curve_slot holds (when it holds one).
double parameter_or_curve(const double* prm, int32_t k, int32_t curve_slot, double x);

// The thermal part to add to a volumetric strain at temperature t: 3 (c(Tref)
// - c(t)) with a heat expansion curve c, else -(t - Tref) times the heat
// expansion coefficient.
double thermal_volumetric_strain(const double* prm, double t);

// The axis argument of DAMAGE for a point that keeps no material axes: the
// damage models that read axes measure along the global ones.
inline constexpr double global_axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Calls DAMAGE with the damage type, erosion flag and both parameter areas
// of the material block; the other arguments as DAMAGE takes them.
void material_damage(const double* prm, double& damage, double& state, const double s[6],
                     double& equivalent, double pressure, const double strain[6],
                     double plastic_strain, double plastic_increment, double& rate,
                     double temperature, double volumetric_strain, const double* directions);

// Raises the flag of the step that an element has left the model (safe from
// the threads of the material loop).
void raise_erosion_in_step();
