// GPU entries that copy element data from the devices to the host.
#pragma once

#include <cstdint>

// Array kinds of the element copies.
inline constexpr int32_t gpu_array_stress = 6;          // six doubles per point
inline constexpr int32_t gpu_array_plastic_strain = 11; // one value per point

// Copies one element's per-point values of the kind into buffer (as
// doubles). Leaves buffer unchanged when no GPU solver exists.
void gpu_get_element_data(int32_t family, int32_t kind, int32_t element, double* buffer);

// Copies the kind's array of every element of the family that the devices
// hold into host_array (which starts at the family's first element). Does
// nothing when no GPU solver exists.
void gpu_get_element_array(int32_t family, int32_t kind, double* host_array);
