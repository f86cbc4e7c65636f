// Set-up of the face loads of *LOAD_PRESSURE and *LOAD_SHEAR: one face-load
// record per loaded face, the "[ LOAD PRESSURE ]" and "[ LOAD SHEAR ]"
// sections and the title block of "load_pressure.out".
#pragma once

#include <cstdint>
#include <vector>

#include "database/command_codes.h"

// Flags (face k at flags[k - 1]) the faces an entry loads: every face of a
// face set, the exterior faces of a part, part set (type 100: all parts),
// geometry, geometry set or logical expression. An entity that does not
// exist or a type without faces is a fatal input error of the command at
// the entry's data line.
void select_load_faces(int32_t command_code, int32_t entry, int32_t line, int32_t type, int32_t id,
                       std::vector<int32_t>& flags);

// Pass 1 counts the records into load_face_count and heads the history
// file; pass 2 stores them and writes the echo.
void init_load_pressure(int32_t pass);
// Pass 1 counts the records into record_count; pass 2 stores them after the
// records present and writes the echo.
void init_load_shear(int32_t pass, int32_t& record_count);

// Both commands with their passes, the record segments grown between them
// and the contact-activity flags made once when an entry asks for them.
void setup_pressure_and_shear_loads();
