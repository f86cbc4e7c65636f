// *LOAD_THERMAL_SURFACE: a heat flux (heat per unit area and time) into
// element faces, given by a curve or function of time.
//
// One loaded face record per face of each entry: ip_load_therm_iface, 10
// integers: 1 face, 2 element, 3 family, 4 function, 5 temperature
// position, 6 local face number; ip_load_therm_rface, 10 reals: 1 scale,
// 2 start and 3 end time.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Pass 1 checks and counts the loaded faces into thermal_surface_face_count;
// pass 2 fills the records and writes "[ LOAD THERMAL SURFACE ]".
void init_load_thermal_surface(int32_t pass);

// Collects the heat of every active record per face over thermal_step_time
// (less the share shielded by thermal contact), then raises the points of
// each loaded element, most near the face.
void apply_surface_heat_loads();
