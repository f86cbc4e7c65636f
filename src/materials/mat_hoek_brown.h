// Material type 42 (*MAT_HOEK_BROWN): jointed rock with the generalised
// Hoek-Brown strength in principal stresses and a pressure-dependent
// dilatancy.
//
// Parameters: 7 sig_ci, 8 m_i, 9 GSI, 10 disturbance D, 11 psi_max (degrees),
// 12 sig_psi; derived 31 m_b, 32 s, 33 a, 34 tensile strength. History: h1
// equivalent plastic strain, h2 mean stress / K minus the volumetric strain.
#pragma once

#include <cstdint>

// Evaluations after which the return keeps its last factor.
inline constexpr int32_t hoek_brown_max_evaluations = 40;

// Strength sig_ci max(1e-6, m_b s3 / sig_ci + s)^a at the confinement s3
// (compression positive).
double hoek_brown_strength(const double* prm, double s3);

void mat_hoek_brown(const double* eps, const double* deps, double* sig, double* his,
                    const double* prm);

// The rock-mass constants from the intact-rock parameters (slots 31 to 34).
void init_mat_hoek_brown(double* prm);
