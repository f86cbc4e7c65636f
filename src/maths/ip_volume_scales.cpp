/*
 * Looks up a point's volume scale, filling the family's tables on first use.
 */
#include "maths/ip_volume_scales.h"

#include "state/run_control.h"  // points_per_element

double ip_exact_volume_scale(int32_t family, int32_t point) {
  if (!is_solid_family(family) || point < 1 || point > points_per_element[family]) return 0.0;
  // Point 1's zero marks the whole family unfilled; without a filler the result stays 0.
  if (exact_volume_scales[family][0] == 0.0 && ip_family_tables_filler != nullptr) ip_family_tables_filler(family);
  return exact_volume_scales[family][point - 1];
}
