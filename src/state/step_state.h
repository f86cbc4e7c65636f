// State of the time loop that the areas of the step read and set: the
// previous step size, the request flags, the output clocks, the erosion and
// surface bookkeeping of the step and the gates the loop reads. The time loop
// (run/time_loop.h) owns them; they are declared here, at the ground, so
// that the areas below the run area reach them.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/run_control.h"

// The run's clock (sim_time, time_step, previous_time_step), end_time,
// step_count and the history clock live in run_control.h.
//
// Each variable below says who writes it and when ("writers:"); every other
// area only reads it.

// Steps of the whole run, across restarts (step_count counts this
// execution only); the every-third-step rhythms read it, so a continued run
// keeps their phase. Writers: the time loop (0 at a fresh start, +1 after
// every time advance); the restart reader.
inline int32_t rhythm_step_count = 0;
// 1 ends the loop after the current step. Writers: the time loop (0 before
// the first step; 1 at the end time or from the termination curve), the
// command file poll at the step start (command "t", a terminate signal).
inline int32_t terminate_request = 0;
// 1 writes a result state at the end of the step. Writers: the time loop (1
// before the first step), the command file poll ("o"), the step control
// (dropping-step warning), the GPU error path; the result scheduler clears
// it when it writes the state.
inline int32_t output_request = 0;
// 1 writes a restart dump at the end of the step. Writers: the time loop (0
// before the first step; cleared by its state output once the dump is
// written), the command file poll ("d", "t", a terminate signal).
inline int32_t dump_request = 0;
// 1 once a terminate signal asked for the run's end: its dump is written
// even where the dump interval lies beyond the end time. Writer: the command
// file poll at the step start; read by the state output; not run state of a
// dump.
inline int32_t terminate_signal_dump = 0;
// 1 flushes the output files at the start of the step. Writers: the command
// file poll ("f"); the time loop's flush clears it; the main program.
inline int32_t flush_request = 0;
// 1 prints the timing report at the end of the step. Writers: the command
// file poll ("c"); the time loop clears it after the report.
inline int32_t timing_request = 0;

// Output clocks beside history_elapsed/history_interval: simulation time
// since the last result state and since the last dump, and the result
// interval in force (from its curve when one is given). Writers: the time
// loop only (set before the first step, advanced by the time advance,
// reduced by an interval when their output is written); the restart reader.
inline double result_elapsed = 0.0;
inline double result_interval = 0.0;
inline double dump_elapsed = 0.0;

// Erosion and surface bookkeeping of the step. surface_rebuild_state: raised
// positive by erosion or activation; the loop rebuilds the exterior surface
// while it is positive, then holds -1 for one step, then 0. Writers: the
// eroded-element report and the point failure of the stress update (1),
// node splitting (1), mesh trimming, the time loop (-1, 0).
inline int32_t surface_rebuild_state = 0;
// 1 once an element eroded in this step. Writers: the eroded-element report
// (stress update); the time loop clears it before the stress update.
inline int32_t element_eroded_in_step = 0;
// 1 once an erosion asks for a contact update. Writers: the eroded-element
// report and mesh trimming; the time loop turns it into
// contact_update_request after the step's forces.
inline int32_t erosion_pending = 0;
// 1 asks the contact set-up to rebuild its surfaces. Writers: the time loop
// (from erosion_pending), node splitting, element activation, tie release
// (merge step), the nodal velocity update (released nodes); the contact
// set-up clears it.
inline int32_t contact_update_request = 0;
// 1 once a contact routine added contact mass in this step. Writers: the
// contact point search; the time loop clears it at the step start.
inline int32_t contact_mass_added = 0;

// Total internal energy of the model as the energy report sums it; a NaN
// stops the run. Writers: the part energies (output/part_output.cpp, every
// history step); the time loop zeroes it at a fresh start; the restart
// reader.
inline double internal_energy_total = 0.0;
// Kinetic energy of the deformable bodies: [0] physical plus non-physical,
// [1] its physical share. Writers: every compute_part_energies call
// (output/part_output.cpp); springback relaxation scales it with the
// velocities it damps.
inline double kinetic_energy_totals[2] = {0.0, 0.0};
// Mass of the eroded elements so far. Writers: the part energies; the time
// loop zeroes it at a fresh start; the restart reader.
inline double eroded_mass_total = 0.0;

// Gates the loop reads, set by the areas that own them: node splitting of
// eroded elements (writers: the particle set-up and the particle erosion
// and budget steps), the blast pressure export (writers: the end of set-up
// clears it, the export's set-up raises it), and the material library
// plug-in (0 once one is loaded, -1 without; writer: the main program's
// start-up).
// Writers: the particle set-up and the particle erosion and budget steps; the restart reader.
inline int32_t perode_active = 0;
// Writers: the end of set-up clears it, the blast export's set-up raises it; the restart reader.
inline int32_t blast_export_active = 0;
// Writers: the main program's start-up (0 once a plug-in is loaded, -1 without).
inline int32_t material_library_status = -1;

// Test hook, null in the program. When set, the loop names each call of the
// step to it just before making it ("timer_start(12)", "stress_update_cpu"
// ...), and the stand-ins of phases not built yet return instead of stopping
// the run, so that tests can follow and drive the loop.
// Writers: tests only.
inline void (*step_phase_observer)(std::string_view call) = nullptr;
