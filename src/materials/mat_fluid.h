// Material type 8 (*MAT_FLUID): a liquid or gas in solid elements. The
// pressure follows the volumetric strain (with thermal expansion and a
// tension cut-off), a Newtonian viscous stress follows the strain rate, and
// an optional small artificial shear stiffness keeps the mesh stable. With an
// equation of state on the part the dispatcher replaces the mean stress
// afterwards.
#pragma once

#include <cstdint>

namespace fluid {

// Parameter slots (1 density; 71 and 75 the heat expansion coefficient and
// reference temperature).
inline constexpr int32_t bulk = 2;       // bulk modulus
inline constexpr int32_t viscosity = 3;  // dynamic viscosity
inline constexpr int32_t cutoff = 4;     // smallest pressure (a tension limit)
inline constexpr int32_t unread = 5;     // not read by the model; particle fluids pass it on
inline constexpr int32_t eos = 6;        // equation-of-state ID
inline constexpr int32_t shear = 7;      // artificial shear stiffness

// The history word of a point.
struct History {
  double& temperature;
  explicit History(double* his) : temperature(his[0]) {}
};

}  // namespace fluid

void mat_fluid(const double* eps, const double* deps, double* sig, double* his, const double* prm);

// The three normal stresses of the point become -K alpha (T - T0).
void init_mat_fluid(const double* prm, double* sig, double* his);
