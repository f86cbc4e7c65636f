/*
 * Connects the host entry points of the tissue model to the shared point kernel and prepares a
 * point's fibre axes. Set-up turns two direction vectors in the history into an orthonormal frame
 * and stores weights from their lengths; the update reads these and rebuilds its constants from
 * the parameters on each call.
 */
#include "materials/mat_tissue.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_report.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"

namespace {

bool two_families(const double* prm) {
  return rounded(slot(prm, tissue::families)) == 2;
}

}  // namespace

void tissue_fibre_law(const double* prm, double i4b, double& g, double& ff) {
  tissue::fibre_law(tissue::point_constants(prm), i4b, g, ff);
}

void mat_tissue_dispersed(double* sig, const double* fmat, const double* umat, const double* his,
                          const double* prm, double& k1, double& k2) {
  // Two families without a separation angle are refused at set-up.
  tissue::point_update(tissue::point_constants(prm), sig, fmat, umat, his, k1, k2);
}

void init_mat_tissue_dispersed(double* his, const double* prm) {
  if (slot(prm, tissue::theta) == 0.0 && two_families(prm)) {
    const int32_t entry = material_entry_of(material_index_of_parameters(prm));
    const MaterialField& row = *field_of_slot(tissue::fields, tissue::theta);
    // Turns the running field number into a position on its card: theta, field 22 on card 3, gives
    // 6.
    input_error(1030, entry, material_card_line(entry, row.card), row.field - 8 * (row.card - 1),
                104, 1);
  }
  tissue::History hs(his);
  double* a = hs.axes;
  double* b = hs.axes + 3;
  double* c = hs.axes + 6;
  double la = 0.0, lb = 0.0;
  normalize3(a, la);
  normalize3(b, lb);
  if (la == 0.0 || lb == 0.0) {
    for (int i = 0; i < 9; ++i) hs.axes[i] = (i % 4 == 0) ? 1.0 : 0.0;
  } else {
    double length = 0.0;
    cross3(a, b, c);
    normalize3(c, length);
    // Replaces b by its part normal to a, which keeps its direction: b = (0.6, 0.8, 0) with a =
    // (1, 0, 0) becomes (0, 1, 0).
    cross3(c, a, b);
  }
  hs.weight_a = la;
  hs.weight_b = lb;
  hs.weight_c = 1.0 - la - lb;
}
