// What the element phases share: the per-family traits that one kernel
// template per phase is instantiated with, the kernel-ordered rule data, and
// flat views of a family's segments.
//
// Families differ in node, point and derivative counts and in a handful of
// rules (which elements are skipped, how a collapsed point is treated, the
// volumetric strain treatment); the traits carry those as constants, so each
// instantiation compiles to a straight loop without branches on the family.
//
// Gradient layouts (dxi_dx and dxi_dy, per point; tetl per element):
//  - natural (hexahedra, linear prism): 9 values, G = J^-1 in column order;
//  - simplex (tetrahedra) and prism (quadratic and cubic prisms): 12 values,
//    the x gradients of the four coordinates, then y, then z; the first of
//    each four is the negative sum of the independent ones.
#pragma once

#include <cstdint>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "platform/thread_teams.h"

namespace element_kernels {

enum class Layout { natural, simplex, prism };

// Single-core nanoseconds per integration point of each phase (linear
// hexahedra, Johnson-Cook block), for the size of the phase's team: a
// family whose points are too little work for the whole team stays on the
// calling thread (platform/thread_teams.h).
inline constexpr int64_t kinematics_ns_per_point = 50;
inline constexpr int64_t strains_ns_per_point = 100;
inline constexpr int64_t forces_ns_per_point = 40;

// The team of a phase over `count` elements of `points` points each.
inline int32_t element_team(int32_t count, int32_t points, int64_t ns_per_point) {
  return team_size(int64_t{count} * points, ns_per_point);
}

// How a collapsed point is handled (and whether it is tested).
enum class Collapse {
  tetl,   // det <= 0: report, nothing written
  tetq,   // v <= 0.001 inivol: floor, zero gradients, F still formed
  tetc,   // det <= 0: zero gradients, F = I, volume not written
  point,  // v <= 0: 1e-12 inivol, zero gradients, F = I then F0
  hexc,   // as point, F not written, rest of the element left; silent at time 0
};

enum class Volumetric { none, mean_dilatation, averaged };

// Before a loop over an element's points whose iterations are independent:
// one point per vector lane. (GCC 12 makes the arrays declared in an `omp
// simd` body into per-lane arrays that it then fails to vectorise; `ivdep`
// leaves them to be kept in registers.)
#if defined(__clang__)
#define KESTOVA_POINTS_SIDE_BY_SIDE _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define KESTOVA_POINTS_SIDE_BY_SIDE _Pragma("GCC ivdep")
#else
#define KESTOVA_POINTS_SIDE_BY_SIDE
#endif

// Local derivatives of every node at every point, node index fastest (the
// transpose of the published table, for loops over the nodes), and the
// volume factor of every point.
template <int N, int P, int C>
struct PointRule {
  double d[P][C][N] = {};
  double factor[P] = {};
};

struct KernelRules {
  PointRule<4, 1, 4> tetl;
  PointRule<8, 8, 3> hexl;
  PointRule<10, 4, 4> tetq;
  PointRule<27, 27, 3> hexq;
  PointRule<20, 10, 4> tetc;
  PointRule<64, 64, 3> hexc;
  PointRule<6, 6, 3> pril;
  PointRule<18, 9, 4> priq;
  PointRule<40, 28, 4> pric;
};

inline KernelRules kernel_rules;

// Cached starts of the segments the phases read and write.
struct PhaseSegments {
  int64_t *node, *pid, *fail, *inifmat_flg;
  int64_t *volume, *inivol, *dxi_dx, *dxi_dy, *fmat, *ini_fmat, *rmat, *umat;
  int64_t *strain, *deps, *stress, *esize, *size_sf;
};

#define KESTOVA_PHASE_SEGMENTS(f)                                                        \
  PhaseSegments {                                                                        \
    &ip_##f##_node, &ip_##f##_pid, &ip_##f##_fail, &ip_##f##_inifmat_flg,                \
        &ip_##f##_volume, &ip_##f##_inivol, &ip_##f##_dxi_dx, &ip_##f##_dxi_dy,          \
        &ip_##f##_fmat, &ip_##f##_ini_fmat, &ip_##f##_rmat, &ip_##f##_umat,              \
        &ip_##f##_strain, &ip_##f##_deps, &ip_##f##_stress, &ip_##f##_esize,             \
        &ip_##f##_size_sf                                                                \
  }

// Indexed by family code 1..9.
inline const PhaseSegments phase_segments[10] = {
    PhaseSegments{},
    KESTOVA_PHASE_SEGMENTS(tetl),
    KESTOVA_PHASE_SEGMENTS(hexl),
    KESTOVA_PHASE_SEGMENTS(tetq),
    KESTOVA_PHASE_SEGMENTS(hexq),
    KESTOVA_PHASE_SEGMENTS(tetc),
    KESTOVA_PHASE_SEGMENTS(hexc),
    KESTOVA_PHASE_SEGMENTS(pril),
    KESTOVA_PHASE_SEGMENTS(priq),
    KESTOVA_PHASE_SEGMENTS(pric),
};

#undef KESTOVA_PHASE_SEGMENTS

// Traits of one family. skip_*: which elements a phase leaves alone.
// f_in_pass_only: the step may carry F from the kinematics to the strains
// outside its table (every point of an element the strains read has F
// written by the step's kinematics: the strains skip every element the
// kinematics skips, and each collapse branch writes F). gradients_in_forces:
// the forces may form the coordinate gradients again instead of reading
// them (the kinematics and the forces skip the same elements, a collapsed
// point's gradients are zero, and no reference reset writes them).
template <int Code>
struct Family;

template <int Code_, int N_, int P_, int C_, Layout L_>
struct FamilyShape {
  static constexpr int code = Code_;
  static constexpr int nodes = N_;
  static constexpr int points = P_;
  static constexpr int derivs = C_;
  static constexpr Layout layout = L_;
  static constexpr int grad = L_ == Layout::natural ? 9 : 12;
};

template <>
struct Family<1> : FamilyShape<1, 4, 1, 4, Layout::simplex> {
  static constexpr Collapse collapse = Collapse::tetl;
  static constexpr bool kin_skip_rigid = true, esize = false;
  // A failed element's F may never have been written (it failed in the
  // set-up call): its strains stay as they are.
  static constexpr bool str_skip_fail = true, str_skip_rigid = true, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = false, force_skip_rigid = true, mean_stress = false;
  static constexpr bool f_in_pass_only = false, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.tetl; }
};
template <>
struct Family<2> : FamilyShape<2, 8, 8, 3, Layout::natural> {
  static constexpr Collapse collapse = Collapse::point;
  static constexpr bool kin_skip_rigid = true, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = true, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::mean_dilatation;
  static constexpr bool force_skip_fail = true, force_skip_rigid = true, mean_stress = true;
  static constexpr bool f_in_pass_only = true, gradients_in_forces = true;
  static auto& rule() { return kernel_rules.hexl; }
};
template <>
struct Family<3> : FamilyShape<3, 10, 4, 4, Layout::simplex> {
  static constexpr Collapse collapse = Collapse::tetq;
  static constexpr bool kin_skip_rigid = false, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = false, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::averaged;
  static constexpr bool force_skip_fail = true, force_skip_rigid = false, mean_stress = false;
  static constexpr bool f_in_pass_only = true, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.tetq; }
};
template <>
struct Family<4> : FamilyShape<4, 27, 27, 3, Layout::natural> {
  static constexpr Collapse collapse = Collapse::point;
  static constexpr bool kin_skip_rigid = true, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = true, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = true, force_skip_rigid = true, mean_stress = false;
  static constexpr bool f_in_pass_only = true, gradients_in_forces = true;
  static auto& rule() { return kernel_rules.hexq; }
};
template <>
struct Family<5> : FamilyShape<5, 20, 10, 4, Layout::simplex> {
  static constexpr Collapse collapse = Collapse::tetc;
  static constexpr bool kin_skip_rigid = false, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = false, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = true, force_skip_rigid = false, mean_stress = false;
  static constexpr bool f_in_pass_only = true, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.tetc; }
};
template <>
struct Family<6> : FamilyShape<6, 64, 64, 3, Layout::natural> {
  static constexpr Collapse collapse = Collapse::hexc;
  static constexpr bool kin_skip_rigid = true, esize = true;
  static constexpr bool str_skip_fail = true, str_skip_rigid = true, str_zero_deps = true;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = true, force_skip_rigid = true, mean_stress = false;
  static constexpr bool f_in_pass_only = false, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.hexc; }
};
template <>
struct Family<7> : FamilyShape<7, 6, 6, 3, Layout::natural> {
  static constexpr Collapse collapse = Collapse::point;
  static constexpr bool kin_skip_rigid = false, esize = false;
  static constexpr bool str_skip_fail = false, str_skip_rigid = false, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::mean_dilatation;
  static constexpr bool force_skip_fail = false, force_skip_rigid = false, mean_stress = false;
  static constexpr bool f_in_pass_only = false, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.pril; }
};
template <>
struct Family<8> : FamilyShape<8, 18, 9, 4, Layout::prism> {
  static constexpr Collapse collapse = Collapse::point;
  static constexpr bool kin_skip_rigid = false, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = false, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = true, force_skip_rigid = false, mean_stress = false;
  static constexpr bool f_in_pass_only = true, gradients_in_forces = true;
  static auto& rule() { return kernel_rules.priq; }
};
template <>
struct Family<9> : FamilyShape<9, 40, 28, 4, Layout::prism> {
  static constexpr Collapse collapse = Collapse::point;
  static constexpr bool kin_skip_rigid = false, esize = false;
  static constexpr bool str_skip_fail = true, str_skip_rigid = false, str_zero_deps = false;
  static constexpr Volumetric volumetric = Volumetric::none;
  static constexpr bool force_skip_fail = true, force_skip_rigid = false, mean_stress = false;
  static constexpr bool f_in_pass_only = false, gradients_in_forces = false;
  static auto& rule() { return kernel_rules.pric; }
};

// Calls fn(Family<code>{}) for a family code 1..9; nothing for other codes.
template <class Fn>
inline void with_family(int32_t code, Fn&& fn) {
  switch (code) {
    case 1: fn(Family<1>{}); break;
    case 2: fn(Family<2>{}); break;
    case 3: fn(Family<3>{}); break;
    case 4: fn(Family<4>{}); break;
    case 5: fn(Family<5>{}); break;
    case 6: fn(Family<6>{}); break;
    case 7: fn(Family<7>{}); break;
    case 8: fn(Family<8>{}); break;
    case 9: fn(Family<9>{}); break;
    default: break;
  }
}

// ---- small helpers on fixed-size locals ----------------------------------

// Gathers the element's node coordinates as x[i][a] (component, node).
template <int N>
inline void gather_coords(const int32_t* nodes, const double* coord, double (&x)[3][N]) {
  for (int a = 0; a < N; ++a) {
    const double* p = coord + 3 * static_cast<int64_t>(nodes[a] - 1);
    x[0][a] = p[0];
    x[1][a] = p[1];
    x[2][a] = p[2];
  }
}

// s[c][i] = sum over nodes of x[i][a] d[c][a]: the derivatives of the
// position with respect to the family's local coordinates. The node loop is
// outermost, so the 3 C sums advance side by side instead of one long chain
// of dependent additions each; every sum still runs over the nodes in order.
template <int N, int C>
inline void position_derivatives(const double (&x)[3][N], const double (&d)[C][N],
                                 double (&s)[C][3]) {
  double acc[C][3] = {};
  for (int a = 0; a < N; ++a)
    for (int c = 0; c < C; ++c)
      for (int i = 0; i < 3; ++i) acc[c][i] += x[i][a] * d[c][a];
  for (int c = 0; c < C; ++c)
    for (int i = 0; i < 3; ++i) s[c][i] = acc[c][i];
}

// The 3 x 3 Jacobian (column order) from the derivative sums.
template <Layout L, int C>
inline void jacobian(const double (&s)[C][3], double (&j)[9]) {
  for (int i = 0; i < 3; ++i) {
    if constexpr (L == Layout::natural) {
      j[i] = s[0][i];
      j[i + 3] = s[1][i];
      j[i + 6] = s[2][i];
    } else if constexpr (L == Layout::simplex) {
      j[i] = s[1][i] - s[0][i];
      j[i + 3] = s[2][i] - s[0][i];
      j[i + 6] = s[3][i] - s[0][i];
    } else {
      j[i] = s[1][i] - s[0][i];
      j[i + 3] = s[2][i] - s[0][i];
      j[i + 6] = s[3][i];
    }
  }
}

// Stores the gradients of the point from the inverse Jacobian b.
template <Layout L>
inline void store_gradients(const double (&b)[9], double* g) {
  if constexpr (L == Layout::natural) {
    for (int i = 0; i < 9; ++i) g[i] = b[i];
  } else {
    for (int j = 0; j < 3; ++j) {
      const double g2 = b[3 * j], g3 = b[1 + 3 * j], g4 = b[2 + 3 * j];
      g[4 * j + 1] = g2;
      g[4 * j + 2] = g3;
      g[4 * j + 3] = g4;
      g[4 * j] = L == Layout::simplex ? -(g2 + g3 + g4) : -(g2 + g3);
    }
  }
}

// F from the current derivative data and the point's reference gradients.
template <Layout L, int C>
inline void deformation_gradient(const double (&s)[C][3], const double (&j)[9],
                                 const double* gref, double (&f)[9]) {
  for (int col = 0; col < 3; ++col)
    for (int i = 0; i < 3; ++i) {
      double sum = 0.0;
      if constexpr (L == Layout::natural) {
        for (int c = 0; c < 3; ++c) sum += j[i + 3 * c] * gref[c + 3 * col];
      } else {
        for (int m = 0; m < 4; ++m) sum += s[m][i] * gref[4 * col + m];
      }
      f[i + 3 * col] = sum;
    }
}

// f = f * f0 (column order).
inline void right_multiply(double (&f)[9], const double* f0) {
  double out[9];
  for (int col = 0; col < 3; ++col)
    for (int i = 0; i < 3; ++i)
      out[i + 3 * col] =
          f[i] * f0[3 * col] + f[i + 3] * f0[1 + 3 * col] + f[i + 6] * f0[2 + 3 * col];
  for (int i = 0; i < 9; ++i) f[i] = out[i];
}

inline void set_identity(double* f) {
  for (int i = 0; i < 9; ++i) f[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// Node gradients grad[j][a] of every node at a point from its stored
// coordinate gradients g and the point's local derivatives d.
template <Layout L, int N, int C>
inline void node_gradients(const double* g, const double (&d)[C][N], double (&grad)[3][N]) {
  for (int j = 0; j < 3; ++j) {
    double gc[C];
    for (int c = 0; c < C; ++c) gc[c] = L == Layout::natural ? g[c + 3 * j] : g[4 * j + c];
    for (int a = 0; a < N; ++a) {
      double sum = 0.0;
      for (int c = 0; c < C; ++c) sum += d[c][a] * gc[c];
      grad[j][a] = sum;
    }
  }
}

}  // namespace element_kernels
