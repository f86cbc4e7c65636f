// The phase "thermal loads" of the time step: sub-cycled heat loads,
// conduction and prescribed temperatures.
#pragma once

// Runs once per step after the element kinematics and before the stress
// update. The heat routines run on every step while sim_time is 0, then
// once the accumulated time reaches 0.9 x time_step_scale x the thermal
// critical step, and at the latest on the eleventh step after the last
// update; each gets the accumulated thermal_step_time.
void apply_thermal_loads();
