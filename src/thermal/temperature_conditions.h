// *BC_TEMPERATURE: integration-point temperatures prescribed by a curve or
// function of time on the elements of parts, with the heat each change
// represents booked per entry into "prescribed_thermal.out".
//
// Records (ten integers and ten reals each, 1-based): integers 1 element,
// 2 curve index, 3 temperature position, 4 entry number; reals 1 start
// time, 2 end time, 3 scale factor. ip_pre_temp_ptr (101 integers) holds
// the first record of each family code, so family k owns records ptr(k) to
// ptr(k+1) - 1, stored from the end of its range backwards. ip_bc_rtherm
// keeps the heat in and the heat out of every entry.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

inline constexpr int32_t prescribed_thermal_unit = 119;

// Pass 1 checks, echoes "[ BC TEMPERATURE ]", writes the file's title block
// and counts records per family (record_count out); pass 2 fills them.
void init_bc_temperature(int32_t pass, int32_t& record_count);

// Sets the temperatures of every record active at sim_time and books their
// heat; writes one row per entry when a history row is due.
void apply_bc_temperature();
