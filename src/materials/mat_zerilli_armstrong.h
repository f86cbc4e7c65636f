// Material type 41 (*MAT_ZA): Zerilli-Armstrong plasticity. A Hall-Petch
// athermal stress, thermally activated terms whose activation coefficients
// fall with the logarithm of the plastic strain rate, power-law hardening,
// adiabatic heating and damage through the damage property.
//
// History: h1 plastic strain, h2 current yield stress (without the rate
// terms), h3 temperature, h4 damage, h5 second damage variable.
#pragma once

#include <cstdint>

// The flow stress sa + B exp(-beta T) + B0 sqrt(ep) exp(-alpha T) + K ep^n
// with the activation coefficients at plastic strain rate r.
double za_flow_stress(const double* prm, double ep, double t, double r);

// The search for the plastic strain rate at which the return is consistent.
// Scales the deviatoric stress s and the equivalent stress, adds the plastic
// strain increment to ep and returns it in increment; estimate is
// overwritten by the last overstress estimate. Returns the passes taken.
int32_t za_rate_return(const double* prm, double g, double* s, double& equivalent, double t,
                       double& ep, double& estimate, double& increment);

void mat_za(const double* eps, const double* deps, double* sig, double* his, const double* prm,
            int32_t& nfail);
void init_mat_za(double* prm, double* his, double& s1, double& s2);
