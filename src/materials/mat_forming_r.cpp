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

// Parameter k, or its curve over the plastic strain when it has one.
double over_strain(const double* prm, int32_t k, double ep) {
  const int32_t curve = rounded(slot(prm, forming_r::xi_curve + (k - forming_r::xi)));
  return curve != 0 ? load_curve_value(curve, ep) : slot(prm, k);
}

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
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t f1 = element_face(2 * i + 1, elem, fam), f2 = element_face(2 * i + 2, elem, fam);
    if (f1 < 1 || f2 < 1) continue;
    const double* n1 = ra + ip_face_norm + 3 * static_cast<int64_t>(f1 - 1);
    const double* n2 = ra + ip_face_norm + 3 * static_cast<int64_t>(f2 - 1);
    const bool both = (n1[0] != 0.0 || n1[1] != 0.0 || n1[2] != 0.0) &&
                      (n2[0] != 0.0 || n2[1] != 0.0 || n2[2] != 0.0);
    if (!both || ra[ip_face_area + f1 - 1] + ra[ip_face_area + f2 - 1] <= 0.0) continue;
    double* a = axes + 3 * i;
    const double sign = (n1[0] * a[0] + n1[1] * a[1] + n1[2] * a[2]) < 0.0 ? -1.0 : 1.0;
    for (int d = 0; d < 3; ++d) a[d] = sign * n1[d];
    orthonormal_from(axes, i);
  }
}

}  // namespace

double forming_r_return(double* xi, double& q, double g, double l, double sy, double h, double r00,
                        double r45, double r90, int32_t& passes, double& error) {
  double dep = 0.0, y_current = l * sy;
  const double w = 3.0 / (1.0 + 2.0 * r45);
  passes = 0;
  error = 0.0;
  while (passes < forming_r_max_passes) {
    ++passes;
    const double s = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    double u = 0.0, v = 0.0;
    if (s != 0.0) {
      u = std::max(0.0, xi[1] * xi[1] / s - 1.0 / 6.0) * xi[1] * (r90 - 1.0) / (r90 + 1.0);
      v = std::max(0.0, xi[0] * xi[0] / s - 1.0 / 6.0) * xi[0] * (r00 - 1.0) / (r00 + 1.0);
    }
    const double n[6] = {w * (xi[0] - u), w * (xi[1] - v), w * (xi[2] + u + v),
                         xi[3],           xi[4],           xi[5]};
    const double n_eq = von_mises_of(n);
    const double contraction = xi[0] * n[0] + xi[1] * n[1] + xi[2] * n[2] +
                               2.0 * (xi[3] * n[3] + xi[4] * n[4] + xi[5] * n[5]);
    const double y = (q - y_current) / (1.5 / q * contraction + l * n_eq * h / (3.0 * g));
    dep += n_eq * y / (3.0 * g);
    for (int i = 0; i < 6; ++i) xi[i] -= y * n[i];
    q = von_mises_of(xi);
    y_current = l * (sy + dep * h);
    error = std::fabs(q / y_current - 1.0);
    if (error <= 1e-5) break;
  }
  return dep;
}

void mat_forming_R(const double* eps, const double* deps, double* sig, int32_t& fail, double* his,
                   const double* prm, int32_t elem, int32_t ip) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  forming_r::History hs(his);
  double ep = hs.ep, sy = hs.yield, d = hs.damage;
  double* alpha = hs.back;
  const double* axes = hs.axes;
  EvaluationContext& context = evaluation_context();
  context.cell[cell_epsp] = ep;
  context.cell[cell_sigy0] = sy;
  double xi_k = std::clamp(over_strain(prm, forming_r::xi, ep), 0.0, 1.0);
  const double r00 = over_strain(prm, forming_r::r00, ep),
               r45 = over_strain(prm, forming_r::r45, ep),
               r90 = over_strain(prm, forming_r::r90, ep);
  const double ev = eps[0] + eps[1] + eps[2];
  double p = -k * ev;
  double xi[6];
  deviatoric_trial(sig, deps, g, xi);
  for (int i = 0; i < 6; ++i) xi[i] -= alpha[i];
  double q = von_mises_of(xi);
  double l = 1.0;
  const double s0 = slot(prm, forming_r::s0), s1 = slot(prm, forming_r::s1);
  if (s1 != 0.0 && d >= s0) {
    const double m = std::min(1.0, (d - s0) / (1.0 - s0));
    l = 1.0 + (s1 - 1.0) * m;
    xi_k = m;
  }
  double dep = 0.0;
  if (q > l * sy) {
    const int32_t curve = rounded(slot(prm, forming_r::curve));
    double h = 0.0;
    if (rounded(slot(prm, forming_r::xi_curve)) != 0 || xi_k != 0.0) {
      double on_surface[6];
      for (int i = 0; i < 6; ++i) on_surface[i] = xi[i] * sy / q + alpha[i];
      double abscissa = 0.0;
      curve_inverse(curve, von_mises_of(on_surface), h, abscissa, 0.01, plastic_strain_variable);
    } else {
      sy = load_curve_value(curve, ep);
      h = (load_curve_value(curve, ep + 0.001) - sy) / 0.001;
    }
    double local[6];
    rotate_sym_tensor(xi, axes, local, 1);
    int32_t passes = 0;
    double error = 0.0;
    dep = forming_r_return(local, q, g, l, sy, h, r00, r45, r90, passes, error);
    if (error > 1e-5) {
#pragma omp critical(material_console)
      {
        std::printf(" Bad convergence in mat_forming_R: %d %d %g\n", elem, ip, error);
        std::fflush(stdout);
      }
    }
    sy += (1.0 - xi_k) * dep * h;
    rotate_sym_tensor(local, axes, xi, 0);
    ep += dep;
  }
  if (xi_k != 0.0) {
    const double qx = von_mises_of(xi);
    if (qx > sy)
      for (int i = 0; i < 6; ++i) alpha[i] += xi_k * (qx - sy) / qx * xi[i];
  }
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = xi[i] + alpha[i];
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  if (rounded(slot(prm, slot_damage_type)) != 0 && (d < 1.0 || erosion >= 2)) {
    double equivalent = von_mises_of(s), rate = 0.0;
    material_damage(prm, d, hs.damage2, s, equivalent, p, eps, ep, dep, rate, 0.0, ev, axes);
  }
  if (d >= 1.0 && erosion <= 1) {
    for (double& x : s) x = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++fail;
  }
  store_stress(s, p, sig);
  hs.ep = ep;
  hs.yield = sy;
  hs.damage = d;
  hs.yield_output = sy;
}

void init_mat_forming_r(double* prm, double* his, int32_t elem, int32_t ip, int32_t fam) {
  apply_field_defaults(forming_r::fields, prm, 1.0);  // R00, R45 and R90
  forming_r::History h(his);
  double* axes = h.axes;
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
    rotate_sym_tensor6(local, axes, h.back, 0);
  }
  h.yield_output = h.yield;
}
