// Set-up of *LOAD_FORCE: one point-load record per loaded node (a force on a
// node set, face set, geometry, geometry set or selecting function spread by
// nodal mass), the "[ LOAD FORCE ]" section and the title block of
// "load_force.out".
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Pass 1 checks, counts the records into load_node_count, warns and heads
// the history file; pass 2 stores the records and writes the echo.
void init_load_force(int32_t pass);

// Both passes with the record segments sized between them; nothing without
// entries.
void setup_load_force();
