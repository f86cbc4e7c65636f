// Material type 42 (*MAT_HOEK_BROWN): jointed rock with the generalised
// Hoek-Brown strength in principal stresses and a pressure-dependent
// dilatancy.
#pragma once

#include <cstdint>

namespace hoek_brown {

// Parameter slots (1 to 3: density, E and nu).
inline constexpr int32_t sig_ci = 7;    // uniaxial compressive strength of the intact rock
inline constexpr int32_t m_i = 8;       // Hoek-Brown constant of the intact rock
inline constexpr int32_t gsi = 9;       // geological strength index
inline constexpr int32_t d = 10;        // disturbance factor
inline constexpr int32_t psi_max = 11;  // largest dilation angle (degrees)
inline constexpr int32_t sig_psi = 12;  // confining stress at which the dilation reaches 0
// Derived by the set-up: the rock-mass constants and the tensile strength.
inline constexpr int32_t m_b = 31, s = 32, a = 33, tension = 34;

// The history words of a point.
struct History {
  double& ep;          // equivalent plastic strain
  double& volumetric;  // mean stress / K minus the volumetric strain
  explicit History(double* his) : ep(his[0]), volumetric(his[1]) {}
};

}  // namespace hoek_brown

// Evaluations after which the return keeps its last factor.
inline constexpr int32_t hoek_brown_max_evaluations = 40;

// Strength sig_ci max(1e-6, m_b s3 / sig_ci + s)^a at the confinement s3
// (compression positive).
double hoek_brown_strength(const double* prm, double s3);

void mat_hoek_brown(const double* eps, const double* deps, double* sig, double* his,
                    const double* prm);

// The rock-mass constants from the intact-rock parameters (slots 31 to 34).
void init_mat_hoek_brown(double* prm);
