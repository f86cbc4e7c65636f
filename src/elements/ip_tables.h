// Integration-rule tables of the nine solid families: the shape-function
// values (ip_shape_tables.h) and local derivatives of every node at every
// integration point, and the factor that turns det J into a point volume.
//
// Derivative layout: per node, per point, the local derivatives, component
// fastest, then point, then node: entry (node a, point k, component c) at
// ((a - 1) * points + k - 1) * components + c - 1. Components are
//  - hexahedra: d/dxi, d/deta, d/dzeta;
//  - tetrahedra: the formal partial derivatives d/dL1 .. d/dL4 of the
//    functions in volume coordinates (the linear one: the 4 x 4 identity);
//  - linear prism: d/dL1, d/dL2, d/dzeta of L (1 -+ zeta) without the 1/2,
//    with L3 = 1 - L1 - L2;
//  - quadratic and cubic prisms: d/dL1, d/dL2, d/dL3, d/dzeta (quadratic
//    corners in the form La (1 - 2 Lb - 2 Lc)).
// The tables are computed from the stored point coordinates of
// integration_point_coords (four-digit and single-precision values), so an
// undistorted element is reproduced only to those digits.
//
// The family routines fill the shape values, the derivatives and the kernel
// rules of element_kernels.h together; model set-up calls all nine before
// the first kinematics, restart set-up again after reading the dump. Each
// may be called again and rewrites the same values.
#pragma once

#include <cstdint>

#include "maths/ip_volume_scales.h"

struct IpShapeDerivativeTables {
  double tetl[4 * 1 * 4] = {};
  double hexl[8 * 8 * 3] = {};
  double tetq[10 * 4 * 4] = {};
  double hexq[27 * 27 * 3] = {};
  double tetc[20 * 10 * 4] = {};
  double hexc[64 * 64 * 3] = {};
  double pril[6 * 6 * 3] = {};
  double priq[18 * 9 * 4] = {};
  double pric[40 * 28 * 4] = {};
};

inline IpShapeDerivativeTables ip_shape_derivative_tables;

// Local derivatives per node and point by family code (entry 0 unused).
inline constexpr int32_t local_derivative_count[10] = {0, 4, 3, 4, 3, 4, 3, 3, 4, 4};

// The derivative table of family code 1..9; null for any other code.
double* ip_shape_derivative_table(int32_t family);

// Point volume = det J times this factor (point 1-based); 0 outside the rule.
double ip_volume_factor(int32_t family, int32_t point);
// The full-precision value of the same factor: the rule's exact weight that
// the stored four- or five-digit one rounds.
double ip_full_volume_factor(int32_t family, int32_t point);
// ip_exact_volume_scale: maths/ip_volume_scales.h, filled with the
// family's tables.

// Fills the tables of family code 1..9 (any other code: nothing); the
// filler of maths/ip_volume_scales.h.
void fill_family_ip_tables(int32_t family);

void tetl_ip_tables();
void tetq_ip_tables();
void tetc_ip_tables();
void hexl_ip_tables();
void hexq_ip_tables();
void hexc_ip_tables();
void pril_ip_tables();
void priq_ip_tables();
void pric_ip_tables();

// The nine routines in the set-up order tetl, hexl, tetq, hexq, tetc, hexc,
// pril, priq, pric.
void fill_ip_tables();
