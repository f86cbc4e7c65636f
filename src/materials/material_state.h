// Module variables of the material subsystem: the element groups that the
// solid element set-up builds, the run switches of the stress update, the
// user-material slot tables and the run flags that erosion raises.
#pragma once

#include <array>
#include <cstdint>

// Element groups per family code 1..9 (entry 0 unused). The rows of
// ip_solid_group hold 10 integers; column f of row g is the first element of
// group g of family f, and the same column of row g + 1 ends the group.
inline int32_t n_element_groups[10] = {};

// First element of group g of family f (g may be n_element_groups[f] + 1,
// the end mark).
int32_t group_first_element(int32_t family, int32_t group);

// Number of equations of state (ip_eos_i2u, ip_eos_type, ip_eos_parm).
inline int32_t n_eos = 0;
inline constexpr int32_t eos_parameter_count = 50;
inline constexpr int32_t material_parameter_count = 100;
inline constexpr int32_t part_real_count = 100;

// Stress-update switches of the GPU hand-over (only read here).
inline int32_t stress_on_gpu = 1;
inline int32_t gpu_fetch_fmat = 0;
inline int32_t gpu_fetch_umat = 0;
// 0 turns the equation-of-state work of the stress update off.
inline int32_t eos_work_active = 0;

// Flags that erosion raises for the time loop: an element left the model in
// this step (cleared by the time loop), the exterior surface must be rebuilt,
// and the contact surfaces must be rebuilt.
inline int32_t erosion_in_step = 0;
inline int32_t topology_changed = 0;
inline int32_t elements_eroded = 0;
// 1 while *PERODE turns eroded elements into particles (a later feature).
inline int32_t perode_active = 0;

// User-material slots 1..10 (slot 10 the script material): used in the
// model, which history variables have a name, the names (40 characters
// each), and the failure setting per material type.
inline std::array<int32_t, 11> user_slot_used = {};
inline int32_t user_history_named[11][26] = {};
inline char user_history_names[11][25][40] = {};
inline int32_t user_mat_failure_setting[100] = {};

// Run flags that the material report sets (never cleared there): crack
// modes and irregularization of node splitting, fracture energy tracking.
inline int32_t split_mode_strain = 0;
inline int32_t split_mode_stress = 0;
inline int32_t split_mode_mixed = 0;
inline int32_t irregularization_active = 0;
inline int32_t fracture_energy_tracked = 0;
