/*
 * Writes 1.0 on the diagonals of four per-point tables in the shared array ra, over the element
 * families 1 to 9. The two public fillers differ only in record width and diagonal positions and
 * share one loop. The tables must already have their place in ra, because their starts are read
 * here.
 */
#include "model/setup/point_identities.h"

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"

namespace {

void set_diagonal(const int64_t* const starts[10], int32_t width, const int32_t* diagonal, int32_t count) {
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t points = int64_t{points_per_element[f]} * element_count[f];
    // A family without elements has zero points, so its start is never read. At width 9 with
    // diagonal 0, 4, 8, point p = 2 gets its ones at offsets 18, 22 and 26.
    for (int64_t p = 0; p < points; ++p)
      for (int32_t i = 0; i < count; ++i) ra[*starts[f] + p * width + diagonal[i]] = 1.0;
  }
}

#define KESTOVA_FAMILY_STARTS(quantity)                                                          \
  {                                                                                             \
    nullptr, &ip_tetl_##quantity, &ip_hexl_##quantity, &ip_tetq_##quantity, &ip_hexq_##quantity, \
        &ip_tetc_##quantity, &ip_hexc_##quantity, &ip_pril_##quantity, &ip_priq_##quantity,      \
        &ip_pric_##quantity                                                                     \
  }

}  // namespace

void set_identity_matrices(const int64_t* const starts[10]) {
  constexpr int32_t diagonal[3] = {0, 4, 8};
  set_diagonal(starts, 9, diagonal, 3);
}

void set_identity_tensors(const int64_t* const starts[10]) {
  constexpr int32_t diagonal[3] = {0, 1, 2};
  set_diagonal(starts, 6, diagonal, 3);
}

void set_point_identities() {
  const int64_t* const umat[10] = KESTOVA_FAMILY_STARTS(umat);
  const int64_t* const uinv[10] = KESTOVA_FAMILY_STARTS(uinv);
  const int64_t* const ini_fmat[10] = KESTOVA_FAMILY_STARTS(ini_fmat);
  const int64_t* const rmat[10] = KESTOVA_FAMILY_STARTS(rmat);
  set_identity_tensors(umat);
  set_identity_tensors(uinv);
  set_identity_matrices(ini_fmat);
  set_identity_matrices(rmat);
}
