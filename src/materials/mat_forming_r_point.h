// The point update of material type 33 (*MAT_FORMING_R), written once for
// the host model (mat_forming_R) and the device unit: the deviatoric trial
// less the back stress, softening past a damage threshold, the return in the
// point's material axes with the Lankford coefficients, mixed hardening, the
// damage of the material's damage type and the pressure from the total
// volumetric strain. The curves and the damage step are the caller's: the
// host's curve table and damage routine, or the device's curve tables and
// its kernel instance of the damage type.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "maths/vector_routines.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace forming_r {

// Parameter slots (1 to 4: density, Young's modulus, Poisson's ratio,
// damage property).
inline constexpr int32_t curve = 7;               // hardening curve (record index after the report)
inline constexpr int32_t xi = 8;                  // share of kinematic hardening
inline constexpr int32_t r00 = 9, r45 = 10, r90 = 11;  // Lankford coefficients
inline constexpr int32_t s0 = 12;                 // damage at which softening begins
inline constexpr int32_t s1 = 13;                 // stress factor at full damage (0: off)
inline constexpr int32_t coordinate_system = 14;  // of the material axes, read at set-up
inline constexpr int32_t axes_option = 15;        // 0: hexahedra take their axes from their faces
inline constexpr int32_t back = 17;               // initial back stress, slots 17 to 19
// The curve records of xi, R00, R45 and R90 over the plastic strain (slots
// 24 to 27, in that order; 0 none): the report sets them from the
// function references of those fields.
inline constexpr int32_t xi_curve = 24;


// History words of a point (word 20 holds the temperature of a run with
// heat; the update leaves it).
inline constexpr int32_t history_length = 21;
inline constexpr int32_t his_ep = 0, his_yield = 1, his_damage = 2, his_damage2 = 3, his_axes = 4,
                         his_back = 13, his_yield_output = 19;

// Passes of the return in material axes before it reports bad convergence,
// and the relative error it ends below.
inline constexpr int32_t max_passes = 10;
inline constexpr double tolerance = 1e-5;

// The constants of a point update, taken from the parameter block: the
// values of xi, R00, R45 and R90 and their curve records (0 none).
struct PointConstants {
  double g = 0.0, k = 0.0;
  int32_t curve = 0;
  double value[4] = {};
  int32_t value_curve[4] = {};
  double s0 = 0.0, s1 = 0.0;
  int32_t damage_type = 0;
  int32_t erosion = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = slot(prm, slot_shear_modulus);
  q.k = slot(prm, slot_bulk_modulus);
  q.curve = rounded(slot(prm, curve));
  for (int32_t i = 0; i < 4; ++i) {
    q.value[i] = slot(prm, xi + i);
    q.value_curve[i] = rounded(slot(prm, xi_curve + i));
  }
  q.s0 = slot(prm, s0);
  q.s1 = slot(prm, s1);
  q.damage_type = rounded(slot(prm, slot_damage_type));
  q.erosion = rounded(slot(prm, slot_erosion_flag));
  return q;
}

// std::max and std::min as the host takes them, on both sides.
KESTOVA_HOST_DEVICE inline double larger(double x, double y) { return x < y ? y : x; }
KESTOVA_HOST_DEVICE inline double smaller(double x, double y) { return y < x ? y : x; }

// The return in material axes of the relative stress xi (material axes,
// tensor shears) with equivalent q to the yield stress l (sy + dep h): the
// plastic increment, xi and q updated; passes and the last relative error
// returned.
KESTOVA_HOST_DEVICE inline double return_in_axes(double* xi, double& q, double g, double l, double sy, double h,
                                                 double r00, double r45, double r90, int32_t& passes,
                                                 double& error) {
  double dep = 0.0, y_current = l * sy;
  const double w = 3.0 / (1.0 + 2.0 * r45);
  passes = 0;
  error = 0.0;
  while (passes < max_passes) {
    ++passes;
    const double s = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    double u = 0.0, v = 0.0;
    if (s != 0.0) {
      u = larger(0.0, xi[1] * xi[1] / s - 1.0 / 6.0) * xi[1] * (r90 - 1.0) / (r90 + 1.0);
      v = larger(0.0, xi[0] * xi[0] / s - 1.0 / 6.0) * xi[0] * (r00 - 1.0) / (r00 + 1.0);
    }
    const double n[6] = {w * (xi[0] - u), w * (xi[1] - v), w * (xi[2] + u + v), xi[3], xi[4], xi[5]};
    const double n_eq = von_mises_of(n);
    const double contraction = xi[0] * n[0] + xi[1] * n[1] + xi[2] * n[2] +
                               2.0 * (xi[3] * n[3] + xi[4] * n[4] + xi[5] * n[5]);
    const double y = (q - y_current) / (1.5 / q * contraction + l * n_eq * h / (3.0 * g));
    dep += n_eq * y / (3.0 * g);
    for (int i = 0; i < 6; ++i) xi[i] -= y * n[i];
    q = von_mises_of(xi);
    y_current = l * (sy + dep * h);
    error = std::fabs(q / y_current - 1.0);
    if (error <= tolerance) break;
  }
  return dep;
}

// The result of a point update: the residual of a return that ended its
// passes unconverged (0 otherwise) and whether the point failed its
// element (full damage under erosion flag 1).
struct PointResult {
  double residual = 0.0;
  bool failed = false;
};

// One point: the stress replaced from the total strain eps and the
// increment deps (engineering shears); his the point's history.
// curves.value(record, x) is a curve's value at x; curves.inverse(record,
// v, slope, abscissa, step) the abscissa where it reaches v and its slope
// there. damage(d, r, s, equivalent, p, eps, ep, dep, rate, temperature,
// ev, axes) is the damage step of the material's damage type, capped as
// its erosion flag asks.
template <typename Curves, typename Damage>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& c, const double* eps, const double* deps,
                                                    double* sig, double* his, const Curves& curves,
                                                    Damage&& damage) {
  PointResult result;
  const double g = c.g, k = c.k;
  double ep = his[his_ep], sy = his[his_yield], d = his[his_damage];
  double* alpha = his + his_back;
  const double* axes = his + his_axes;
  double over[4];
  for (int32_t i = 0; i < 4; ++i) over[i] = c.value_curve[i] != 0 ? curves.value(c.value_curve[i], ep) : c.value[i];
  // std::clamp to [0, 1].
  double xi_k = over[0] < 0.0 ? 0.0 : (1.0 < over[0] ? 1.0 : over[0]);
  const double r00 = over[1], r45 = over[2], r90 = over[3];
  const double ev = eps[0] + eps[1] + eps[2];
  double p = -k * ev;
  double xi[6];
  deviatoric_trial(sig, deps, g, xi);
  for (int i = 0; i < 6; ++i) xi[i] -= alpha[i];
  double q = von_mises_of(xi);
  double l = 1.0;
  if (c.s1 != 0.0 && d >= c.s0) {
    const double m = smaller(1.0, (d - c.s0) / (1.0 - c.s0));
    l = 1.0 + (c.s1 - 1.0) * m;
    xi_k = m;
  }
  double dep = 0.0;
  if (q > l * sy) {
    double h = 0.0;
    if (c.value_curve[0] != 0 || xi_k != 0.0) {
      double on_surface[6];
      for (int i = 0; i < 6; ++i) on_surface[i] = xi[i] * sy / q + alpha[i];
      double abscissa = 0.0;
      curves.inverse(c.curve, von_mises_of(on_surface), h, abscissa, 0.01);
    } else {
      sy = curves.value(c.curve, ep);
      h = (curves.value(c.curve, ep + 0.001) - sy) / 0.001;
    }
    double local[6];
    rotate_sym_tensor(xi, axes, local, 1);
    int32_t passes = 0;
    double error = 0.0;
    dep = return_in_axes(local, q, g, l, sy, h, r00, r45, r90, passes, error);
    if (error > tolerance) result.residual = error;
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
  if (c.damage_type != 0 && (d < 1.0 || c.erosion >= 2)) {
    double equivalent = von_mises_of(s), rate = 0.0;
    damage(d, his[his_damage2], s, equivalent, p, eps, ep, dep, rate, 0.0, ev, axes);
  }
  if (d >= 1.0 && c.erosion <= 1) {
    for (double& x : s) x = 0.0;
    p = failed_point_pressure(p);
    if (c.erosion == 1) result.failed = true;
  }
  store_stress(s, p, sig);
  his[his_ep] = ep;
  his[his_yield] = sy;
  his[his_damage] = d;
  his[his_yield_output] = sy;
  return result;
}

}  // namespace forming_r
