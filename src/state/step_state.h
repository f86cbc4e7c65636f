// State of the time loop that the areas of the step read and set: the
// previous step size, the request flags, the output clocks, the erosion and
// surface bookkeeping of the step and the gates the loop reads. The time loop
// (run/time_loop.h) owns them; they are declared here, at the ground, so
// that the areas below the run area reach them.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/run_control.h"

// ---- run clock and requests (sim_time, end_time, step_count and the history
// clock live in run_control.h) -------------------------------------------------

// The run's clock (sim_time, time_step, previous_time_step) lives in
// run_control.h.

// 1 ends the loop after the current step.
// Steps of the whole run, across restarts (step_count counts this
// execution only); the every-third-step rhythms read it, so a continued run
// keeps their phase.
inline int32_t rhythm_step_count = 0;
inline int32_t terminate_request = 0;
// 1 writes a result state at the end of the step (the scheduler clears it).
inline int32_t output_request = 0;
// 1 writes a restart dump at the end of the step (the scheduler clears it).
inline int32_t dump_request = 0;
// 1 once a terminate signal asked for the run's end: its dump is written
// even where the dump interval lies beyond the end time (set by the command
// file poll, read by the result output; not run state of a dump).
inline int32_t terminate_signal_dump = 0;
// 1 flushes the output files at the start of the step.
inline int32_t flush_request = 0;
// 1 prints the timing report at the end of the step.
inline int32_t timing_request = 0;

// Output clocks beside history_elapsed/history_interval: simulation time
// since the last result state and since the last dump, and the result
// interval in force (from its curve when one is given).
inline double result_elapsed = 0.0;
inline double result_interval = 0.0;
inline double dump_elapsed = 0.0;

// Erosion and surface bookkeeping of the step. surface_rebuild_state: raised
// positive by erosion or activation; the loop rebuilds the exterior surface
// while it is positive, then holds -1 for one step, then 0.
inline int32_t surface_rebuild_state = 0;
inline int32_t element_eroded_in_step = 0;
inline int32_t erosion_pending = 0;
inline int32_t contact_update_request = 0;
inline int32_t contact_mass_added = 0;

// Total internal energy of the model as the energy report sums it; a NaN
// stops the run.
inline double internal_energy_total = 0.0;
// Kinetic energy of the deformable bodies: [0] physical plus non-physical,
// [1] its physical share. Refreshed by every compute_part_energies call
// (output/part_output.cpp); springback relaxation scales it with the
// velocities it damps.
inline double kinetic_energy_totals[2] = {0.0, 0.0};
// Mass of the eroded elements so far.
inline double eroded_mass_total = 0.0;

// Gates the loop reads, set by the areas that own them: node splitting of
// eroded elements, the blast pressure export, and the material library
// plug-in (0 once one is loaded, -1 without).
inline int32_t perode_active = 0;
inline int32_t blast_export_active = 0;
inline int32_t material_library_status = -1;

// Test hook, null in the program. When set, the loop names each call of the
// step to it just before making it ("timer_start(12)", "stress_update_cpu"
// ...), and the stand-ins of phases not built yet return instead of stopping
// the run, so that tests can follow and drive the loop.
inline void (*step_phase_observer)(std::string_view call) = nullptr;
