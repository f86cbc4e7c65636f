// Material type 8 (*MAT_FLUID): a liquid or gas in solid elements. The
// pressure follows the volumetric strain (with thermal expansion and a
// tension cut-off), a Newtonian viscous stress follows the strain rate, and
// an optional small artificial shear stiffness keeps the mesh stable. With an
// equation of state on the part the dispatcher replaces the mean stress
// afterwards.
//
// Parameters: 1 density, 2 bulk modulus, 3 viscosity, 4 pressure cut-off
// (the smallest pressure), 7 artificial shear stiffness; 71 and 75 the heat
// expansion coefficient and reference temperature. History: h1 temperature.
#pragma once

void mat_fluid(const double* eps, const double* deps, double* sig, double* his, const double* prm);

// The three normal stresses of the point become -K alpha (T - T0).
void init_mat_fluid(const double* prm, double* sig, const double* his);
