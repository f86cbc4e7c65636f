/*
 * Forms an element's gradients in two stages: sums over the nodes of coordinate times local
 * derivative for all points together, then a Jacobian and its inverse for each point.
 * points_fastest must have filled the reordered table first, because the second routine reads its
 * derivatives there and takes only the volume factors from the family's rule.
 */
#include "elements/point_gradients.h"

#include "maths/tensor_kernels.h"

namespace element_kernels {

template <class T>
void points_fastest(PointsFastest<T>& out) {
  const auto& rule = T::rule();
  for (int k = 0; k < T::points; ++k)
    for (int c = 0; c < T::derivs; ++c)
      for (int n = 0; n < T::nodes; ++n) out.d[n][c][k] = rule.d[k][c][n];
}

template <class T>
void element_point_gradients(const double (&x)[3][T::nodes], const PointsFastest<T>& d,
                             double (&gs)[T::grad][T::points]) {
  constexpr int N = T::nodes, P = T::points, C = T::derivs, G = T::grad;
  constexpr Layout L = T::layout;
  const auto& rule = T::rule();
  double sd[C][3][P] = {};
  for (int n = 0; n < N; ++n)
    for (int c = 0; c < C; ++c)
      for (int i = 0; i < 3; ++i) {
        const double xn = x[i][n];
        for (int k = 0; k < P; ++k) sd[c][i][k] += xn * d.d[n][c][k];
      }
  KESTOVA_POINTS_SIDE_BY_SIDE
  for (int k = 0; k < P; ++k) {
    double s[C][3], j[9], b[9], det, g[G];
    for (int c = 0; c < C; ++c)
      for (int i = 0; i < 3; ++i) s[c][i] = sd[c][i][k];
    jacobian<L, C>(s, j);
    tensor_kernels::inverse_3x3(j, b, det);
    // This is the sign of the point volume. The gradients are formed regardless and replaced by
    // zeros afterwards, which keeps a branch out of the vector loop.
    const bool collapsed = det * rule.factor[k] <= 0.0;
    store_gradients<L>(b, g);
    for (int i = 0; i < G; ++i) gs[i][k] = collapsed ? 0.0 : g[i];
  }
}

#define KESTOVA_POINT_GRADIENTS(code)                                                        \
  template void points_fastest<Family<code>>(PointsFastest<Family<code>>&);              \
  template void element_point_gradients<Family<code>>(                                   \
      const double (&)[3][Family<code>::nodes], const PointsFastest<Family<code>>&,      \
      double (&)[Family<code>::grad][Family<code>::points]);
// A family needs its own line here, since the templates are defined only in this source; otherwise
// its callers do not link.
KESTOVA_POINT_GRADIENTS(2)
KESTOVA_POINT_GRADIENTS(4)
KESTOVA_POINT_GRADIENTS(8)
#undef KESTOVA_POINT_GRADIENTS

}  // namespace element_kernels
