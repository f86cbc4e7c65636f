// Material type 40 (*MAT_BERGSTROM_BOYCE): rubber of two networks in
// parallel and a bulk response. Network A is an eight-chain hyperelastic
// network with a locking stretch and a stretch-driven softening; network B
// is viscous, its stress following an equivalent rate of a filtered
// deviatoric strain rate through one of two flow laws; the pressure comes
// from the volumetric strain. A damage value grows from the largest
// principal viscous stress above the pressure.
//
// Parameters: 1 density; 2, 3 set by the report (3 mu, 0.49); 7 mu;
// 8 lam_lock; 9, 10 a0, a1; 11 vf_max; 12 gamma0; 13 xi; 14 B; 15-17 tau0,
// Q, C; 18 m; 19 cdec; 21 Wc; 22 erode; 23-25 b0, b1, b2; derived 30 b_ref,
// 31 W0, 44 K.
// History: 1 softening s, 2 damage D, 3 chain stretch of the last step,
// 5 accumulated viscous strain, 6 energy measure times volume, 7-12 the
// filtered deviatoric strain rate (engineering shears).
#pragma once

#include <cstdint>

// Inverse Langevin approximation: 100 at and beyond |y| = 1.
double inverse_langevin(double y);

// One integration point: the stress is replaced; k4 receives the rate
// filter factor; a fully damaged point under erode 1 adds 1 to nfail.
void mat_bergstrom_boyce(const double* eps, const double* deps, double* sig, const double* fmat,
                         double* his, const double* prm, double vol, double& k4, int32_t& nfail);

// Set-up of one point: b_ref and W0 into the parameters, history 3 = 1;
// s1 = 20 G, s2 = K, s3 = max(tau0, b0) / sqrt(2 density max(slot 2, K)).
void init_mat_bergstrom_boyce(double* prm, double* his, double& s1, double& s2, double& s3);
