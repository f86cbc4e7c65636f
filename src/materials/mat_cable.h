// Material type 35 (*MAT_CABLE): an isotropic elastic matrix from the total
// strain plus a tension-only fibre stress (Ef + Ef2 e) e along each principal
// direction of the stretch, e = ln(stretch) where positive. No history.
//
// Parameters: 1-3 density, Young's modulus, Poisson's ratio of the matrix,
// 7 Ef, 8 Ef2; 43, 44 the matrix shear and bulk moduli.
#pragma once

// One integration point: the stress is replaced; k1 and k2 are raised to the
// point's shear and bulk stiffness including the fibres.
void mat_cable(const double* eps, const double* umat, double* sig, const double* prm, double& k1,
               double& k2);

// Set-up, once per element: s1 = Ef/2 + G, s2 = Ef/3 + K.
void init_mat_cable(const double* prm, double& s1, double& s2);
