// Material type 1 (*MAT_ELASTIC): isotropic elasticity from the total strain,
// with an optional nonlinear shear response, a viscous stress from a filtered
// strain rate, a tension pressure cut-off, damping of unloading, thermal
// expansion and damage through its damage property (types 5, 6, 8).
//
// History: h1..h6 filtered strain rate, h7 temperature, h8 damage, h9 the
// second damage variable.
#pragma once

#include <cstdint>

// One integration point per call: stress overwritten from the strain; failed
// points add 1 to nfail; k1, k2 raised to the point's shear and bulk
// stiffness; k4 set to the rate filter factor.
void mat_elastic(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm, double& k1, double& k2, double& k4);
// Set-up of one point: viscous term s3, temperature, damage and the initial
// pressure from the strain.
void init_mat_elastic(const double* prm, double* sig, const double* eps, double* his, double& s3,
                      int32_t elem, int32_t fam);
// Whether init_mat_elastic leaves a point whose strain, stress and history are
// all zero exactly as they are (it then only sets s3): no reference
// temperature to store, and finite moduli, so the pressure it adds is zero.
bool init_mat_elastic_keeps_zero_point(const double* prm);
// The viscous term s3 that init_mat_elastic sets.
double elastic_setup_damping(const double* prm);
