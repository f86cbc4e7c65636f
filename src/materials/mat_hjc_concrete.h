// Material type 21 (*MAT_HJC_CONCRETE, also *MAT_JHC_CONCRETE): concrete with
// a normalized strength over pressure, strain rate and damage, capped at a
// maximum; a three-regime pressure law (elastic, crushing with compaction,
// fully compacted) of its own; damage from deviatoric and volumetric plastic
// strain.
//
// Parameters: 7 A, 8 B, 9 n, 10 C, 11 fc, 12 T, 13 eps0, 14 efmin, 15 sfmax,
// 16 pc, 17 uc, 18 pl, 19 ul, 20 D1, 21 D2, 22 K1, 23 K2, 24 K3, 25 erode,
// 26 curve of pressure over volumetric strain (record index; 0 none), 27
// crushing modulus, 28 the curve's value at pl. History: h1 plastic strain,
// h2 damage, h3 plastic volumetric strain, h4 tensile damage (erode >= 2),
// h5 volumetric strain of the last step.
#pragma once

#include <cstdint>

// Raises k2 to the current bulk modulus; adds 1 to the element's fail flag
// for a point that fails (erode 1 at full damage).
void mat_hjc_concrete(const double* eps, const double* deps, double* sig, int32_t& fail,
                      double* his, const double* prm, double& k2);

// Completes the parameter block (same result at every call).
void init_mat_hjc_concrete(double* prm);
