// Counters and module variables of the SPH module (host side).
#pragma once

#include <cstdint>

// SPH-module particles, ghosts included; 0 without an SPH module.
inline int32_t n_sph_particles = 0;

// SPH history output: per history section 1 when the result states write
// it, and its 40-character name (copied into the blocks unchanged).
inline constexpr int32_t sph_history_sections = 100;
inline int32_t sph_history_output[sph_history_sections] = {};
inline char sph_history_names[sph_history_sections][40] = {};

// Property sets (card-2 entries of *SPH_FLUID, one row of ip_sph_prop each).
inline int32_t n_prop_sets = 0;
// Ghost (mirror) particles among n_sph_particles.
inline int32_t n_sph_ghosts = 0;
// Copies of the command counts taken by sph_setup: they tell the step
// driver which module to step.
inline int32_t n_sph_fluid_commands = 0;
inline int32_t n_sph_water_entry_lab_commands = 0;
// 1 when the two-dimensional module is used.
inline int32_t sph_2d = 0;
// Parts in the SPH contact part list; nonzero makes the face-geometry
// phase compute what the SPH contact search reads.
inline int32_t sph_contact_part_count = 0;
// Lattice points of the largest part fill, estimated before the passes.
inline int32_t sph_part_point_capacity = 0;
