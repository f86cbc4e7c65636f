// The one routine through which an element leaves the model during the run:
// it marks the element failed, raises the run flags that make the time loop
// rebuild the exterior surface and the contact surfaces, detaches the
// element from the node-splitting data, and lists it in
// "eroded_elements.info" (opened with its header by the first eroded
// element of the run). It writes nothing on the screen and tests nothing.
#pragma once

#include <cstdint>
#include <string>

// Erosion codes: why an element left the model.
inline constexpr int32_t erosion_small_time_step = 1;
inline constexpr int32_t erosion_geometric_strain = 2;
inline constexpr int32_t erosion_volumetric_strain = 3;
inline constexpr int32_t erosion_material_failure = 4;
inline constexpr int32_t erosion_negative_volume = 5;
inline constexpr int32_t erosion_deactivation = 6;
inline constexpr int32_t erosion_invalid_stress = 7;
inline constexpr int32_t erosion_strain_increment = 8;

// Output unit of the list file.
inline constexpr int32_t eroded_elements_unit = 125;

void report_eroded_element(int32_t element, int32_t family, int32_t code);

// Called first for every reported element while particle erosion is in
// force (perode_active 1), before the element's failure flag is set; the
// particle set-up installs it.
inline void (*eroded_element_particle_hook)(int32_t element, int32_t family) = nullptr;

// One row of the list: element ID in columns 3-10, part ID in 15-22, the
// time in 27-39 and the code in 40-45.
std::string eroded_element_row(int32_t element_id, int32_t part_id, double time, int32_t code);
