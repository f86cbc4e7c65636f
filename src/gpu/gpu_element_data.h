// GPU entries that copy element data from the devices to the host, and the
// array kinds the host names in them.
#pragma once

#include <cstdint>

#include "gpu/gpu_solver.h"

// Array kinds of the element copies.
inline constexpr int32_t gpu_array_rotation = 1;        // nine doubles per point
inline constexpr int32_t gpu_array_defgrad = 2;         // nine doubles per point
inline constexpr int32_t gpu_array_stretch = 4;         // six doubles per point
inline constexpr int32_t gpu_array_stretch_inverse = 5; // six doubles per point
inline constexpr int32_t gpu_array_stress = 6;          // six doubles per point
inline constexpr int32_t gpu_array_strain = 7;          // six doubles per point
inline constexpr int32_t gpu_array_history = 9;         // the family's history values
inline constexpr int32_t gpu_array_plastic_strain = 11; // one value per point
inline constexpr int32_t gpu_array_internal_energy = 13; // one float per point
inline constexpr int32_t gpu_array_temperature = 14;     // set: the family's history array
// The equation-of-state values of the parts that have one: three doubles
// per point (pressure, energy, the third value).
inline constexpr int32_t gpu_array_eos_values = 15;
// Set only, without a host array: the devices read the reference gradients,
// initial deformation gradients and initial volumes again from the arrays
// handed over at set-up.
inline constexpr int32_t gpu_array_reference = 16;
// The current gradients (the family's gradient width per point) and the
// current point volumes of the step's kinematics, which the force job of
// the step reads.
inline constexpr int32_t gpu_array_current_gradients = 17;
inline constexpr int32_t gpu_array_current_volumes = 18;
