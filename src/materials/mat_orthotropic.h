// Material type 9 (*MAT_ORTHOTROPIC): transversely isotropic elasticity in
// material axes (axis 1 the fibre), from the total strain, with an optional
// filtered viscous stress and four sticky failure flags (fibre tension and
// compression, matrix tension and compression) that reduce the stress by the
// residual factor or erode the element.
//
// Parameters: 2 E1, 3 E2, 4 G12, 5 pr12, 6 pr23, 7 c, 8 cdec, 9-12 Xt, Xc,
// Yt, Yc, 13 beta, 14 S, 15 erode, 16 residual strength, 17-19 Kc, tc, ac;
// derived 24-27 C11, C22, C12, C23, 28-29 2 G12, 2 G23, 81 failure type.
// History: 1-6 filtered strain rate in material axes, 7-10 the failure flags,
// 11-19 the axis matrix.
#pragma once

#include <cstdint>

inline constexpr int32_t orthotropic_axes_position = 11;

// One integration point: the stress is replaced; fail is set to 1 on fibre
// tension failure with failure type 1; k4 receives the rate filter factor.
void mat_orthotropic(const double* eps, const double* deps, double* sig, int32_t& fail,
                     double* his, const double* prm, double& k4);

// Set-up: strengths of 0 become 1e20, the stiffness is derived; s3 =
// c / sqrt(2 E2 density). A point without axes stops the run.
void init_mat_orthotropic(double* prm, const double* his, double& s3);
