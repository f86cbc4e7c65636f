// Kinematics kernels: for every point of every element the Jacobian of the
// current (or reference) configuration, its inverse and determinant, the
// point volume, the coordinate gradients and F = (current gradients) times
// (reference gradients), times F0 where an initial deformation gradient is
// given.
//
// A point whose volume is not positive (tetq: below 0.001 of its initial
// volume) takes its family's collapse branch; the element is marked and
// reported once after the loop (erosion code 5).
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "maths/tensor_algebra.h"
#include "maths/tensor_kernels.h"
#include "state/run_control.h"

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
  // Reference call only: one mark per element, set where the element's F is
  // left for its first reader (null: F written for every element).
  uint8_t* f_deferred;
  // The rigid parts, taken once per call.
  RigidParts rigid;
};

// Per family, the elements whose reference F is still to be written.
std::vector<uint8_t> deferred_reference_f[10];

// Defer: the reference call that may leave F to its first reader (a.f_deferred
// set); the step's call is compiled without that path.
template <class T, bool Defer>
int64_t kinematics_kernel(const KinematicsArrays& a, int32_t count, uint8_t* marks) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  const bool time_zero = sim_time == 0.0;
  int64_t marked = 0;

  const int32_t team = element_team(count, P, kinematics_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : marked) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    if (T::code == 7 ? a.fail[e] != 0 : a.fail[e] == 1) continue;
    if constexpr (T::kin_skip_rigid) {
      if (!time_zero && a.rigid(a.pid[e])) continue;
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
      if constexpr (Defer) {
        if (may_defer) {
          ordinary[k] = true;
          for (int i = 0; i < 9; ++i) f_ordinary[k][i] = f[i];
          continue;
        }
      }
      if (has_f0) right_multiply(f, a.ini_fmat + p * 9);
      for (int i = 0; i < 9; ++i) a.fmat[p * 9 + i] = f[i];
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
          const int64_t p = static_cast<int64_t>(e) * P + k;
          for (int i = 0; i < 9; ++i) a.fmat[p * 9 + i] = f_ordinary[k][i];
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
  a.f_deferred = nullptr;
  a.rigid = rigid_parts();
  if (reference) deferred_reference_f[T::code].assign(static_cast<size_t>(std::max(count, 0)), 0);
  if (count <= 0) return;
  if (reference) {
    a.f_deferred = deferred_reference_f[T::code].data();
    reference_f_pending = true;
    reference_f_realizer = realize_reference_deformation_gradients;
  }
  uint8_t* marks = erosion_mark_row(T::code);
  const int64_t marked = reference ? kinematics_kernel<T, true>(a, count, marks)
                                   : kinematics_kernel<T, false>(a, count, marks);
  if (marked > 0)
    report_marked_erosions(T::code, erosion_negative_volume);
}

// F of the elements the reference call left, from the initial coordinates
// and the stored reference gradients, as that call formed it.
template <class T>
void write_deferred_reference_f() {
  std::vector<uint8_t>& deferred = deferred_reference_f[T::code];
  const int32_t count = static_cast<int32_t>(deferred.size());
  // Marks of another model (a test's fresh database) are not this one's.
  if (count == 0 || count != element_count[T::code]) return;
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  const PhaseSegments& seg = phase_segments[T::code];
  const int32_t* node = ia + *seg.node;
  const double* coord = ra + ip_node_ini_coord;
  const double* dxi_dy = ra + *seg.dxi_dy;
  double* fmat = ra + *seg.fmat;
  const uint8_t* marked = deferred.data();
  const int32_t team = element_team(count, P, kinematics_ns_per_point);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    if (marked[e] == 0) continue;
    double x[3][N];
    gather_coords<N>(node + static_cast<int64_t>(e) * N, coord, x);
    for (int k = 0; k < P; ++k) {
      const int64_t p = static_cast<int64_t>(e) * P + k;
      double s[C][3], j[9], f[9];
      position_derivatives<N, C>(x, rule.d[k], s);
      jacobian<L, C>(s, j);
      deformation_gradient<L, C>(s, j, dxi_dy + p * G, f);
      for (int i = 0; i < 9; ++i) fmat[p * 9 + i] = f[i];
    }
  }
  std::vector<uint8_t>().swap(deferred);
}

}  // namespace

void realize_reference_deformation_gradients() {
  if (!reference_f_pending) return;
  reference_f_pending = false;
  for (int32_t f = 1; f <= 9; ++f)
    with_family(f, [](auto traits) { write_deferred_reference_f<decltype(traits)>(); });
}

void family_kinematics(int32_t family, KinematicsSource source) {
  // The current call skips failed elements, whose F stays the reference one.
  if (source == KinematicsSource::current) realize_reference_deformation_gradients();
  with_family(family, [&](auto traits) { run_kinematics<decltype(traits)>(source); });
}
