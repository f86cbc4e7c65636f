// Counters of the SPH set-up.
#pragma once

#include <cstdint>

// SPH-module particles, ghosts included; 0 without an SPH module.
inline int32_t n_sph_particles = 0;
