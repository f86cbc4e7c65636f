// Module values of the run-control commands, set by the first phases of the
// model set-up and read for the whole run by the time loop, the output
// scheduler, the contact and particle code and the GPU solver. The run clock
// itself (sim_time, end_time, step_count) is run control's (run/run_control.h).
#pragma once

#include <cstdint>
#include <string>

// ---- limits and switches --------------------------------------------------

// Time-step limits of the thermal, connector and particle models (1e20:
// unset), read by the time-step computation.
inline double thermal_time_step_limit = 1e20;
inline double connector_time_step_limit = 1e20;
inline double particle_time_step_limit = 1e20;
// Step limit of the particle-structure contact (0.5 sqrt(m/k) of its
// stiffest contact), set by the contact variant of each particle step.
inline double particle_dt_limit = 1e20;
// Set to 1 by the material report for a powder-burn material, and for a
// material with anisotropic damage.
inline int32_t powder_burn_active = 0;
inline int32_t anisotropic_damage_used = 0;
// *VELOCITY_CAP: speed limits of the nodes and of the discrete particles.
inline double velocity_cap_nodes = 0.0;
inline double velocity_cap_particles = 0.0;
// *BETA, *DEBUG, *SPEED.
inline int32_t beta_switch = 0;
inline int32_t debug_flag = 0;
inline int32_t speed_options[8] = {};
// *ADD_MASS entries; add_mass_active 1 when there are any.
inline int32_t add_mass_count = 0;
inline int32_t add_mass_active = 0;
// *VORTEQ: eight settings of the particle model.
inline double particle_model_settings[8] = {};
// *ORLU_TEMBA: 1 makes every result output also write the damage list.
inline int32_t orlu_temba_option = 0;
// *KWIL: eight options and two file names of 80 characters.
inline int32_t kwil_options[8] = {};
inline std::string kwil_file_names[2];

// ---- analysis type --------------------------------------------------------

// The analysis types, as the deck gives them: five implicit kinds below
// 900, the transient explicit run (the default) and its forms from 900 on.
inline constexpr int32_t analysis_linear_static = 1;      // linear static at t = 0
inline constexpr int32_t analysis_static_at_end = 2;      // static at the end time
inline constexpr int32_t analysis_eigenmodes = 3;         // dynamic eigenmodes
inline constexpr int32_t analysis_buckling = 4;           // buckling modes
inline constexpr int32_t analysis_topology = 5;           // topology optimization
inline constexpr int32_t analysis_explicit = 900;         // transient explicit
inline constexpr int32_t analysis_forming = 901;
inline constexpr int32_t analysis_ballistic = 902;
inline constexpr int32_t analysis_blast = 903;
inline constexpr int32_t analysis_crash = 904;
inline constexpr int32_t analysis_accurate = 905;         // deck word CONTACT
inline constexpr int32_t analysis_fast = 906;
inline constexpr int32_t analysis_test = 907;             // read by contact only
inline constexpr int32_t first_explicit_analysis_type = analysis_explicit;

// The analysis type of the run (one of the above).
inline int32_t analysis_type = analysis_explicit;
inline int32_t eigenmode_count = 0;
inline int32_t analysis_part_set = 0;
inline int32_t analysis_option = 0;

// ---- counters, threads ----------------------------------------------------

inline int32_t spring_count = 0;
inline int32_t tied_spring_entry_count = 0;
// One flag per coordinate direction, set by the symmetry-plane set-up.
inline int32_t symmetry_plane_flags[3] = {};
// *SMP: worker threads of the host loops (at least 1).
inline int32_t smp_thread_count = 1;
// *CONTACT_REBAR: 0 or 1.
inline int32_t contact_rebar_option = 0;
// Rebar trusses of the model (set by the rebar set-up).
inline int32_t rebar_truss_count = 0;

// ---- GPU commands ---------------------------------------------------------

// The eight fields of *GPU (index 1..8; entry 0 unused): 1 nodal time
// integration, 2 element processing, 4 contact, the others the further
// device components. All 0 in a build without a GPU solver.
inline int32_t gpu_switches[9] = {};
// Five device lists of *GPU_ADVANCED, ten entries each (-1: none).
inline int32_t gpu_device_lists[5][10] = {};
inline int32_t gpu_device_id = -1;
inline int32_t gpu_priority = 0;

// True when any GPU switch asks for device use.
inline bool gpu_use_requested() {
  for (int32_t k = 1; k <= 8; ++k)
    if (gpu_switches[k] > 0) return true;
  return false;
}

// ---- time controls --------------------------------------------------------

inline double time_step_scale = 0.9;
inline double min_time_step = 0.0;
inline double max_time_step = 1e10;
inline double max_mass_scaling = 1e20;
// Internal curve indices (0: none).
inline int32_t time_step_curve = 0;
inline int32_t termination_curve = 0;
inline int32_t min_time_step_curve = 0;

// ---- output controls ------------------------------------------------------

inline double result_output_interval = 0.0;
inline double history_output_interval = 0.0;
inline double dump_interval = 1e20;
inline int32_t fragment_list_output = 0;
// Internal curve indices of the result and history output intervals.
inline int32_t result_output_curve = 0;
inline int32_t history_output_curve = 0;
inline int32_t result_output_mode[2] = {};
// 0 or 7 a part set, 6 a part, 100 all parts in the restart file.
inline int32_t restart_part_mode = 0;
inline int32_t restart_part_id = 0;
inline int32_t result_output_option = 0;
inline int32_t dump_beyond_end = 0;
inline int32_t state_output_options[6] = {};
inline int32_t state_deck_unformatted = 0;
