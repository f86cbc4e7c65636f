// Material types 36 (*MAT_COMPOSITE, unidirectional) and 37
// (*MAT_COMPOSITE_WOVEN, two fibre directions a and b): orthotropic elastic
// composites in material axes whose moduli and strengths grow with the
// logarithm of the strain rate, whose stiffness is degraded by damage
// variables driven by failure functions of the effective strains, and whose
// elements fail by a strain limit on fully damaged fibres or by relative
// volume limits.
//
// History: the words of composite::History (composite_common.h); thresholds
// 1 to 6 (type 37) or 1 to 5 (type 36); the stiffness C11, C22, C33, C12,
// C23, C13.
#pragma once

#include <cstdint>

namespace composite_rate {

// Parameter slots (1 density).
inline constexpr int32_t ea = 2, eb = 3, ec = 4;        // Young's moduli along a, b, c
inline constexpr int32_t nuba = 7, nuca = 8, nucb = 9;  // Poisson's ratios
inline constexpr int32_t gab = 10, gbc = 11, gca = 12;  // shear moduli
// Strengths: tension and compression along a and b, through-thickness
// crush, fibre shear, in-plane shear, residual fibre compression.
inline constexpr int32_t sat = 13, sac = 14, sbt = 15, sbc = 16, sfc = 17, sfs = 18, sab = 19,
                         sffc = 20;
inline constexpr int32_t elim = 21;  // effective strain limit for element failure
inline constexpr int32_t omax = 22;  // largest value of every damage variable
inline constexpr int32_t erch = 23;  // smallest relative volume
inline constexpr int32_t eexp = 24;  // largest relative volume
inline constexpr int32_t cral = 25;  // rate coefficient of the strengths
inline constexpr int32_t eref = 26;  // reference strain rate
inline constexpr int32_t am1 = 27, am2 = 28, am3 = 29, am4 = 30;  // damage exponents
// Rate coefficients of Ea and Eb, of the shear moduli and of Ec.
inline constexpr int32_t cra2 = 31, cra3 = 32, cra4 = 33;
inline constexpr int32_t phic = 34;   // friction angle (degrees; type 36)
inline constexpr int32_t erode = 35;  // 1 erodes failed elements; 2 or more keeps them

}  // namespace composite_rate

// One integration point of type 36 or 37: the stress is replaced; fail is
// set to 1 on element failure unless erode is 2 or more.
void mat_composite(const double* eps, const double* deps, double* sig, int32_t& fail,
                   double* his, const double* prm, double vol, double vol0);
void mat_composite_woven(const double* eps, const double* deps, double* sig, int32_t& fail,
                         double* his, const double* prm, double vol, double vol0);

// Set-up of one point (both types): the element's shear and bulk stiffness
// s1, s2, the thresholds and the undamaged stiffness; strengths of 0 mean no
// limit. A stiffness that is not positive stops the run.
void init_mat_composite(double* prm, double* his, double& s1, double& s2);
