// Module state of the geometry refresh and of the critical time step
// control: the switches other areas raise, the step limits they leave, and
// the control's own run-state (kept by the restart dump with the run state).
#pragma once

#include <cstdint>
#include <cstdio>

// ---- switches raised by other areas ----------------------------------------

// Raised by the particle set-up for its fixed-grid structure contact: face
// geometry and node normals are then computed at time zero only.
inline int32_t particle_fixed_grid = 0;
// Raised by the water entry set-up: exterior faces then keep velocity data.
inline int32_t water_entry_lab_on = 0;
// 1 when the model has heat-flux, thermal-load or temperature definitions.
inline int32_t thermal_analysis_on = 0;

// ---- step limits left by other areas (1e20: none) ---------------------------

inline double sph_time_step = 1e20;
inline double joint_time_step = 1e20;
inline double particle_contact_time_step = 1e20;

// ---- the control's run-state ---------------------------------------------

// Smallest admissible step of the current call before the scale factor.
inline double critical_time_step = 1e20;
// Smallest thermal step limit (0.3 tau h^2) of the current call.
inline double thermal_time_step = 1e20;
// Decays by at most 1 % per step; the legacy contact penalty reads it.
inline double time_step_envelope = 0.0;
// Smallest element step of the previous call; 0 at the start of a run.
inline double dropping_step_reference = 0.0;
inline int32_t dropping_step_warnings = 0;
// Calls since the start of a fresh run ("Number of time steps" of dt.out).
inline int32_t time_step_calls = 0;
// Last-written time step, SPH, particle and contact limits of "dt.out".
inline double dt_history_last[4] = {1e-20, 1e-20, 1e-20, 1e-20};
// 1 when the selective mass scaling matrix changed in this call.
inline int32_t sms_matrix_changed = 0;

// The 20 smallest element steps at time zero: (user ID, step), ascending.
inline constexpr int32_t smallest_step_capacity = 20;
struct SmallestTimeSteps {
  int32_t count = 0;
  int32_t id[smallest_step_capacity] = {};
  double step[smallest_step_capacity] = {1e20, 1e20, 1e20, 1e20, 1e20, 1e20, 1e20,
                                         1e20, 1e20, 1e20, 1e20, 1e20, 1e20, 1e20,
                                         1e20, 1e20, 1e20, 1e20, 1e20, 1e20};
};
inline SmallestTimeSteps smallest_time_steps;

// The open "dt.out" file; the history output set-up opens it and writes its
// header lines. Rows are written only while it is open.
inline std::FILE* dt_history_file = nullptr;

// Back to the state of a fresh run (the time loop calls it before the first
// step).
void reset_time_step_control();
