// Material type 8 (*MAT_FLUID): a liquid or gas in solid elements. The
// pressure follows the volumetric strain (with thermal expansion and a
// tension cut-off), a Newtonian viscous stress follows the strain rate, and
// an optional small artificial shear stiffness keeps the mesh stable. With an
// equation of state on the part the dispatcher replaces the mean stress
// afterwards.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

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

// The fields of *MAT_FLUID (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {bulk, 1, 3, "K", unit_kind::as_written(unit_kind::stress), FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "bulk modulus", "Bulk modulus"},
    {viscosity, 1, 4, "viscosity", unit_kind::as_written(unit_kind::viscosity), FieldDefault::none,
     0.0, "0 (none)", FieldCheck::non_negative, "0 or more", "dynamic viscosity", "Viscosity"},
    {cutoff, 1, 5, "cut-off", unit_kind::as_written(unit_kind::stress), FieldDefault::constant,
     -1e20, "-1e20 (none)", FieldCheck::none, "0 or less", "smallest pressure (a tension limit)",
     "Pressure cut-off"},
    {eos, 1, 7, "EOS", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none,
     "an `*EOS_` ID", "equation of state of the pressure", ""},
    {shear, 2, 9, "shear stiffness", unit_kind::as_written(unit_kind::stress), FieldDefault::none,
     0.0, "0 (none)", FieldCheck::none, "0 or more", "shear modulus of an artificial shear stress",
     "Artificial shear stiffness"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace fluid

void mat_fluid(const double* eps, const double* deps, double* sig, double* his, const double* prm);

// The three normal stresses of the point become -K alpha (T - T0).
void init_mat_fluid(const double* prm, double* sig, double* his);
