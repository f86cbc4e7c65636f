// Particle erosion: the failed solid elements of parts with discrete
// particles turn into particles of the particle domain, so that their
// mass, momentum and energy carry on. A part takes part when its "Discrete
// particles" value (datum 44) is not 0: the particle set-up reserved that
// many slots for it, parked outside the domain. Soil-type slots serve
// ordinary materials, high-explosive slots parts of *MAT_LEE_TARVER.
//
// *PERODE (one entry) sets the records ip_perode_idata and ip_perode_rdata
// of the parts whose value is exactly 1; a second entry is an error.
#pragma once

#include <cstdint>

// 1 after an element was reported eroded while particle erosion is in
// force; the particle update hands it on and clears it.
inline int32_t particles_changed = 0;

// Set-up: reads *PERODE and the eroding parts into the two records (sized
// by the caller), raises perode_active when a part erodes into particles,
// and hooks the conversion into the eroded-element report.
void perode_setup();
// Points the failure report of the elements at the erosion into particles
// (it acts only while perode_active is 1); the set-up and a restart call it.
void install_perode_hook();

// The hook of the eroded-element report, before the element's failure flag
// is set: nothing for shells and rebar or without a particle domain;
// otherwise particles_changed = 1 and the element is converted.
void perode_on_element_failure(int32_t element, int32_t family);

// Frees the particles held to the element or fills its volume with new
// particles from its part's reserved slots.
void convert_element_to_particles(int32_t element, int32_t family);

// The energy factor of the soil adjustment: with F = A + B - 2C > 0,
// c = (B - C)/F and alpha = c - sqrt(max(0, (E - B)/F + c^2)); the radicand
// is clamped at 0 because rounding makes it slightly negative for an
// element that only translates. Returns 0 (no change) when F is 0 or less
// or the factor is not finite.
double erosion_energy_factor(double e_element, double a, double b, double c_sum);
