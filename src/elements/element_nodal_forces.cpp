// Nodal internal forces of a single hexahedron for the section output.
#include "database/integration_point_state.h"
#include "elements/element_nodal_forces.h"

#include "elements/element_kernels.h"
#include "maths/tensor_algebra.h"
#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"

using namespace element_kernels;

namespace {

template <int Code>
int32_t element_forces(int32_t element, double* out) {
  using T = Family<Code>;
  constexpr int N = T::nodes, P = T::points;
  for (int i = 0; i < 3 * N; ++i) out[i] = 0.0;
  const PhaseSegments& s = phase_segments[Code];
  const int64_t e = element - 1;
  if (ia[*s.fail + e] == 1) return 0;
  realize_identity_point_matrices();
  const auto& rule = T::rule();
  double x[3][N];
  gather_coords<N>(ia + *s.node + e * N, ra + ip_node_coord, x);
  const double* stress = ra + *s.stress + e * P * 6;
  const double* volume = ra + *s.volume + e * P;
  const double* rmat = ra + *s.rmat + e * P * 9;

  // The linear hexahedron carries the element's volume-weighted mean
  // stress at every point, as its internal-force kernel does.
  double shift[P] = {};
  if constexpr (T::mean_stress) {
    double m[P], weighted = 0.0, total = 0.0;
    for (int k = 0; k < P; ++k) {
      const double* sp = stress + k * 6;
      m[k] = (sp[0] + sp[1] + sp[2]) / 3.0;
      weighted += m[k] * volume[k];
      total += volume[k];
    }
    const double mean = total != 0.0 ? weighted / total : 0.0;
    for (int k = 0; k < P; ++k) shift[k] = mean - m[k];
  }

  for (int k = 0; k < P; ++k) {
    double d[3][3], j[9], g[9], det = 0.0;
    position_derivatives<N, 3>(x, rule.d[k], d);
    jacobian<Layout::natural, 3>(d, j);
    tensor_kernels::inverse_3x3(j, g, det);
    // A degenerate point has no gradients to integrate against.
    if (det == 0.0) continue;
    // The quadratic hexahedron weighs the current Jacobian; the others use
    // the stored point volume.
    const double v = Code == 4 ? rule.factor[k] * det : volume[k];
    double sig[6];
    rotate_sym_tensor(stress + k * 6, rmat + k * 9, sig, 0);
    sig[0] += shift[k];
    sig[1] += shift[k];
    sig[2] += shift[k];
    double grad[3][N];
    node_gradients<Layout::natural, N, 3>(g, rule.d[k], grad);
    for (int a = 0; a < N; ++a) {
      const double gx = grad[0][a], gy = grad[1][a], gz = grad[2][a];
      out[3 * a] += v * (sig[0] * gx + sig[3] * gy + sig[5] * gz);
      out[3 * a + 1] += v * (sig[3] * gx + sig[1] * gy + sig[4] * gz);
      out[3 * a + 2] += v * (sig[5] * gx + sig[4] * gy + sig[2] * gz);
    }
  }
  return 0;
}

}  // namespace

int32_t hexl_element_forces(int32_t element, double forces[24]) { return element_forces<2>(element, forces); }
int32_t hexq_element_forces(int32_t element, double forces[81]) { return element_forces<4>(element, forces); }
int32_t hexc_element_forces(int32_t element, double forces[192]) { return element_forces<6>(element, forces); }
