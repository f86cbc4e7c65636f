/*
 * Gives the expression language its readings of the run through small functions that return shared
 * state, forward to a look-up or calculation elsewhere, or call a hook of expression_services when
 * one is set. They keep no state of their own, so an answer is as current as the variable or table
 * behind it. User IDs go through an index function first; value functions such as curve_value_at
 * take the index, not the ID.
 */
#include "numerics/expression/model_accessors.h"

#include "state/boundary_state.h"
#include "database/element_geometry.h"
#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/surface_builtins.h"
#include "numerics/curves/tables_maps.h"
#include "state/expression_state.h"
#include "numerics/expression/expression_services.h"
#include "state/nodal_state.h"
#include "state/run_control.h"

// -1 during the model set-up, so set-up evaluations of the step-dependent
// built-ins take their silent form.
int32_t run_step_count() { return step_count; }
// The largest nodal acceleration of the last step, computed by the
// acceleration phase while amax_request is set.
double run_max_acceleration() { return max_nodal_acceleration; }
// Levels index repeat_cycle directly and entry 0 is not served: with 7 entries, levels 1 to 6 are
// read and level 7 gives 0.
int32_t repeat_cycle_value(int32_t level) {
  return level >= 1 && level < static_cast<int32_t>(repeat_cycle.size()) ? repeat_cycle[level] : 0;
}
double run_time_step() { return shared_evaluation_context.cell[cell_dt]; }

int32_t curve_phase_value() { return curve_phase; }

// An unknown ID is reported for the FUNCTION command.
int32_t curve_record_index(int32_t user_id) {
  return curve_u2i(user_id, command_function);
}

double curve_value_at(int32_t record, double x) {
  double value = 0.0;
  load_curve(record, x, value);
  return value;
}

int32_t field_number_of(int32_t user_id) { return field_u2i(user_id); }
// Numbers start at 1, so the 0 that stands for "no such field" reads as 0.0 and not as entry 0 of
// the row.
double point_field_value(int32_t field_number) {
  const std::vector<double>& row = point_field_row();
  if (field_number < 1 || field_number >= static_cast<int32_t>(row.size())) return 0.0;
  return row[field_number];
}
namespace {

// The first three of n values, 0 where missing.
void first_three(const double* values, int32_t n, double args[3]) {
  // Entries from n on are not read, so a short array is enough: {4, 7} with n = 2 gives {4, 7, 0}.
  // A fourth value is dropped.
  for (int32_t k = 0; k < 3; ++k) args[k] = k < n ? values[k] : 0.0;
}

}  // namespace

double table_value_of(const double* values, int32_t n) {
  double args[3], value = 0.0;
  first_three(values, n, args);
  table_value(args, value);
  return value;
}
double map_value_of(const double* values, int32_t n) {
  double args[3], value = 0.0;
  first_three(values, n, args);
  map_value(args, value);
  return value;
}
double user_function_value(int32_t mode, const double* values, int32_t n) {
  double args[3];
  first_three(values, n, args);
  return user_function(mode, args);
}

// A result of 0 is left to the caller, who must test it before using it as an index.
int32_t node_index(int32_t user_id) { return node_u2i(user_id, 0); }
int32_t part_index(int32_t user_id) { return part_u2i(user_id, 0); }
int32_t rigid_body_of_part(int32_t part) { return rigid_part_u2i(part); }
int32_t sensor_index(int32_t user_id) { return sensor_u2i(user_id); }
int32_t joint_index(int32_t user_id) { return joint_u2i(user_id); }
int32_t bc_motion_entry_count() { return presc_entry_count; }
double part_max_stress(int32_t part) { return max_stress_magnitude(part); }
// element_set_max_value: the model database's (database/element_geometry).
double output_sensor_value_of(int32_t sensor_id) {
  return expression_services.output_sensor_value != nullptr ? expression_services.output_sensor_value(sensor_id, 1)
                                                             : 0.0;
}
// Without the hook x itself comes back, not 0 as for the output sensor.
double specimen_value_at(double x) {
  return expression_services.specimen_value != nullptr ? expression_services.specimen_value(x) : x;
}
int32_t run_unit_system_code() { return model_unit_system; }
// The four factor accessors pick fixed entries of one array, so its order and these indices must
// change together.
double length_unit_factor() { return current_unit_factors[2]; }
double time_unit_factor() { return current_unit_factors[3]; }
double pressure_unit_factor() { return current_unit_factors[5]; }
double velocity_unit_factor() { return current_unit_factors[7]; }
double value_in_run_units(double value, int32_t quantity, int32_t unit_system) {
  return unit_factor(value, quantity, unit_system);
}

double geometry_volume_of(int32_t id, int32_t which) { return geometry_volume(id, which); }
double geometry_volume_rate_of(int32_t id) { return geometry_volume_rate(id); }
double face_set_volume_of(int32_t face_set) { return face_set_volume(face_set); }
double distance_to_surface_of(const double* point, const double* args, int32_t n) {
  // 1e20 stands as the result if the call writes no distance. The flag passed is 1 when args holds
  // three or more values; face is needed for the call and dropped here.
  double distance = 1e20;
  int32_t face = 0;
  distance_to_surface(point, distance, n >= 3 ? 1 : 0, args, face);
  return distance;
}
