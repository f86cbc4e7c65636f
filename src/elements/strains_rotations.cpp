// Strain and rotation kernels: at every point F = R U (polar decomposition),
// the strain increment of the step from the change of U with the midpoint
// inverse stretch (the increment of ln U in the unrotated frame, engineering
// shears), and the total strain.
//
// Volumetric treatment per element: the linear hexahedron and prism set the
// volumetric strain of every point to ln(sum V / sum V0) of the element
// (mean dilatation); the quadratic tetrahedron replaces the volumetric
// increments of its points that keep at least half their initial volume by
// their volume-weighted mean.
//
// The per-element code is element_step_kernels.h's, shared with the one pass
// of a step (kinematics_strains_pass.cpp); this loop serves a call of the
// phase on its own.
#include "database/integration_point_state.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/element_step_kernels.h"

using namespace element_kernels;

namespace {

template <class T>
int64_t strains_kernel(const StrainArrays& a, int32_t count, uint8_t* marks) {
  int64_t marked = 0;
  const int32_t team = element_team(count, T::points, strains_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : marked) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    if (strains_element<T>(a, e, a.fail[e])) {
      marks[e] = 1;
      ++marked;
    }
  }
  return marked;
}

template <class T>
void run_strains() {
  const int32_t count = element_count[T::code];
  if (count <= 0) return;
  const StrainArrays a = strain_arrays<T>();
  uint8_t* marks = erosion_mark_row(T::code);
  if (strains_kernel<T>(a, count, marks) > 0)
    report_marked_erosions(T::code, erosion_negative_volume);
}

}  // namespace

void family_strains_and_rotations(int32_t family) {
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  with_family(family, [](auto traits) { run_strains<decltype(traits)>(); });
}
