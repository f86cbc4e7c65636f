// What the model set-up does around the curve set-up: sizes the table
// segments, then builds the records and the integral curves.
#pragma once

#include "database/segment_resize.h"
#include "numerics/curves/curve_setup.h"
#include "numerics/curves/curve_table.h"

inline void set_up_curve_table() {
  int32_t pairs = 0;
  build_curve_id_map(pairs);
  db_resize_by("ip_lc_idat", 1, 10 * (2 * n_curves + n_functions), "i");
  db_resize_by("ip_lc_rdat", 1, 10 * (2 * n_curves + n_functions), "r");
  db_resize_by("ip_lc_u2i", 1, max_curve_id, "i");
  db_resize_by("ip_lc_val", 1, 2 * pairs, "r");
  db_resize_by("ip_lc_expression", 1, 160 * (n_curves + n_functions), "c");
  curves_functions_echo();
  curves_add_integrals();
}
