// Material type 44 (*MAT_FABRIC): a textile of up to four fibre families in
// the plane of the first two material axes, embedded in an elastic-perfectly
// plastic matrix with a non-linear compaction pressure. Each fibre carries a
// stress from its logarithmic strain (a quadratic toe up to the locking
// strain, linear beyond) and loses stiffness by a damage value growing
// between two failure strains scaled by strain rate and pressure; the
// dissipated energy is accumulated. An optional viscous stress acts on the
// deviatoric strain rate.
//
// Parameters: 2, 3 matrix E and nu; 7 E_f; 8 eps_l; 9, 10 eps_f0, eps_f1;
// 11 eps_erode; 12 sig_y; 13, 14 compaction coefficient and exponent; 15-18
// angles (radians after the report); 19-22 volume fractions; 23 c; 24 xi;
// 25 rate exponent; 26 eps_0; 27, 28 pressure exponent and reference;
// derived 30 number of families, 44 K.
// History: 1 matrix plastic strain, 2 dissipated energy, 3 largest family
// damage, 4-6 fabric normal, 7-12 matrix deviator, 13-16 family damage,
// 17-28 family directions (the axis matrix before set-up), 29-34 viscous
// stress, 35-38 family log strain of the last step.
#pragma once

#include <cstdint>

inline constexpr int32_t fabric_axes_position = 17;

// One integration point: the stress is replaced; a point whose active
// families are all fully damaged and stretched beyond eps_erode adds 1 to
// nfail.
void mat_fabric(const double* eps, const double* deps, double* sig, double* his, double vol,
                const double* prm, const double* umat, int32_t& nfail);

// Set-up of one point: family directions and the fabric normal from the axes
// (global axes when none were given), the number of families; s1, s2, s3 the
// element's shear and bulk stiffness and viscous number.
void init_mat_fabric(double* prm, double* his, double& s1, double& s2, double& s3);

// Fibre stress S and energy W of a family of stiffness ek at log strain e.
void fabric_fibre_stress(double ek, double e, double locking, double xi, double& s, double& w);
