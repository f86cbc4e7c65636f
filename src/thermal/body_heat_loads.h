// *LOAD_THERMAL_BODY: heat generated inside the elements of parts by a heat
// distribution function (heat per unit volume and time), optionally scaled
// so that the command delivers a given total power.
//
// ip_load_therm_data, 10 integers per command: 1 first and 2 last element
// entry, 3 total power function (0: none). Per element entry
// ip_load_itherm, 5 integers: 1 command, 2 element, 3 family, 4 function,
// 5 temperature position; ip_load_rtherm, 5 reals: 1 scale, 2 activation
// and 3 deactivation time.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Pass 1 checks, echoes "[ THERMAL BODY LOAD ]" and counts the element
// entries into thermal_body_entry_count; pass 2 fills them.
void init_load_thermal_body(int32_t pass);

// The heat of every active entry over thermal_step_time: all points of an
// element rise by the same amount.
void apply_body_heat_loads();
