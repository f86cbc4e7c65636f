// Material type 23 (*MAT_COMPOSITE_DAMAGE): an orthotropic elastic solid for
// fibre composites whose stiffness is reduced by damage variables driven by
// five failure functions of the total strain in material axes (fibre tension
// and shear, fibre compression, matrix tension and shear, matrix
// compression, through-thickness crush). No rate dependence. The axes come
// from the element geometry at set-up.
#pragma once

#include <cstdint>

#include "materials/composite_common.h"

namespace comp_damage {

// Parameter slots (1 density).
inline constexpr int32_t e11 = 2, e22 = 3, e33 = 4;     // Young's moduli along the axes
inline constexpr int32_t nu21 = 5, nu31 = 6, nu32 = 7;  // Poisson's ratios
inline constexpr int32_t g12 = 8, g23 = 9, g13 = 10;    // shear moduli
inline constexpr int32_t bmod = 11, smod = 12;          // reported only
// Strengths: fibre, matrix and through-thickness tension and compression,
// fibre shear, and the shear strengths 12, 23 and 31.
inline constexpr int32_t xt = 13, xc = 14, yt = 15, yc = 16, zt = 17, zc = 18, sfs = 19, s12 = 20,
                         s23 = 21, s31 = 22;
inline constexpr int32_t sffc = 23;             // residual fibre compressive strength
inline constexpr int32_t phic = 24;             // friction angle (degrees)
inline constexpr int32_t elim = 25;             // fibre strain limit for element failure
inline constexpr int32_t sdel = 26;             // not used by the model
inline constexpr int32_t omax = 27;             // largest value of every damage variable
inline constexpr int32_t ecrh = 28;             // smallest relative volume
inline constexpr int32_t eexp = 29;             // largest relative volume
inline constexpr int32_t crat = 30, eref = 31;  // not used by the model
inline constexpr int32_t am1 = 32, am2 = 33, am3 = 34, am4 = 35;  // damage exponents
inline constexpr int32_t cra2 = 36, cra3 = 37, cra4 = 38;         // not used by the model
inline constexpr int32_t erode = 39;  // 1 erodes failed elements; 2 or more keeps them
inline constexpr int32_t x0 = 50;     // 3 slots: reference point of the material axes
inline constexpr int32_t xn = 53;     // 3 slots: fibre direction a
inline constexpr int32_t alpha = 56;  // in-plane angle (degrees)

// The history words of a point: the shared ones (thresholds 1, 2, 3, 5 and
// 6 of fibre tension, matrix tension, fibre compression, crush and matrix
// compression; the set-up stores the stiffness C11, C22, C33, C12, C13, C23,
// the update C11, C22, C33, C12, C23, C13) and the undamaged stiffness.
struct History : composite::History {
  double& undamaged_c11;
  double& undamaged_c22;
  double& undamaged_c33;
  explicit History(double* his)
      : composite::History(his),
        undamaged_c11(his[53]),
        undamaged_c22(his[55]),
        undamaged_c33(his[56]) {}
};

}  // namespace comp_damage

// One integration point: the stress is replaced; fail is set to 1 on
// element failure unless erode is 2 or more.
void mat_composite_damage(const double* eps, double* sig, int32_t& fail, double* his,
                          const double* prm, double vol, double vol0);

// Set-up of one point: strengths of 0 mean no limit; the axes (largest face
// of a hexahedron, else from the direction alone), the undamaged stiffness
// and the thresholds. A stiffness that is not positive stops the run.
void init_mat_composite_damage(double* prm, double* his, const double* node_coord, int32_t elem,
                               int32_t fam);
