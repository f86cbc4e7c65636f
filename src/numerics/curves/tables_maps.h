// Tables and maps read by the expression built-ins `table` and `map`, and
// the routine behind `fuser`.
//
// A table is a small matrix (1 to 8 columns, any number of rows) read by row
// and column. Record t of ip_table_idata (100 integers, input order): 1 ID,
// 2 columns, 3 rows, 4 position of its first value in ip_table_val, 5 the
// entry's third integer. ip_table_val holds the rows of all tables, each row
// exactly as wide as its table.
//
// A map is a grid of nx by ny values over the unit square, read by bilinear
// interpolation; grid point (i, j) sits at u = (i-1)/(nx-1), v = (j-1)/(ny-1)
// and u, v outside [0, 1] extend the border cells linearly. Record m of
// ip_map_idata (10 integers): 1 ID, 2 nx, 3 ny, 4 position of its first
// value in ip_map_val (u index fastest).
#pragma once

#include <cstdint>
#include "report/command_codes.h"

inline constexpr int32_t table_record_width = 100;
inline constexpr int32_t map_record_width = 10;

// Number of *MAP entries (n_tables: numerics/curve_state.h).
inline int32_t n_maps = 0;

// Mode 1: checks the *TABLE entries, fills ip_table_idata (room for
// 100 * n_tables integers made by the caller) and returns the number of
// values, for which the caller makes room in ip_table_val. Mode 2: copies the
// values and lists the tables in the run report under "[ TABLES ]".
void print_tables(int32_t mode, int32_t& value_count);

// Mode 1: fills ip_map_idata (room for 10 * n_maps integers made by the
// caller); mode 2 copies the values into ip_map_val. Both return the number
// of values in value_count (0 without maps).
void map2d_setup(int32_t mode, int32_t& value_count);

// args: table ID, row, column, each rounded to the nearest integer (halves
// away from zero). 0 when no table has the ID or the row or column lies
// outside the table.
void table_value(const double args[3], double& value);

// args: map ID (rounded), u, v. The last map with the ID decides; 0 when no
// map has it or the map has fewer than two points along u or v.
void map_value(const double args[3], double& value);

// Mode 1: args[0]. Mode 2: args[1] * args[2] * the x velocity of the node
// with user ID args[0] (rounded). Any other mode: 0.
double user_function(int32_t mode, const double args[3]);

// Nearest integer of a real, halves away from zero; reals beyond the 32-bit
// range (and NaN) give 0, which no table, map or node has as ID.
int32_t round_to_id(double value);
