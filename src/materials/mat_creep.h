// Material type 24 (*MAT_CREEP): power-law creep whose resistance grows with
// the accumulated creep strain, power-law plasticity, properties given as
// curves over temperature, thermal expansion, adiabatic heating and damage.
// The elastic strain is carried in the history and the stress computed from
// it.
//
// History: h1 plastic strain, h2 creep strain, h3 equivalent stress after
// the last step, h4 temperature, h5 damage, h6 second damage variable,
// h7..h12 elastic deviatoric strain (tensor shears), h13 yield stress at
// set-up, h14 elastic volumetric strain offset.
#pragma once

#include <cstdint>

// Passes after which the plastic return keeps its last fraction.
inline constexpr int32_t creep_plastic_max_passes = 100;

// The plastic fraction a of the estimate (U - s0) / 3G at which
// A + B (ep + a e0)^n = U - a (U - s0); passes returns the Newton passes.
double creep_plastic_fraction(double a_coef, double b_coef, double n, double ep, double u, double g,
                              int32_t& passes);

void mat_creep(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k1, double& k2);
void init_mat_creep(double* prm, double* sig, double* his);
