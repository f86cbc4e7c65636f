// Material type 33 (*MAT_FORMING_R): anisotropic sheet plasticity in
// material axes fixed per point at set-up, described by the Lankford
// coefficients R00, R45 and R90 (each optionally a curve over the plastic
// strain), mixed isotropic-kinematic hardening, damage softening and damage
// through the damage property.
//
// History: h1 plastic strain, h2 yield stress, h3 damage, h4 second damage
// variable, h5..h13 material axes (3x3, column order), h14..h19 back stress,
// h20 yield stress (output copy); h21 the temperature of a run with heat,
// which the update neither reads nor writes.
#pragma once

#include <cstdint>

// Passes of the return in material axes before it reports bad convergence.
inline constexpr int32_t forming_r_max_passes = 10;

// The return in material axes of the relative stress xi (material axes,
// tensor shears) with equivalent q to the yield stress l (sy + dep h): the
// plastic increment, xi and q updated; passes and the last relative error
// returned.
double forming_r_return(double* xi, double& q, double g, double l, double sy, double h, double r00,
                        double r45, double r90, int32_t& passes, double& error);

void mat_forming_R(const double* eps, const double* deps, double* sig, int32_t& fail, double* his,
                   const double* prm, int32_t elem, int32_t ip);
void init_mat_forming_r(double* prm, double* his, int32_t elem, int32_t ip, int32_t fam);
