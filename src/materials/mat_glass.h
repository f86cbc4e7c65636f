// Material type 47 (*MAT_GLASS): linear elastic glass with a viscous stress
// and a time-dependent damage that grows when the largest principal stress
// exceeds a critical stress, or when the stress intensity at a surface flaw
// exceeds the fracture toughness. The damage does not soften the stress.
//
// Parameters: 7 c (viscosity; 0 or less none), 8 c_dec, 9 sig_c, 10 K_c, 11
// t_c (0: damage jumps to the next whole number), 12 a_c. History: h1
// damage, h2..h7 viscous stress, h8 flaw depth (0 none), h9..h11 flaw normal,
// h12 aspect ratio of the flaw before set-up, its geometry factor after, h13
// stress intensity of the last step.
#pragma once

// k4 = the decay factor of the viscous stress (left alone when c <= 0).
void mat_glass(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k4);

// The flaw's geometry factor; s1 = G, s2 = K, s3 = c / sqrt(2 E rho).
void init_mat_glass(const double* prm, double* his, double& s1, double& s2, double& s3);

// The largest geometry factor over the flaw angles 0..90 degrees of a flaw
// of aspect ratio e.
double glass_flaw_factor(double e);
