/*
 * Sets up and updates the points of a sheet plasticity model on the host. Set-up fills a point's
 * history with its yield stress, material axes and back stress, which the update reads back, so
 * set-up must come first. The update hands the shared point_update the curve look-ups and the
 * damage routine, then turns its result into a console message and a failure count.
 */
#include "materials/mat_forming_r.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/element_queries.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "materials/material_common.h"
#include "materials/material_axes.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/expression_state.h"
#include "maths/vector_routines.h"

namespace {

// Evaluator variable of the plastic strain (code 3000 + this) for the
// inverse look-up of an analytic hardening function.
constexpr int32_t plastic_strain_variable = 150 + cell_epsp;

// The host's curve table: tabulated curves and functions of the plastic
// strain.
struct HostCurves {
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
  // The slope returned here becomes the hardening modulus h of the return in point_update.
  void inverse(int32_t record, double v, double& slope, double& abscissa, double step) const {
    curve_inverse(record, v, slope, abscissa, step, plastic_strain_variable);
  }
};

// A zero vector is left as it is and gives 0, which avoids a division by zero.
double normalise(double v[3]) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= l;
  return l;
}
void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Axis i kept, the two others made orthonormal to it in cyclic order.
void orthonormal_from(double* axes, int32_t i) {
  // With i = 2, a, b and c are columns 2, 0 and 1. The old b only sets the plane: c comes from a x
  // b, then b is replaced by c x a, which keeps the set right-handed.
  double* a = axes + 3 * i;
  double* b = axes + 3 * ((i + 1) % 3);
  double* c = axes + 3 * ((i + 2) % 3);
  normalise(a);
  cross(a, b, c);
  normalise(c);
  cross(c, a, b);
}

void material_axes(const double* prm, double* axes, int32_t elem, int32_t ip, int32_t fam) {
  for (int i = 0; i < 9; ++i) axes[i] = (i % 4 == 0) ? 1.0 : 0.0;
  const int32_t system = static_cast<int32_t>(slot(prm, forming_r::coordinate_system));
  if (system != 0) {
    int32_t type = 0;
    double origin[3], x[3], y[3], z[3], velocity[3];
    get_coordinate_system(system, 1, 1033, type, origin, x, y, z, velocity);
    // Type 2 axes depend on the point: radial, tangential, then the system's z. With the origin at
    // 0, z = (0,0,1) and the point (0,2,5), r loses its part 5 along z and becomes (0,1,0), and
    // the second axis is (-1,0,0).
    if (type == 2) {
      double point[3];
      IP_COORD(&elem, &fam, &ip, point);
      double r[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
      double a[3] = {z[0], z[1], z[2]};
      normalise(a);
      const double along = r[0] * a[0] + r[1] * a[1] + r[2] * a[2];
      for (int i = 0; i < 3; ++i) r[i] -= along * a[i];
      normalise(r);
      double second[3];
      cross(a, r, second);
      for (int i = 0; i < 3; ++i) {
        axes[i] = r[i];
        axes[3 + i] = second[i];
        axes[6 + i] = a[i];
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        axes[i] = x[i];
        axes[3 + i] = y[i];
        axes[6 + i] = z[i];
      }
    }
  }
  if (rounded(slot(prm, forming_r::axes_option)) != 0 || !is_hexahedron_family(fam)) return;
  // Each pass rebuilds the two other axes, so on a skewed element the last usable face pair keeps
  // its normal exactly and earlier ones may be tilted.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t f1 = element_face(2 * i + 1, elem, fam), f2 = element_face(2 * i + 2, elem, fam);
    if (f1 < 1 || f2 < 1) continue;
    const double* n1 = ra + ip_face_norm + 3 * static_cast<int64_t>(f1 - 1);
    const double* n2 = ra + ip_face_norm + 3 * static_cast<int64_t>(f2 - 1);
    const bool both = (n1[0] != 0.0 || n1[1] != 0.0 || n1[2] != 0.0) &&
                      (n2[0] != 0.0 || n2[1] != 0.0 || n2[2] != 0.0);
    if (!both || ra[ip_face_area + f1 - 1] + ra[ip_face_area + f2 - 1] <= 0.0) continue;
    double* a = axes + 3 * i;
    // The normal is flipped to the side the axis already pointed to, so the system's axes still
    // decide the direction.
    const double sign = (n1[0] * a[0] + n1[1] * a[1] + n1[2] * a[2]) < 0.0 ? -1.0 : 1.0;
    for (int d = 0; d < 3; ++d) a[d] = sign * n1[d];
    orthonormal_from(axes, i);
  }
}

}  // namespace

// With R00 = R45 = R90 = 1, w is 1 and u = v = 0, so for h = 0 one pass is enough: q = 300 and l
// sy = 200 give y = 1/3, xi shrinks to 2/3 and dep = 100 / (3g).
double forming_r_return(double* xi, double& q, double g, double l, double sy, double h, double r00,
                        double r45, double r90, int32_t& passes, double& error) {
  return forming_r::return_in_axes(xi, q, g, l, sy, h, r00, r45, r90, passes, error);
}

void mat_forming_R(const double* eps, const double* deps, double* sig, int32_t& fail, double* his,
                   const double* prm, int32_t elem, int32_t ip) {
  EvaluationContext& context = evaluation_context();
  // Set before point_update, because a hardening function may read these variables while it is
  // evaluated.
  context.cell[cell_epsp] = his[forming_r::his_ep];
  context.cell[cell_sigy0] = his[forming_r::his_yield];
  const forming_r::PointResult r = forming_r::point_update(
      forming_r::point_constants(prm), eps, deps, sig, his, HostCurves{},
      [prm](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
            double plastic_strain, double increment, double& rate, double temperature, double ev,
            const double* axes) {
        material_damage(prm, d, state, s, equivalent, p, e, plastic_strain, increment, rate, temperature, ev,
                        axes);
      });
  // Nonzero only if the last pass still missed the tolerance; the stress and history are stored
  // all the same.
  if (r.residual != 0.0) {
#pragma omp critical(material_console)
    {
      std::printf(" Bad convergence in mat_forming_R: %d %d %g\n", elem, ip, r.residual);
      std::fflush(stdout);
    }
  }
  // Full damage stays in the history, so a later call on the same point counts it again.
  if (r.failed) ++fail;
}

void init_mat_forming_r(double* prm, double* his, int32_t elem, int32_t ip, int32_t fam) {
  apply_field_defaults(forming_r::fields, prm, 1.0);  // R00, R45 and R90
  forming_r::History h(his);
  double* axes = h.axes;
  // A nonzero yield stress marks a point that already has a state; its yield and back stress are
  // then kept.
  const bool fresh = h.yield == 0.0;
  if (fresh) h.yield = load_curve_value(rounded(slot(prm, forming_r::curve)), 0.0);
  if (axes[0] == 0.0 && axes[1] == 0.0 && axes[2] == 0.0) material_axes(prm, axes, elem, ip, fam);
  if (fresh) {
    const double local[6] = {slot(prm, forming_r::back),
                             slot(prm, forming_r::back + 1),
                             slot(prm, forming_r::back + 2),
                             0.0,
                             0.0,
                             0.0};
    // The update subtracts the back stress in global axes, so this rotation needs the axes filled
    // above.
    rotate_sym_tensor6(local, axes, h.back, 0);
  }
  h.yield_output = h.yield;
}
