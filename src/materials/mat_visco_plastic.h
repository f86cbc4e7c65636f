// Material type 32 (*MAT_VISCO_PLASTIC): von Mises plasticity with two-term
// Voce hardening, thermal softening and a pressure factor on the yield
// stress, a nonlinear elastic stiffening with the total deviatoric strain,
// and a viscous stress from a filtered strain rate whose viscosity comes
// from a curve or function.
//
// History: h1 plastic strain, h2 damage, h3 second damage variable, h4
// temperature, h8..h13 elastic deviatoric strain (tensor shears), h14..h19
// filtered strain rate (tensor shear rates), h20 strain energy density.
#pragma once

#include <cstdint>

// The yield-stress factors: thermal softening N at temperature t, and the
// pressure factor O at pressure p (within [0.5, 1.5]).
double visco_plastic_thermal_factor(const double* prm, double t);
double visco_plastic_pressure_factor(const double* prm, double p);

void mat_visco_plastic(const double* eps, const double* deps, double* sig, int32_t& nfail,
                       double* his, const double* prm, double& k4, double& k1, double& k3);
void init_mat_visco_plastic(double* prm, double* sig, double* his, double& unused);
