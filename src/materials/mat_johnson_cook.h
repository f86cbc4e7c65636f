// Material type 2 (*MAT_JC): Johnson-Cook plasticity. Yield stress
// (A + B ep^n) times a logarithmic rate factor and a thermal softening
// factor, von Mises radial return, adiabatic heating capped at the melting
// temperature, damage through the damage property, and a weld-state start of
// the hardening curve.
//
// History: h1 plastic strain, h2 filtered strain rate, h3 temperature, h4
// damage, h5 second damage variable, h6 weld-state yield stress, h7 yield
// stress without the rate factor.
#pragma once

#include <cstdint>

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm);
void init_mat_jc(double* prm, double* sig, double* his);
