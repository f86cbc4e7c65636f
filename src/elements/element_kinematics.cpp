// Kinematics kernels: for every point of every element the Jacobian of the
// current (or reference) configuration, its inverse and determinant, the
// point volume, the coordinate gradients and F = (current gradients) times
// (reference gradients), times F0 where an initial deformation gradient is
// given.
//
// A point whose volume is not positive (tetq: below 0.001 of its initial
// volume) takes its family's collapse branch; the element is marked and
// reported once after the loop (erosion code 5).
#include <cmath>

#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "numerics/tensor_algebra.h"
#include "numerics/tensor_kernels.h"
#include "run/run_control.h"

using namespace element_kernels;

namespace {

struct KinematicsArrays {
  const int32_t* node;
  const int32_t* pid;
  const int32_t* fail;
  const int32_t* inifmat_flg;
  const double* coord;
  // The reference call passes one array for dxi_dx and dxi_dy, and one for
  // volume and inivol: none of these may be declared restrict.
  double* dxi_dx;
  const double* dxi_dy;
  double* volume;
  const double* inivol;
  double* fmat;
  const double* ini_fmat;
  double* esize;
  const double* size_sf;
};

template <class T>
int64_t kinematics_kernel(const KinematicsArrays& a, int32_t count, uint8_t* marks) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  const bool time_zero = sim_time == 0.0;
  int64_t marked = 0;

#pragma omp parallel for schedule(dynamic, 16) reduction(+ : marked) if (count > parallel_threshold)
  for (int32_t e = 0; e < count; ++e) {
    if (T::code == 7 ? a.fail[e] != 0 : a.fail[e] == 1) continue;
    if constexpr (T::kin_skip_rigid) {
      if (!time_zero && rigid_part(a.pid[e])) continue;
    }
    double x[3][N];
    gather_coords<N>(a.node + static_cast<int64_t>(e) * N, a.coord, x);
    const bool has_f0 = a.inifmat_flg[e] == 1;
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
      double* g = a.dxi_dx + p * G;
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
          for (int i = 0; i < 9; ++i) a.fmat[p * 9 + i] = f[i];
          continue;
        }
      } else if constexpr (T::collapse == Collapse::tetc) {
        if (det <= 0.0) {
          failed = true;
          for (int i = 0; i < G; ++i) g[i] = 0.0;
          set_identity(a.fmat + p * 9);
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
          for (int i = 0; i < 9; ++i) a.fmat[p * 9 + i] = f[i];
          continue;
        }
      }

      a.volume[p] = v;
      store_gradients<L>(b, g);
      deformation_gradient<L, C>(s, j, a.dxi_dy + p * G, f);
      if (has_f0) right_multiply(f, a.ini_fmat + p * 9);
      for (int i = 0; i < 9; ++i) a.fmat[p * 9 + i] = f[i];
    }

    if constexpr (T::collapse == Collapse::tetq) {
      // The floored points keep the element's raw total volume.
      if (added != 0.0) {
        const double scale = raw_sum / (raw_sum + added);
        for (int k = 0; k < P; ++k) a.volume[static_cast<int64_t>(e) * P + k] *= scale;
      }
      if (raw_sum < 0.0) failed = true;
    }
    if constexpr (T::esize) a.esize[e] = 1.4 / std::sqrt(size_e);
    if constexpr (T::collapse == Collapse::hexc) {
      if (time_zero) failed = false;
    }
    if (failed) {
      marks[e] = 1;
      ++marked;
    }
  }
  return marked;
}

template <class T>
void run_kinematics(KinematicsSource source) {
  const int32_t count = element_count[T::code];
  const PhaseSegments& s = phase_segments[T::code];
  const bool reference = source == KinematicsSource::reference;
  KinematicsArrays a;
  a.node = ia + *s.node;
  a.pid = ia + *s.pid;
  a.fail = ia + *s.fail;
  a.inifmat_flg = ia + *s.inifmat_flg;
  a.coord = ra + (reference ? ip_node_ini_coord : ip_node_coord);
  a.dxi_dy = ra + *s.dxi_dy;
  a.dxi_dx = ra + (reference ? *s.dxi_dy : *s.dxi_dx);
  a.volume = ra + *s.volume;
  a.inivol = ra + (reference ? *s.volume : *s.inivol);
  a.fmat = ra + *s.fmat;
  a.ini_fmat = ra + *s.ini_fmat;
  a.esize = ra + *s.esize;
  a.size_sf = ra + *s.size_sf;
  if (count <= 0) return;
  uint8_t* marks = erosion_mark_row(T::code);
  if (kinematics_kernel<T>(a, count, marks) > 0)
    report_marked_erosions(T::code, erosion_negative_volume);
}

}  // namespace

void family_kinematics(int32_t family, KinematicsSource source) {
  with_family(family, [&](auto traits) { run_kinematics<decltype(traits)>(source); });
}
