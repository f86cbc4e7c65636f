// Counters of the SPH set-up.
#pragma once

#include <cstdint>

// SPH-module particles, ghosts included; 0 without an SPH module.
inline int32_t n_sph_particles = 0;

// SPH history output: per history section 1 when the result states write
// it, and its 40-character name (copied into the blocks unchanged).
inline constexpr int32_t sph_history_sections = 100;
inline int32_t sph_history_output[sph_history_sections] = {};
inline char sph_history_names[sph_history_sections][40] = {};
