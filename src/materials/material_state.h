// Module variables of the material subsystem: the element groups that the
// solid element set-up builds, the run switches of the stress update, the
// user-material slot tables and the run flags that erosion raises.
#pragma once

#include <array>
#include <cstdint>

#include "model/parts/part_tables.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

// The element groups per family (n_element_groups) are counted by the model
// build: state/setup_counts.h.

// First element of group g of family f (g may be n_element_groups[f] + 1,
// the end mark).
int32_t group_first_element(int32_t family, int32_t group);

// The number of equations of state (n_eos) and the switch of their volume
// work (eos_volume_work_active) belong to the part tables.
inline constexpr int32_t eos_parameter_count = 50;
inline constexpr int32_t material_parameter_count = 100;
inline constexpr int32_t part_real_count = 100;

// Stress-update switches of the GPU hand-over (only read here).
inline int32_t stress_on_gpu = 1;
inline int32_t gpu_fetch_fmat = 0;
inline int32_t gpu_fetch_umat = 0;

// Raised by the material report for a model with a material of type 48
// (transformation-induced plasticity), which needs the thermal solution.
inline int32_t trip_material_present = 0;
inline int32_t thermal_solution_active = 0;

// Set by the material report when a material selects the damage model that
// keeps one value per corner point; the element storage reads it.
inline int32_t corner_damage_used = 0;

// The flags that erosion raises for the time loop (an element left the
// model in this step, the exterior surface must be rebuilt, the contact
// surfaces must follow) and the *PERODE gate are the loop's:
// element_eroded_in_step, surface_rebuild_state, erosion_pending and
// perode_active in run/time_loop.h.

// The user-material slot tables (user_slot_used, the names and failure
// settings) are database/history_tables.h's.

// Run flags that the material report sets (never cleared there): crack
// modes and irregularization of node splitting, fracture energy tracking.
inline int32_t split_mode_strain = 0;
inline int32_t split_mode_stress = 0;
inline int32_t split_mode_mixed = 0;
inline int32_t irregularization_active = 0;
inline int32_t fracture_energy_tracked = 0;
