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
#include <cmath>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "maths/tensor_algebra.h"
#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"

using namespace element_kernels;

namespace {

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
int64_t strains_kernel(const StrainArrays& a, int32_t count, uint8_t* marks) {
  constexpr int P = T::points;
  int64_t marked = 0;

  const int32_t team = element_team(count, P, strains_ns_per_point);
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : marked) num_threads(team) if (team > 1)
  for (int32_t e = 0; e < count; ++e) {
    const int64_t p0 = static_cast<int64_t>(e) * P;
    bool skip = false;
    if constexpr (T::str_skip_fail) skip = a.fail[e] == 1;
    if constexpr (T::str_skip_rigid) skip = skip || a.rigid(a.pid[e]);
    if (skip) {
      if constexpr (T::str_zero_deps)
        for (int64_t i = 0; i < 6 * P; ++i) a.deps[p0 * 6 + i] = 0.0;
      continue;
    }

    double eps_old[T::volumetric == Volumetric::mean_dilatation ? P : 1][6];
    for (int k = 0; k < P; ++k) {
      const int64_t p = p0 + k;
      // The old inverse stretch follows from the old stretch: cheaper than
      // storing U^-1 with U and reading it back at the next step.
      double u_old[6], ui_old[6], ui[6];
      for (int i = 0; i < 6; ++i) u_old[i] = a.umat[p * 6 + i];
      tensor_kernels::symmetric_inverse(u_old, ui_old);
      if constexpr (T::volumetric == Volumetric::mean_dilatation)
        for (int i = 0; i < 6; ++i) eps_old[k][i] = a.strain[p * 6 + i];
      double* u = a.umat + p * 6;
      tensor_kernels::polar_decomposition(a.fmat + p * 9, a.rmat + p * 9, u, ui);
      strain_increment_midpoint(u, u_old, ui, ui_old, a.deps + p * 6);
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
      if (!(ratio > 0.0)) {
        // No logarithm of a collapsed element: it erodes with the strains
        // it has.
        marks[e] = 1;
        ++marked;
        continue;
      }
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
  }
  return marked;
}

template <class T>
void run_strains() {
  const int32_t count = element_count[T::code];
  if (count <= 0) return;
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
