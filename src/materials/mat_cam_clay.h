// Material type 49 (*MAT_MCC): modified Cam clay. A bulk modulus from the
// swelling index and the void ratio, an elliptical yield surface whose size
// (the preconsolidation pressure) hardens with plastic compaction, no
// tensile pressure, and a void ratio that follows the volume change.
//
// Parameters: 2 (after set-up) Young's modulus at the smallest bulk
// modulus, 3 Poisson's ratio, 7 M, 8 lambda, 9 kappa, 10 e0, 11 K_min, 12 cp;
// 43 and 44 the shear and bulk modulus at K_min. History: h1 deviatoric
// plastic strain, h2 plastic volumetric strain of the last step, h3
// accumulated compaction, h4 yield stress in q, h5 tension flag, h6
// preconsolidation pressure, h7 void ratio, h8 von Mises stress, h9 pressure.
#pragma once

#include <cstdint>

// Passes of the projection onto the ellipse.
inline constexpr int32_t cam_clay_max_passes = 10;

// k1 and k2 are raised to the point's current G and K.
void mat_mcc(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k1, double& k2);

// The moduli of the point's initial stress are raised into s1 (G) and s2 (K);
// slots 2, 43 and 44 take the values at K_min, the same for every point.
void init_mat_mcc(double* prm, const double* sig, double* his, double& s1, double& s2);
