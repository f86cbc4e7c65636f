// Set-up of *LOAD_AIR_BLAST: for every exterior face of the loaded entity,
// one face-load record per path by which the blast of the charge reaches it
// (direct, reflected by the ground plane or by a wall of the wall table,
// diffracted around edges of the structure), with the path length, the
// angle of incidence, a weight, the charge mass and the end time; the
// arrival time and the "[ LOAD AIR BLAST ]" section.
#pragma once

#include <cstdint>
#include <vector>

#include "database/command_codes.h"

// Pass 1 runs the path search and counts the records of every face into
// face_counts (cleared by the caller before pass 1) and their sum into
// record_count; pass 2 repeats the search, stores the records grouped by
// face after the load_face_count records present, and writes the echo.
void init_load_air_blast(int32_t pass, std::vector<int32_t>& face_counts, int32_t& record_count);

// Both passes with the face-load segments grown between them; nothing
// without entries.
void setup_air_blast_loads();
