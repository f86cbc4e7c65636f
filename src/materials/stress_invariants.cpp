/*
 * Turns one stress into twelve scalar measures by way of its principal values, and separately
 * returns a failed solid element to the unfailed state.
 */
#include "materials/stress_invariants.h"

#include <algorithm>
#include <cmath>

#include "database/integration_point_state.h"
#include "database/element_families.h"
#include "materials/material_state.h"
#include "maths/tensor_algebra.h"

void principal_invariants_single(const float* stress, float* out) {
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = stress[i];
  double l[3];
  EIGVAL_3X3_SYMM(s, l);
  const double s1 = std::max({l[0], l[1], l[2]});
  const double s3 = std::min({l[0], l[1], l[2]});
  // The middle value follows from the trace, which avoids sorting.
  const double s2 = (l[0] + l[1] + l[2]) - s1 - s3;
  const double j2 = ((s1 - s2) * (s1 - s2) + (s2 - s3) * (s2 - s3) + (s3 - s1) * (s3 - s1)) / 6.0;
  const double p = -(s1 + s2 + s3) / 3.0;
  const double d1 = s1 + p, d2 = s2 + p, d3 = s3 + p;
  const double q = std::sqrt(3.0 * j2);
  double theta = 0.0;
  if (j2 != 0.0) {
    // Rounding can push the sine slightly past 1, where asin gives NaN. Uniaxial tension gives 1,
    // hence theta 30 degrees and a Lode parameter of 1.
    const double x = std::clamp(2.598076211353316 * d1 * d2 * d3 / std::pow(j2, 1.5), -1.0, 1.0);
    theta = std::asin(x) * 60.0 / 3.141592653589793;
  }
  const double triaxiality = (p != 0.0 && q != 0.0) ? -p / q : 0.0;
  const double values[12] = {p,  q,  s1, s2, s3, d1, d2, d3, (s1 - s3) / 2.0, triaxiality,
                             theta / 30.0, theta};
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(values[i]);
}

void clear_element_failure(int32_t element, int32_t family) {
  surface_rebuild_state = 1;
  if (is_solid_family(family)) element_fail_set(element, family, 0);
}
