/*
 * Runs two curve-driven granular models on the host: each update reads its constants afresh from
 * the parameter block and hands them, with a curve look-up, to the shared point update.
 */
#include "materials/mat_granular.h"

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"

void init_mat_granular(double* his) {
  // exp(ev) at zero strain; the other history words are not written here.
  granular::History(his).volume_ratio = 1.0;
}

int32_t granular_cap_project(GranularCapProjection& c, int32_t max_passes) {
  return granular_cap::project(c, max_passes);
}

void init_mat_granular_cap(double* his) {
  // At zero strain and pressure, exp(0) - 0 / K = 1.
  granular_cap::History(his).volume_measure = 1.0;
}

namespace {

// The host's curve look-up (tabulated curves and functions).
struct HostCurves {
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
};

}  // namespace

void mat_granular(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm) {
  granular::point_update(granular::point_constants(prm), eps, deps, sig, his, HostCurves{});
}

void mat_granular_cap(const double* eps, const double* deps, double* sig, double* his,
                      const double* prm) {
  granular_cap::point_update(granular_cap::point_constants(prm), eps, deps, sig, his, HostCurves{});
}
