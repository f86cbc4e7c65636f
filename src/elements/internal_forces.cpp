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
#include "elements/element_step_kernels.h"
#include "elements/force_gather.h"
#include "elements/point_gradients.h"
#include "maths/vector_routines.h"

using namespace element_kernels;

namespace {

template <class T>
void forces_kernel(const ForceArrays& a, int32_t count) {
  constexpr int N = T::nodes, P = T::points, G = T::grad;
  // Only the families that may form their gradients again have it (the
  // cubic hexahedron's would take 96 KB of stack).
  [[maybe_unused]] std::conditional_t<T::gradients_in_forces, PointsFastest<T>, char> fastest;
  if constexpr (T::gradients_in_forces) {
    if (a.dxi_dx == nullptr) points_fastest<T>(fastest);
  }

  const int32_t team = element_team(count, P, forces_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    double gs[T::gradients_in_forces ? G : 1][P];
    if constexpr (T::gradients_in_forces) {
      // A skipped element forms nothing: forces_element does not ask.
      if (a.dxi_dx == nullptr && !force_skipped<T>(a, e, a.fail[e])) {
        double x[3][N];
        gather_coords<N>(a.node + static_cast<int64_t>(e) * N, a.coord, x);
        element_point_gradients<T>(x, fastest, gs);
      }
    }
    const int64_t p0 = static_cast<int64_t>(e) * P;
    forces_element<T>(a, e, a.fail[e], [&](int k, double* scratch) -> const double* {
      if constexpr (T::gradients_in_forces) {
        if (a.dxi_dx == nullptr) {
          for (int i = 0; i < G; ++i) scratch[i] = gs[i][k];
          return scratch;
        }
      }
      return a.dxi_dx + (p0 + k) * G;
    });
  }
}

template <class T>
void run_forces() {
  const int32_t count = element_count[T::code];
  if (count <= 0) return;
  ensure_force_gather_lists();
  forces_kernel<T>(force_arrays<T>(bulk_viscosity_pressures(T::code)), count);
}

}  // namespace

void family_internal_forces(int32_t family) {
  realize_identity_point_matrices();
  with_family(family, [](auto traits) { run_forces<decltype(traits)>(); });
}
