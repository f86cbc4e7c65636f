// Internal force kernels: for every element f_a = sum over its points of
// V sigma grad N_a, with sigma = R sigma^ R^T the stored (unrotated) stress
// turned into the current frame. The linear hexahedron replaces the mean
// stress of each point by the element's volume-weighted mean stress. The
// default bulk viscosity q of a point (elements/bulk_viscosity.h) is taken
// off its mean stress here, before that averaging; it never enters the
// stored stress. Each element writes f_a into its own force rows;
// gather_element_forces subtracts them from the nodal forces.
//
// The coordinate gradients of a point are read from the step's kinematics
// or, for a family that does not keep them, formed again from the same
// coordinates by the same operations (the same bits; a collapsed point's
// are zero, as the kinematics leaves them).
#include <type_traits>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "elements/bulk_viscosity.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/force_gather.h"
#include "elements/point_gradients.h"
#include "maths/vector_routines.h"

using namespace element_kernels;

namespace {

struct ForceArrays {
  const int32_t* pid;
  const int32_t* fail;
  const double* volume;
  const double* stress;
  const double* dxi_dx;  // null: formed again from the coordinates
  const int32_t* node;
  const double* coord;
  const double* rmat;
  const double* bulk_q;  // per point; null: the family carries none
  double* rows;
  RigidParts rigid;
};

template <class T>
void forces_kernel(const ForceArrays& a, int32_t count) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  // Only the families that may form their gradients again have it (the
  // cubic hexahedron's would take 96 KB of stack).
  [[maybe_unused]] std::conditional_t<T::gradients_in_forces, PointsFastest<T>, char> fastest;
  if constexpr (T::gradients_in_forces) {
    if (a.dxi_dx == nullptr) points_fastest<T>(fastest);
  }

  const int32_t team = element_team(count, P, forces_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    double* rows = a.rows + static_cast<int64_t>(e) * N * 3;
    bool skip = false;
    if constexpr (T::force_skip_fail) skip = a.fail[e] == 1;
    if constexpr (T::force_skip_rigid) skip = skip || a.rigid(a.pid[e]);
    if (skip) {
      for (int i = 0; i < 3 * N; ++i) rows[i] = 0.0;
      continue;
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

    double gs[T::gradients_in_forces ? G : 1][P];
    if constexpr (T::gradients_in_forces) {
      if (a.dxi_dx == nullptr) {
        double x[3][N];
        gather_coords<N>(a.node + static_cast<int64_t>(e) * N, a.coord, x);
        element_point_gradients<T>(x, fastest, gs);
      }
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
      if constexpr (T::gradients_in_forces) {
        if (a.dxi_dx == nullptr) {
          double g[G];
          for (int i = 0; i < G; ++i) g[i] = gs[i][k];
          node_gradients<L, N, C>(g, rule.d[k], grad);
        } else {
          node_gradients<L, N, C>(a.dxi_dx + p * G, rule.d[k], grad);
        }
      } else {
        node_gradients<L, N, C>(a.dxi_dx + p * G, rule.d[k], grad);
      }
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
}

template <class T>
void run_forces() {
  const int32_t count = element_count[T::code];
  if (count <= 0) return;
  ensure_force_gather_lists();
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
  a.bulk_q = bulk_viscosity_pressures(T::code);
  a.rows = element_force_row(T::code, 1, T::nodes);
  a.rigid = rigid_parts();
  forces_kernel<T>(a, count);
}

}  // namespace

void family_internal_forces(int32_t family) {
  realize_identity_point_matrices();
  with_family(family, [](auto traits) { run_forces<decltype(traits)>(); });
}
