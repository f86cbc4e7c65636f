// The per-element bodies of the kinematics, the strains-and-rotations and
// the internal-force kernels, one template per family (element_kernels.h),
// shared by the separate phase loops (element_kinematics.cpp,
// strains_rotations.cpp, internal_forces.cpp) and by the one-pass loops of a
// step (kinematics_strains_pass.cpp, element_pass.cpp), so the forms compute
// the same values with the same operations in the same order.
#pragma once

#include <cmath>
#include <cstdint>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "elements/element_kernels.h"
#include "elements/force_gather.h"
#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"

namespace element_kernels {

struct KinematicsArrays {
  const int32_t* node;
  const int32_t* pid;
  const int32_t* fail;
  const int32_t* inifmat_flg;
  const double* coord;
  // The reference call passes one array for dxi_dx and dxi_dy, and one for
  // volume and inivol: none of these may be declared restrict. dxi_dx null:
  // the gradients are not stored (the forces form them again).
  double* dxi_dx;
  const double* dxi_dy;
  double* volume;
  const double* inivol;
  double* fmat;
  const double* ini_fmat;
  double* esize;
  const double* size_sf;
  // Reference call only: one mark per element, set where the element's F is
  // left for its first reader (null: F written for every element).
  uint8_t* f_deferred;
  // The rigid parts, taken once per call.
  RigidParts rigid;
};

// The current configuration's arrays of a family (the step's call).
template <class T>
KinematicsArrays current_kinematics_arrays() {
  const PhaseSegments& s = phase_segments[T::code];
  KinematicsArrays a;
  a.node = ia + *s.node;
  a.pid = ia + *s.pid;
  a.fail = ia + *s.fail;
  a.inifmat_flg = ia + *s.inifmat_flg;
  a.coord = ra + ip_node_coord;
  a.dxi_dy = ra + *s.dxi_dy;
  a.dxi_dx = ra + *s.dxi_dx;
  a.volume = ra + *s.volume;
  a.inivol = ra + *s.inivol;
  a.fmat = ra + *s.fmat;
  a.ini_fmat = ra + *s.ini_fmat;
  a.esize = ra + *s.esize;
  a.size_sf = ra + *s.size_sf;
  a.f_deferred = nullptr;
  a.rigid = rigid_parts();
  return a;
}

// Kinematics of element e (0-based): point volumes, coordinate gradients, F
// (times F0 where given) into f_rows, nine values a point. The gradients go
// into g_rows (T::grad values a point) when given, else into a.dxi_dx.
// Returns true when the element failed (a collapsed point) and is to be
// reported. Defer: the reference call that may leave F to its first reader
// (a.f_deferred set); the step's call is compiled without that path.
template <class T, bool Defer>
inline bool kinematics_element(const KinematicsArrays& a, int32_t e, bool time_zero, double* f_rows,
                               double* g_rows) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  if (T::code == 7 ? a.fail[e] != 0 : a.fail[e] == 1) return false;
  if constexpr (T::kin_skip_rigid) {
    if (!time_zero && a.rigid(a.pid[e])) return false;
  }
  double x[3][N];
  gather_coords<N>(a.node + static_cast<int64_t>(e) * N, a.coord, x);
  const bool has_f0 = a.inifmat_flg[e] == 1;
  // An element whose points all take the ordinary branch, without an
  // initial F, leaves its F to the first reader: F is then (reference
  // gradients) times their inverse, which that reader recomputes bit for
  // bit (realize_reference_deformation_gradients).
  const bool may_defer = Defer && !has_f0;
  double f_ordinary[Defer ? P : 1][9];
  bool ordinary[Defer ? P : 1] = {};  // F held in f_ordinary
  bool failed = false;
  double raw_sum = 0.0, added = 0.0;  // tetq volume correction
  double size_e = 1e-20;               // hexc element size

  for (int k = 0; k < P; ++k) {
    const int64_t p = static_cast<int64_t>(e) * P + k;
    double s[C][3], j[9], b[9], det;
    position_derivatives<N, C>(x, rule.d[k], s);
    jacobian<L, C>(s, j);
    tensor_kernels::inverse_3x3(j, b, det);
    const double v = det * rule.factor[k];
    double g_unstored[G];
    double* g = g_rows != nullptr ? g_rows + k * G : a.dxi_dx != nullptr ? a.dxi_dx + p * G : g_unstored;
    double* f_out = f_rows + k * 9;
    double f[9];

    if constexpr (T::esize) {
      const double* sf = a.size_sf + static_cast<int64_t>(e) * 4;
      for (int i = 0; i < 3; ++i) {
        const double q = (b[i] * b[i] + b[i + 3] * b[i + 3] + b[i + 6] * b[i + 6]) /
                         ((sf[i] + 1.0) * sf[3]);
        size_e = std::fmax(size_e, q);
      }
    }

    if constexpr (T::collapse == Collapse::tetl) {
      if (det <= 0.0) {
        failed = true;
        continue;
      }
    } else if constexpr (T::collapse == Collapse::tetq) {
      const double floor = 0.001 * a.inivol[p];
      raw_sum += v;
      if (v <= floor) {
        failed = true;
        added += floor - v;
        a.volume[p] = floor;
        for (int i = 0; i < G; ++i) g[i] = 0.0;
        deformation_gradient<L, C>(s, j, a.dxi_dy + p * G, f);
        if (has_f0) right_multiply(f, a.ini_fmat + p * 9);
        for (int i = 0; i < 9; ++i) f_out[i] = f[i];
        continue;
      }
    } else if constexpr (T::collapse == Collapse::tetc) {
      if (det <= 0.0) {
        failed = true;
        for (int i = 0; i < G; ++i) g[i] = 0.0;
        set_identity(f_out);
        continue;
      }
    } else {
      if (v <= 0.0) {
        failed = true;
        a.volume[p] = 1e-12 * a.inivol[p];
        for (int i = 0; i < G; ++i) g[i] = 0.0;
        if constexpr (T::collapse == Collapse::hexc) break;
        set_identity(f);
        if (has_f0) right_multiply(f, a.ini_fmat + p * 9);
        for (int i = 0; i < 9; ++i) f_out[i] = f[i];
        continue;
      }
    }

    a.volume[p] = v;
    store_gradients<L>(b, g);
    deformation_gradient<L, C>(s, j, a.dxi_dy + p * G, f);
    if constexpr (Defer) {
      if (may_defer) {
        ordinary[k] = true;
        for (int i = 0; i < 9; ++i) f_ordinary[k][i] = f[i];
        continue;
      }
    }
    if (has_f0) right_multiply(f, a.ini_fmat + p * 9);
    for (int i = 0; i < 9; ++i) f_out[i] = f[i];
  }
  if constexpr (Defer) {
    bool all_ordinary = may_defer;
    for (int k = 0; k < P; ++k) all_ordinary = all_ordinary && ordinary[k];
    if (all_ordinary) {
      a.f_deferred[e] = 1;
    } else {
      // A point took a collapse branch, which wrote its own F: the
      // ordinary points' F go in now.
      for (int k = 0; k < P; ++k) {
        if (!ordinary[k]) continue;
        for (int i = 0; i < 9; ++i) f_rows[k * 9 + i] = f_ordinary[k][i];
      }
    }
  }

  if constexpr (T::collapse == Collapse::tetq) {
    // The floored points keep the element's raw total volume. In the
    // set-up call the floor is 0 (no initial volume yet): an element whose
    // points are all inverted then keeps volumes of 0 rather than 0 / 0,
    // and the mass set-up stops on its volume.
    const double kept = raw_sum + added;
    if (added != 0.0 && kept > 0.0) {
      const double scale = raw_sum / kept;
      for (int k = 0; k < P; ++k) a.volume[static_cast<int64_t>(e) * P + k] *= scale;
    }
    if (raw_sum < 0.0) failed = true;
  }
  if constexpr (T::esize) a.esize[e] = 1.4 / std::sqrt(size_e);
  if constexpr (T::collapse == Collapse::hexc) {
    if (time_zero) failed = false;
  }
  return failed;
}

// The same, the gradients into the family's table (none where a.dxi_dx is
// null).
template <class T, bool Defer>
inline bool kinematics_element(const KinematicsArrays& a, int32_t e, bool time_zero, double* f_rows) {
  return kinematics_element<T, Defer>(a, e, time_zero, f_rows, nullptr);
}

// The same, F into the family's table.
template <class T, bool Defer>
inline bool kinematics_element(const KinematicsArrays& a, int32_t e, bool time_zero) {
  return kinematics_element<T, Defer>(a, e, time_zero, a.fmat + static_cast<int64_t>(e) * T::points * 9);
}

struct StrainArrays {
  const int32_t* pid;
  const int32_t* fail;
  const double* fmat;
  double* rmat;
  double* umat;
  double* strain;
  double* deps;
  const double* volume;
  const double* inivol;
  RigidParts rigid;
};

template <class T>
StrainArrays strain_arrays() {
  const PhaseSegments& s = phase_segments[T::code];
  StrainArrays a;
  a.pid = ia + *s.pid;
  a.fail = ia + *s.fail;
  a.fmat = ra + *s.fmat;
  a.rmat = ra + *s.rmat;
  a.umat = ra + *s.umat;
  a.strain = ra + *s.strain;
  a.deps = ra + *s.deps;
  a.volume = ra + *s.volume;
  a.inivol = ra + *s.inivol;
  a.rigid = rigid_parts();
  return a;
}

// Strains and rotations of element e (0-based) whose failure flag reads
// `fail`, its points' F read from f_rows (nine values a point): at every
// point F = R U, the strain increment and the total strain, with the
// family's volumetric treatment. Returns true when the element is to be
// reported (a mean dilatation whose volume ratio is not positive).
template <class T>
inline bool strains_element(const StrainArrays& a, int32_t e, int32_t fail, const double* f_rows) {
  constexpr int P = T::points;
  const int64_t p0 = static_cast<int64_t>(e) * P;
  bool skip = false;
  if constexpr (T::str_skip_fail) skip = fail == 1;
  if constexpr (T::str_skip_rigid) skip = skip || a.rigid(a.pid[e]);
  if (skip) {
    if constexpr (T::str_zero_deps)
      for (int64_t i = 0; i < 6 * P; ++i) a.deps[p0 * 6 + i] = 0.0;
    return false;
  }

  double eps_old[T::volumetric == Volumetric::mean_dilatation ? P : 1][6];
  for (int k = 0; k < P; ++k) {
    if constexpr (T::volumetric == Volumetric::mean_dilatation)
      for (int i = 0; i < 6; ++i) eps_old[k][i] = a.strain[(p0 + k) * 6 + i];
  }
  // The points are independent and their work has no branches: one point
  // per vector lane. The point values go through tables of one row per
  // component (a lane reads consecutive values), both ways. (GCC 12 makes
  // the arrays declared in an `omp simd` body into per-lane arrays that it
  // then fails to vectorise; `ivdep` leaves them to be kept in registers.)
  double fs[9][P], us[6][P], rs[9][P], ds[6][P];
  for (int k = 0; k < P; ++k) {
    for (int i = 0; i < 9; ++i) fs[i][k] = f_rows[k * 9 + i];
    for (int i = 0; i < 6; ++i) us[i][k] = a.umat[(p0 + k) * 6 + i];
  }
  KESTOVA_POINTS_SIDE_BY_SIDE
  for (int k = 0; k < P; ++k) {
    // The old inverse stretch follows from the old stretch: cheaper than
    // storing U^-1 with U and reading it back at the next step.
    double u_old[6], ui_old[6], f[9], r[9], u[6], ui[6], d[6];
    for (int i = 0; i < 6; ++i) u_old[i] = us[i][k];
    for (int i = 0; i < 9; ++i) f[i] = fs[i][k];
    tensor_kernels::symmetric_inverse(u_old, ui_old);
    tensor_kernels::polar_decomposition(f, r, u, ui);
    strain_increment_midpoint(u, u_old, ui, ui_old, d);
    for (int i = 0; i < 9; ++i) rs[i][k] = r[i];
    for (int i = 0; i < 6; ++i) us[i][k] = u[i];
    for (int i = 0; i < 6; ++i) ds[i][k] = d[i];
  }
  for (int k = 0; k < P; ++k) {
    for (int i = 0; i < 9; ++i) a.rmat[(p0 + k) * 9 + i] = rs[i][k];
    for (int i = 0; i < 6; ++i) a.umat[(p0 + k) * 6 + i] = us[i][k];
    for (int i = 0; i < 6; ++i) a.deps[(p0 + k) * 6 + i] = ds[i][k];
  }

  if constexpr (T::volumetric == Volumetric::averaged) {
    double sum_v = 0.0, sum_theta = 0.0;
    bool active[P];
    for (int k = 0; k < P; ++k) {
      const int64_t p = p0 + k;
      const double* d = a.deps + p * 6;
      active[k] = !(a.volume[p] < 0.5 * a.inivol[p]);
      sum_v += a.volume[p];
      if (active[k]) sum_theta += (d[0] + d[1] + d[2]) * a.volume[p];
    }
    const double mean = sum_theta / sum_v;
    for (int k = 0; k < P; ++k) {
      if (!active[k]) continue;
      double* d = a.deps + (p0 + k) * 6;
      const double c = (mean - (d[0] + d[1] + d[2])) / 3.0;
      d[0] += c;
      d[1] += c;
      d[2] += c;
    }
  }

  for (int64_t i = 0; i < 6 * P; ++i) a.strain[p0 * 6 + i] += a.deps[p0 * 6 + i];

  if constexpr (T::volumetric == Volumetric::mean_dilatation) {
    double sum_v = 0.0, sum_v0 = 0.0;
    for (int k = 0; k < P; ++k) {
      sum_v += a.volume[p0 + k];
      sum_v0 += a.inivol[p0 + k];
    }
    const double ratio = sum_v / sum_v0;
    // No logarithm of a collapsed element: it erodes with the strains it
    // has.
    if (!(ratio > 0.0)) return true;
    const double theta = std::log(ratio);
    for (int k = 0; k < P; ++k) {
      double* eps = a.strain + (p0 + k) * 6;
      double* d = a.deps + (p0 + k) * 6;
      const double c = (theta - (eps[0] + eps[1] + eps[2])) / 3.0;
      eps[0] += c;
      eps[1] += c;
      eps[2] += c;
      const int components = T::code == 7 ? 6 : 3;
      for (int i = 0; i < components; ++i) d[i] = eps[i] - eps_old[k][i];
    }
  }
  return false;
}

// The same, F read from the family's table.
template <class T>
inline bool strains_element(const StrainArrays& a, int32_t e, int32_t fail) {
  return strains_element<T>(a, e, fail, a.fmat + static_cast<int64_t>(e) * T::points * 9);
}

struct ForceArrays {
  const int32_t* pid;
  const int32_t* fail;
  const double* volume;
  const double* stress;
  const double* dxi_dx;  // null: the gradients come from elsewhere
  const int32_t* node;
  const double* coord;
  const double* rmat;
  const double* bulk_q;  // per point; null: the family carries none
  double* rows;
  RigidParts rigid;
};

// The family's arrays of the forces, with the points' bulk viscosity
// pressures bulk_q (null: none); dxi_dx null where the family's table of
// the gradients is not kept.
template <class T>
ForceArrays force_arrays(const double* bulk_q) {
  const PhaseSegments& s = phase_segments[T::code];
  ForceArrays a;
  a.pid = ia + *s.pid;
  a.fail = ia + *s.fail;
  a.volume = ra + *s.volume;
  a.stress = ra + *s.stress;
  a.dxi_dx = T::gradients_in_forces && !point_gradients_kept[T::code] ? nullptr : ra + *s.dxi_dx;
  a.node = ia + *s.node;
  a.coord = ra + ip_node_coord;
  a.rmat = ra + *s.rmat;
  a.bulk_q = bulk_q;
  a.rows = element_force_row(T::code, 1, T::nodes);
  a.rigid = rigid_parts();
  return a;
}

// Whether element e (0-based), whose failure flag reads `fail`, applies no
// forces: its rows are zero.
template <class T>
inline bool force_skipped(const ForceArrays& a, int32_t e, int32_t fail) {
  bool skip = false;
  if constexpr (T::force_skip_fail) skip = fail == 1;
  if constexpr (T::force_skip_rigid) skip = skip || a.rigid(a.pid[e]);
  return skip;
}

// Internal forces of element e (0-based) whose failure flag reads `fail`
// into its force rows: f_a = sum over its points of V sigma grad N_a, sigma
// the stored stress turned by R, less the point's bulk viscosity q, the
// linear hexahedron's mean stress the element's volume-weighted mean.
// gradient_of(k, scratch) gives point k's coordinate gradients (T::grad
// values), in scratch or elsewhere.
template <class T, class GradientOf>
inline void forces_element(const ForceArrays& a, int32_t e, int32_t fail, GradientOf&& gradient_of) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  double* rows = a.rows + static_cast<int64_t>(e) * N * 3;
  if (force_skipped<T>(a, e, fail)) {
    for (int i = 0; i < 3 * N; ++i) rows[i] = 0.0;
    return;
  }
  const int64_t p0 = static_cast<int64_t>(e) * P;

  const double* q = a.bulk_q != nullptr ? a.bulk_q + p0 : nullptr;
  double mean_shift[P] = {};
  if constexpr (T::mean_stress) {
    double weighted = 0.0, total = 0.0;
    double m[P];
    for (int k = 0; k < P; ++k) {
      const double* s = a.stress + (p0 + k) * 6;
      m[k] = (s[0] + s[1] + s[2]) / 3.0;
      const double acting = q != nullptr ? m[k] - q[k] : m[k];
      weighted += acting * a.volume[p0 + k];
      total += a.volume[p0 + k];
    }
    const double mean = weighted / total;
    for (int k = 0; k < P; ++k) mean_shift[k] = mean - m[k];
  } else if (q != nullptr) {
    for (int k = 0; k < P; ++k) mean_shift[k] = -q[k];
  }

  double f[3][N] = {};
  for (int k = 0; k < P; ++k) {
    const int64_t p = p0 + k;
    double s[6];
    rotate_sym_tensor(a.stress + p * 6, a.rmat + p * 9, s, 0);
    if (T::mean_stress || q != nullptr) {
      s[0] += mean_shift[k];
      s[1] += mean_shift[k];
      s[2] += mean_shift[k];
    }
    const double v = a.volume[p];
    const double s11 = v * s[0], s22 = v * s[1], s33 = v * s[2];
    const double s12 = v * s[3], s23 = v * s[4], s13 = v * s[5];
    double grad[3][N];
    double scratch[G];
    node_gradients<L, N, C>(gradient_of(k, scratch), rule.d[k], grad);
    for (int n = 0; n < N; ++n) {
      const double gx = grad[0][n], gy = grad[1][n], gz = grad[2][n];
      f[0][n] += s11 * gx + s12 * gy + s13 * gz;
      f[1][n] += s12 * gx + s22 * gy + s23 * gz;
      f[2][n] += s13 * gx + s23 * gy + s33 * gz;
    }
  }
  for (int n = 0; n < N; ++n) {
    rows[3 * n] = f[0][n];
    rows[3 * n + 1] = f[1][n];
    rows[3 * n + 2] = f[2][n];
  }
}

}  // namespace element_kernels
