// Storage of curves, functions, tables, maps and paths.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 7: ip_function_ival and its four siblings.
void setup_function_work_segments() {}
// Phase 8: *MAP storage (map2d_setup, two-pass).
void setup_map_storage() {}
// Phase 12: *TABLE storage (print_tables, two-pass).
void setup_table_storage() {}
// Phase 18: field functions, the curve and function table, integral curves, paths.
void setup_curves_functions_paths() {}
