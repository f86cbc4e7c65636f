// Run state of the thermal solution: the sub-cycling clock of the
// thermal-load phase and the counts of the heat-flux, heat-load and
// prescribed-temperature records.
//
// The thermal critical step is the time-step control's thermal_time_step
// (geometry_update/geometry_state.h), the switch thermal_active lives with
// the other set-up switches (model/setup/physics_counts.h) and
// trip_material_present with the material flags (materials/material_state.h).
#pragma once

#include <cstdint>

// Time accumulated since the last thermal update and the steps it covers.
inline double thermal_step_time = 0.0;
inline int32_t thermal_step_counter = 0;
// The heat totals (heat loads, prescribed temperatures) are booked in the
// energy ledger (state/energy_terms.h).

// The record counts are the set-up's (model/setup/physics_counts.h):
// heat_flux_element_count and heat_flux_face_count of the conduction,
// thermal_surface_face_count of the surface heat loads, thermal_body_count
// of the body heat load commands and bc_temperature_count. The element
// entries of the body heat loads are counted here.
inline int32_t thermal_body_entry_count = 0;

// Zeroes the clock and the heat totals: the start of a fresh run.
void reset_thermal_run_state();
