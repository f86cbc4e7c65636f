#include "thermal/thermal_load_phase.h"

#include "database/gpu_element_state.h"
#include "geometry_update/geometry_state.h"
#include "materials/material_state.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "state/timers.h"
#include "thermal/body_heat_loads.h"
#include "thermal/heat_conduction.h"
#include "thermal/surface_heat_loads.h"
#include "thermal/temperature_conditions.h"
#include "thermal/thermal_state.h"

// Element data lives on the host in this build: the device transfers of a
// GPU run have nothing to move here.
void apply_thermal_loads() {
  if (thermal_active == 0) return;
  ++thermal_step_counter;
  thermal_step_time += time_step;
  if (thermal_step_counter <= 10 && sim_time > 0.0 &&
      0.9 * time_step_scale * thermal_time_step > thermal_step_time)
    return;
  if (trip_material_present == 1) refresh_trip_thermal_properties();
  thermal_step_counter = 0;
  // The point temperatures live in the material history.
  fetch_device_material_state();
  timer_start(timer_thermal_loads);
  apply_body_heat_loads();
  apply_surface_heat_loads();
  timer_stop(timer_thermal_loads);
  timer_start(timer_thermal_conduction);
  conduct_heat();
  timer_stop(timer_thermal_conduction);
  thermal_step_time = 0.0;
  apply_bc_temperature();
  send_device_temperatures();
}
