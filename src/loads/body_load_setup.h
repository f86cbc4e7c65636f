// Set-up of the body loads: *LOAD_GRAVITY into the three gravity slots and
// *LOAD_CENTRIFUGAL into its element lists, each with its run-report section
// and the curve-range warnings.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Fills the gravity slots from the entries (at most three; a fourth entry is
// refused before any slot is written) and writes "[ GRAVITY LOADING ]".
void init_load_gravity();

// Pass 1 checks, echoes "[ CENTRIFUGAL LOADING ]" and counts the selected
// elements into selected_count; pass 2 stores them in ip_cent_node. The
// records ip_cent_idata, ip_cent_rdata and ip_cent_ptr exist before pass 1.
void init_load_centrifugal(int32_t pass, int32_t& selected_count);

// The set-up phase of both: the gravity slots, then the centrifugal
// segments and the two passes. Nothing happens without entries.
void setup_body_loads();
