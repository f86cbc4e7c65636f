// Kinematics kernels: for every point of every element the Jacobian of the
// current (or reference) configuration, its inverse and determinant, the
// point volume, the coordinate gradients and F = (current gradients) times
// (reference gradients), times F0 where an initial deformation gradient is
// given.
//
// A point whose volume is not positive (tetq: below 0.001 of its initial
// volume) takes its family's collapse branch; the element is marked and
// reported once after the loop (erosion code 5).
//
// The per-element code is element_step_kernels.h's, shared with the one pass
// of a step (kinematics_strains_pass.cpp); this loop serves the reference
// call of the set-up and a call of the phase on its own.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/element_step_kernels.h"
#include "state/run_control.h"

using namespace element_kernels;

namespace {

// Per family, the elements whose reference F is still to be written.
std::vector<uint8_t> deferred_reference_f[10];

template <class T, bool Defer>
int64_t kinematics_kernel(const KinematicsArrays& a, int32_t count, uint8_t* marks) {
  const bool time_zero = sim_time == 0.0;
  int64_t marked = 0;
  const int32_t team = element_team(count, T::points, kinematics_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : marked) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    if (kinematics_element<T, Defer>(a, e, time_zero)) {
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
  KinematicsArrays a = current_kinematics_arrays<T>();
  if (reference) {
    a.coord = ra + ip_node_ini_coord;
    a.dxi_dx = ra + *s.dxi_dy;
    a.inivol = ra + *s.volume;
  }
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
  // A family whose F the step does not keep has no reader of this one.
  if (!point_f_kept[T::code]) {
    std::vector<uint8_t>().swap(deferred);
    return;
  }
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
