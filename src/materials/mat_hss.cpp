#include "materials/mat_hss.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

// The host's curves of the point update: the curve table's look-up.
struct HostCurves {
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
};

}  // namespace

void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t /*elem*/, int32_t /*ip*/) {
  const hss::PointConstants q = hss::point_constants(prm);
  const hss::PointResult r = hss::point_update(
      q, eps, deps, sig, his, time_step, HostCurves{},
      [&](double& d1, double& d2, double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        // The point keeps no material axes: the global ones go to the damage model.
        material_damage(prm, d1, d2, s, equivalent, p, e, plastic_strain, increment, rate,
                        temperature, ev, global_axes);
      });
  if (r.updated) {
    k4 = r.filter;
    k3 = std::max(k3, r.viscous);
  }
  if (r.failed) ++nfail;
}

void init_mat_hss(double* prm, double* his, double vol) {
  apply_field_defaults(hss::fields, prm, 1.0);
  const double lref = slot(prm, hss::lref_soft);
  hss::History(his).length_ratio = lref != 0.0 ? std::cbrt(vol) / lref : 1.0;
}
