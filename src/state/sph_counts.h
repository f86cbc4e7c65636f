// Counters and module variables of the SPH module (host side).
#pragma once

#include <cstdint>

// SPH-module particles, ghosts included; 0 without an SPH module.
// Writers: the SPH set-up, its fluid, structure and water-entry set-ups; the restart reader.
inline int32_t n_sph_particles = 0;

// SPH history output: per history section 1 when the result states write
// it, and its 40-character name (copied into the blocks unchanged).
inline constexpr int32_t sph_history_sections = 100;
// Writer: the SPH set-up; the restart reader.
inline int32_t sph_history_output[sph_history_sections] = {};
// Writer: the SPH set-up.
inline char sph_history_names[sph_history_sections][40] = {};

// Property sets (card-2 entries of *SPH_FLUID, one row of ip_sph_prop each).
// Writers: the SPH set-ups and the SPH restart.
inline int32_t n_prop_sets = 0;
// Ghost (mirror) particles among n_sph_particles.
// Writers: the fluid and water-entry set-ups of SPH; the restart reader.
inline int32_t n_sph_ghosts = 0;
// Copies of the command counts taken by sph_setup: they tell the step
// driver which module to step.
// Writer: the SPH set-up; the restart reader.
inline int32_t n_sph_fluid_commands = 0;
// Writer: the SPH set-up; the restart reader.
inline int32_t n_sph_water_entry_lab_commands = 0;
// 1 when the two-dimensional module is used.
// Writer: the SPH set-up; the restart reader.
inline int32_t sph_2d = 0;
// Parts in the SPH contact part list; nonzero makes the face-geometry
// phase compute what the SPH contact search reads.
// Writer: the SPH structure set-up; the restart reader.
inline int32_t sph_contact_part_count = 0;
// Lattice points of the largest part fill, estimated before the passes.
// Writer: the SPH set-up.
inline int32_t sph_part_point_capacity = 0;

// ---- state of the SPH steps (kept in the restart dump) ----------------------
// SPH gravity: the global axis of the first *LOAD_GRAVITY (0 none, 1 x,
// 2 y, 3 z) and its curve value at the current time (at time 0 after the
// set-up); a positive value pulls towards the negative axis.
// Writers: the SPH step, every step (from the first *LOAD_GRAVITY); the restart reader.
inline int32_t sph_gravity_axis = 0;
// Writers: the SPH step, every step; the restart reader.
inline double sph_gravity_acceleration = 0.0;
// Gravity's work on the real particles is booked in the energy ledger
// (energy_terms.sph_gravity_work).
// 1 while the water-entry module runs one fluid step every
// sph_subcycle_count structural steps (decided at the first step).
// Writers: the SPH set-up (0) and the SPH step at the first step; the restart reader.
inline int32_t sph_subcycling = 0;
// Writers: the SPH set-up (0) and the SPH step at the first step; the restart reader.
inline int32_t sph_subcycle_count = 0;
// Mass counted so far by each of the (at most four) flow sensors.
inline constexpr int32_t sph_flow_sensor_limit = 4;
// Writers: the SPH set-up (0) and the flow sensors of the SPH step; the restart reader.
inline double sph_flow_mass[sph_flow_sensor_limit] = {};
