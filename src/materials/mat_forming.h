// Material type 6 (*MAT_FORMING): forming plasticity whose yield surface
// becomes anisotropic with the accumulated plastic strain tensor (the
// texture). Each step the stress and back stress are turned into the
// principal frame of the texture, where a weighted equivalent stress is the
// yield function; hardening from a curve with a kinematic fraction; damage
// above a threshold adds further anisotropy.
//
// History: h1 plastic strain, h2..h7 texture tensor, h8..h13 back stress,
// h14 yield stress, h15 damage, h16 second damage variable, h17
// temperature, h18 abscissa of the hardening curve, h19..h27 initial
// material axes (3x3, column order).
#pragma once

#include <cstdint>

// Passes after which the return keeps its last state.
inline constexpr int32_t forming_max_passes = 100;

// The six weights (normals, then shears 12, 23, 13) of the weighted
// equivalent in the principal frame of a texture with principal values l,
// with damage d.
void forming_weights(const double* prm, const double l[3], double d, double w[6]);

// The last return's pass count (for tests).
inline thread_local int32_t forming_last_passes = 0;

void mat_forming(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm);
void init_mat_forming(double* prm, double* sig, double* his);
