// What the expression language reads of areas that are not built yet. Each
// accessor is named for what it reads and answers 0 (or "not found", or the
// value unchanged for a unit conversion) until the owning area replaces its
// body with the real look-up. Accessors whose data the model database
// already holds in full read it directly.
#pragma once

#include <cstdint>

// ---- run control ----
// Steps completed; -1 during model set-up.
int32_t run_step_count();
// Largest nodal acceleration of the last step.
double run_max_acceleration();
// Current cycle of repeat level 1..6 of the deck directives.
int32_t repeat_cycle_value(int32_t level);
// The run's time step: the time loop copies it into the dt cell of the
// shared evaluation context every step.
double run_time_step();

// ---- curve and function table ----
// -1 while the deck is read, 1 after pass 2, 0 once fields are set up.
int32_t curve_phase_value();
// Record index of a curve or function user ID; an unknown ID is reported
// (message 10, command FUNCTION).
int32_t curve_record_index(int32_t user_id);
// Value of curve record `record` at abscissa x.
double curve_value_at(int32_t record, double x);
// Field number of a field user ID (0 when none) and a field value of the
// integration point being worked on.
int32_t field_number_of(int32_t user_id);
double point_field_value(int32_t field_number);
// Tables, maps and user functions.
double table_value_of(const double* arguments, int32_t count);
double map_value_of(const double* arguments, int32_t count);
double user_function_value(int32_t mode, const double* values, int32_t count);

// ---- model database and set-up ----
int32_t node_index(int32_t user_id);       // 0 when no node has the ID
int32_t part_index(int32_t user_id);       // 0 when no part has the ID
int32_t rigid_body_of_part(int32_t part);  // 0 when the part is not rigid
int32_t sensor_index(int32_t user_id);
int32_t joint_index(int32_t user_id);
int32_t bc_motion_entry_count();
double part_max_stress(int32_t part);
double element_set_max_value(int32_t set_id);
double output_sensor_value_of(int32_t sensor_id);
double specimen_value_at(double x);
int32_t run_unit_system_code();
// Model units per SI unit of the run's unit system.
double length_unit_factor();
double time_unit_factor();
double pressure_unit_factor();
double velocity_unit_factor();
// A parameter value given in unit system `unit_system` for quantity
// `quantity`, in the run's units.
double value_in_run_units(double value, int32_t quantity, int32_t unit_system);

// ---- surfaces ----
double geometry_volume_of(int32_t geometry_id, int32_t which);
double geometry_volume_rate_of(int32_t geometry_id);
double face_set_volume_of(int32_t face_set);
double distance_to_surface_of(const double point[3], const double* arguments, int32_t count);
