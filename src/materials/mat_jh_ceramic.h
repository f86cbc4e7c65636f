// Material type 20 (*MAT_JH_CERAMIC): ceramic with an intact and a fractured
// strength surface normalized by the Hugoniot elastic limit, damage that
// blends between them, a polynomial pressure law of its own and bulking
// pressure from the elastic energy that damage releases.
//
// Parameters: 7 A, 8 B, 9 C, 10 m, 11 n, 12 eps0, 13 T, 14 sfmax (reported
// only), 15 hel, 16 phel, 17 beta, 18 D1, 19 D2, 20 K1, 21 K2, 22 K3, 23 erode,
// 24 Y (rate of the stress filter), 25 shel. History: h1 plastic strain, h2
// bulking pressure, h3 filtered equivalent stress, h4 damage, h5 V0/V of the
// last step.
#pragma once

#include <cstdint>

// Pressure of the cubic law at mu = V0/V - 1 (linear in tension) and its
// tangent modulus (K1 + 2 K2 mu + 3 K3 mu^2) e^mu in compression, K1 in
// tension. Shared with the ceramic of type 31.
double ceramic_cubic_pressure(double k1, double k2, double k3, double mu, double& tangent);

// Sets the element's fail flag to 1 when a point fails (erode 1).
void mat_jh_ceramic(const double* deps, double* sig, int32_t& fail, double* his,
                    const double* prm, double vol, double vol0, double& k2, int32_t elem,
                    int32_t ip);
void init_mat_jh_ceramic(double* prm, double* his);

// The equivalent strain rate sqrt(2/3 de : de) / dt of the deviatoric
// strain increment (engineering shears halved). Shared with the concrete of
// type 21.
double equivalent_deviatoric_rate(const double* deps, double dt);

// The pressure at the Hugoniot elastic limit found by the scan over the
// volumetric strain (material report).
double jh_ceramic_hel_pressure(double hel, double k1, double k2, double k3, double g);
