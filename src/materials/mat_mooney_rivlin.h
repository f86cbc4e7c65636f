// Material type 28 (*MAT_MOONEY_RIVLIN): Mooney-Rivlin rubber on the
// principal stretches of the deformation gradient, a linear volumetric
// response from the total strain, and up to ten Maxwell elements on the
// deviatoric strain rate.
//
// Parameters: 1 density, 2 bulk modulus K on the deck (the material report
// then leaves E = 6 (C1 + C2) there and K in slot 44), 7 C1, 8 C2, 9..28 the
// pairs (G_i, beta_i) of Maxwell elements 1 to 10.
// History: h(6i-5)..h(6i) the filtered deviatoric strain rate of element i
// (tensor shears), h61 the accumulated viscous work per unit volume.
#pragma once

#include <cstdint>

inline constexpr int32_t mooney_rivlin_maxwell_elements = 10;

// One integration point: the stress is replaced; k4 is lowered to the
// smallest relaxation factor of the point's Maxwell elements (the dispatch
// starts it at 1).
void mat_mooney_rivlin(const double* eps, const double* deps, double* sig, const double* fmat,
                       double* his, const double* prm, double& k4);

// Set-up: s3 = (G1 + ... + G10) / sqrt(2 K density) with K from slot 44, the element's
// bulk-viscosity damping term.
void init_mat_mooney_rivlin(const double* prm, double& s3);
