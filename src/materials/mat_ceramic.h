// Material type 31 (*MAT_CERAMIC): ceramic with a polynomial pressure law of
// its own, a pressure-dependent strength that degrades from the intact to the
// failed surface with the plastic strain, dilatancy that adds bulking
// pressure, and a tensile spall damage from the brittle damage model.
//
// Parameters: 7 A0, 8 B0, 9 Af, 10 Bf, 11 eps_fail, 12 sig_spall, 13 t_spall,
// 14 alpha_spall, 15 K1, 16 K2, 17 K3, 18 beta, 19 Kc, 20 sig0_max, 21
// sigf_max, 22 limit of the dilatant strain; 80 to 85 the attached brittle
// damage model. History: h1 plastic strain, h2 dilatant volumetric strain,
// h3 auxiliary value of the damage model, h4 strength degradation, h5 spall
// damage, h6 the damage shown (max of h4, h5).
#pragma once

void mat_ceramic(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 double vol, double vol0, double& k2);

// Defaults of the dilatancy factor and the dilatant strain limit.
void init_mat_ceramic(double* prm);
