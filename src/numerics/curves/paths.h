// Paths: polylines in space (*PATH), each a user ID and an ordered list of
// points, kept in their own segments with their own ID space; glue lines
// find a path through curve3d_u2i and walk its points.
//
// Record i of ip_lc3d_idat (10 integers): 1 path ID, 2 number of its first
// point in ip_lc3d_val, 3 number of its last point (one below the first for
// a path without points). ip_lc3d_val holds three reals per point, the
// points transformed by their entry's *TRANSFORM, path after path.
// ip_lc3d_u2i maps each ID up to the largest to its record (0: none).
#pragma once

#include <cstdint>
#include "report/command_codes.h"


// Number of *PATH entries.
inline int32_t n_paths = 0;

// Sets n_paths; returns in n_values the reals of all points (three per
// point), which the caller reserves in ip_lc3d_val, and in max_id the largest
// path ID (0 without paths), the length of ip_lc3d_u2i.
void path_sizes(int32_t& n_values, int32_t& max_id);

// Fills the path records, the ID map and the points (rooms reserved by the
// caller). An ID below 1 and a repeated ID are fatal input errors.
void read_paths();
