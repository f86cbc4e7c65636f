/*
 * Recomputes the geometry of single elements from the current node coordinates, point by point.
 * All routines go through point_geometry and combine its result with stored values in the work
 * arrays ia and ra, at the offsets phase_segments holds for the family. The volume ratio and the
 * current F only read those arrays, while the re-geometry, and for family 2 the activation
 * routine, also write to them.
 */
#include "elements/reference_reset.h"

#include <cmath>

#include "elements/element_phases.h"
#include "elements/element_kernels.h"
#include "maths/tensor_algebra.h"

using namespace element_kernels;

namespace {

template <class T>
struct PointGeometry {
  double s[T::derivs][3];
  double j[9];
  double b[9];
  double det;
};

// Derivative sums, Jacobian, inverse and determinant of point k (0-based)
// of element e (0-based) at the current coordinates.
template <class T>
void point_geometry(int32_t e, int k, PointGeometry<T>& out) {
  constexpr int N = T::nodes;
  double x[3][N];
  gather_coords<N>(ia + *phase_segments[T::code].node + static_cast<int64_t>(e) * N,
                   ra + ip_node_coord, x);
  position_derivatives<N, T::derivs>(x, T::rule().d[k], out.s);
  jacobian<T::layout, T::derivs>(out.s, out.j);
  INV_3X3(out.j, out.b, &out.det);
}

// Point `point` (1-based) of element e (0-based): its geometry at the
// current coordinates and its index among the family's points.
template <class T>
int64_t current_point(int32_t e, int32_t point, PointGeometry<T>& g) {
  // A family with one point ignores the point argument. Otherwise element 2 (0-based) and point 3
  // of an 8-point family give k = 2 and index 2 * 8 + 2 = 18.
  const int k = T::points == 1 ? 0 : point - 1;
  point_geometry<T>(e, k, g);
  return static_cast<int64_t>(e) * T::points + k;
}

template <class T>
void point_fmat(int32_t e, int32_t point, double* f, int32_t apply) {
  const PhaseSegments& seg = phase_segments[T::code];
  PointGeometry<T> g;
  const int64_t p = current_point<T>(e, point, g);
  double out[9];
  deformation_gradient<T::layout, T::derivs>(g.s, g.j, ra + *seg.dxi_dy + p * T::grad, out);
  if constexpr (T::code == 2) ra[*seg.inivol + p] = g.det;
  if (apply == 1 && ia[*seg.inifmat_flg + e] == 1) right_multiply(out, ra + *seg.ini_fmat + p * 9);
  for (int i = 0; i < 9; ++i) f[i] = out[i];
}

template <class T>
void current_f(int32_t e, int32_t point, double* f) {
  const PhaseSegments& seg = phase_segments[T::code];
  PointGeometry<T> g;
  const int64_t p = current_point<T>(e, point, g);
  double out[9];
  // The product is the point volume. Families with another collapse mode skip this test and get F
  // as computed, whatever the sign of det J.
  const bool collapsed = (T::collapse == Collapse::point || T::collapse == Collapse::tetc) &&
                         g.det * T::rule().factor[T::points == 1 ? 0 : point - 1] <= 0.0;
  if (collapsed) {
    for (int i = 0; i < 9; ++i) out[i] = i % 4 == 0 ? 1.0 : 0.0;
  } else {
    deformation_gradient<T::layout, T::derivs>(g.s, g.j, ra + *seg.dxi_dy + p * T::grad, out);
  }
  // A collapsed point of the tetc mode keeps the bare identity; in every other case an initial
  // deformation gradient still multiplies from the right.
  if (T::collapse != Collapse::tetc || !collapsed)
    if (ia[*seg.inifmat_flg + e] == 1) right_multiply(out, ra + *seg.ini_fmat + p * 9);
  for (int i = 0; i < 9; ++i) f[i] = out[i];
}

// The re-geometry of one cubic element; ratio of the new to the old volume.
template <class T>
void reset_geometry(int32_t e, double& ratio) {
  const PhaseSegments& seg = phase_segments[T::code];
  if (ia[*seg.fail + e] == 1) return;
  double v_new = 0.0, v_old = 0.0, size_e = 1e-20;
  for (int k = 0; k < T::points; ++k) {
    const int64_t p = static_cast<int64_t>(e) * T::points + k;
    PointGeometry<T> g;
    point_geometry<T>(e, k, g);
    const double v = g.det * T::rule().factor[k];
    v_new += v;
    // The stored volume has to be added to the old sum before the next line overwrites it.
    v_old += ra[*seg.volume + p];
    ra[*seg.volume + p] = v;
    store_gradients<T::layout>(g.b, ra + *seg.dxi_dx + p * T::grad);
    double m[9], m_inv[9], det_m;
    deformation_gradient<T::layout, T::derivs>(g.s, g.j, ra + *seg.dxi_dy + p * T::grad, m);
    // m is the new shape relative to the stored reference gradients. With F0 = inverse(m) * F, the
    // next product m * F0 gives back the old F, so fmat itself stays untouched.
    INV_3X3(m, m_inv, &det_m);
    double f0[9];
    for (int i = 0; i < 9; ++i) f0[i] = m_inv[i];
    right_multiply(f0, ra + *seg.fmat + p * 9);
    for (int i = 0; i < 9; ++i) ra[*seg.ini_fmat + p * 9 + i] = f0[i];
    for (int i = 0; i < 3; ++i)
      size_e = std::fmax(size_e, g.b[i] * g.b[i] + g.b[i + 3] * g.b[i + 3] + g.b[i + 6] * g.b[i + 6]);
  }
  // size_e is the largest squared length of a local coordinate's gradient over all points: a
  // length of 2 gives 1.8 / 2 = 0.9. Its start value of 1e-20 keeps the root above zero. Family 9
  // gets its size from face areas instead.
  if constexpr (T::code == 6) ra[*seg.esize + e] = 1.8 / std::sqrt(size_e);
  ratio = v_new / v_old;
}

}  // namespace

void reset_element_reference(int32_t element, int32_t family, int32_t point, double f[9],
                             int32_t apply) {
  with_family(family, [&](auto traits) {
    point_fmat<decltype(traits)>(element - 1, point, f, apply);
  });
}

void current_point_deformation_gradient(int32_t element, int32_t family, int32_t point, double f[9]) {
  with_family(family, [&](auto traits) { current_f<decltype(traits)>(element - 1, point, f); });
}

void hexc_reset_geometry(int32_t element, double& ratio) {
  // Has to precede the re-geometry, which reads fmat and replaces ini_fmat.
  realize_reference_deformation_gradients();
  reset_geometry<Family<6>>(element - 1, ratio);
}

void pric_reset_geometry(int32_t element, double& ratio) {
  realize_reference_deformation_gradients();
  reset_geometry<Family<9>>(element - 1, ratio);
}

// Compares with the volumes stored at the time of the call. hexc_reset_geometry overwrites these,
// so a ratio taken after it, with the nodes unmoved, is 1.
double hexc_volume_ratio(int32_t element) {
  using T = Family<6>;
  const int32_t e = element - 1;
  double v_new = 0.0, v_old = 0.0;
  for (int k = 0; k < T::points; ++k) {
    PointGeometry<T> g;
    point_geometry<T>(e, k, g);
    v_new += g.det * T::rule().factor[k];
    v_old += ra[*phase_segments[6].volume + static_cast<int64_t>(e) * T::points + k];
  }
  return v_new / v_old;
}
