// Material type 26 (*MAT_MULTILAYER_ORTHOTROPIC): orthotropic elasticity in
// material axes from the total strain, standing for a laminate of up to seven
// ply directions in the 1-2 plane. A damage value follows the largest normal
// ply strain over the tensile or compressive failure strain; at full damage
// the point keeps a pressure response only (erode 0, 1) or stays elastic
// (erode 2). An optional viscous stress acts on the strain rate.
//
// Parameters: 2, 3, 7 E1, E2, E3; 4, 8 G12, G13; 5, 10, 11 pr12, pr13,
// pr23; 12, 13 eps_t, eps_c; 14 erode; 15 ndir; 16-22 ply angles (radians
// after the report); 23 c; derived 31-36 C11, C22, C33, C12, C23, C13 and
// 37-39 2 G12, 2 G23, 2 G13.
// History: 1 damage, 2-10 axis matrix, 11 strain energy density.
#pragma once

#include <cstdint>

inline constexpr int32_t multilayer_axes_position = 2;

// One integration point: the stress is replaced; a fully damaged point under
// erode 1 adds 1 to nfail in every step.
void mat_multilayer_orthotropic(const double* eps, const double* deps, double* sig,
                                int32_t& nfail, double* his, const double* prm);

// Set-up: failure strains of 0 mean no limit, the stiffness is derived;
// s3 = c / sqrt(2 density min(E1, E2, E3)). A point without axes stops.
void init_mat_multilayer_orthotropic(double* prm, const double* his, double& s3);
