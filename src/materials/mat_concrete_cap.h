// Concrete with a compaction cap: material types 34 (*MAT_CONCRETE) and 51
// (*MAT_CONCRETE_2018, power-law rate effects). A pressure-dependent shear
// strength with a Lode-angle factor, a tension cut-off, a compaction cap that
// hardens with crushing, damage in tension and compression, overstress in
// shear and on the cap, a viscous stress from a filtered strain rate and an
// artificial bulk viscosity.
//
// Parameters: 7 K_0, 8 K_L, 9 p_0, 10 p_L, 11 eps_L, 12 n (0: linear
// hardening), 13 f_t, 14 f_c, 15 r_s (51: r), 16 r_p (51: k), 17 epsf_t, 18
// epsf_c, 19 c, 20 G_I, 21 xi, 22 bfac, 23 K_c; derived 31 p_s, 32 eta.
// History: h1 deviatoric plastic strain, h2 compaction strain, h3 tensile
// damage, h4 compressive damage, h5 plastic volumetric strain, h6 initial
// damage, h7 plastic strain rate, h8 damage shown, h9 largest h5, h10 plastic
// strain shown, h11 bulk-viscosity pressure, h12 characteristic length,
// h13..h18 filtered strain rate, h19 strength of the step.
#pragma once

#include <cstdint>

// Iteration limits of the shear overstress and the cap searches.
inline constexpr int32_t concrete_shear_passes = 30;
inline constexpr int32_t concrete_cap_passes = 20;
inline constexpr int32_t concrete_2018_passes = 100;

// k2 is raised to the bulk modulus K(D); k4 is set to the filter factor of
// the viscous stress (left at 0 at time 0).
void mat_concrete(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm, double& k2, double& k4);
void mat_concrete_2018(const double* eps, const double* deps, double* sig, double* his,
                       const double* prm, double& k2, double& k4);

// h12 = cube root of the point's volume; s3 = c / sqrt(2 E rho).
void init_mat_concrete(const double* prm, double* his, double& s3, double point_volume);
void init_mat_concrete_2018(const double* prm, double* his, double& s3, double point_volume);

// The Lode factor of the principal deviatoric stresses with the compressive
// damage h4: 1 on the tensile meridian, 2 on the compressive one; 1 at full
// damage and for a deviator of zero.
double concrete_lode_factor(double s1, double s2, double s3, double h4);
