// Material type 3 (*MAT_METAL): elastic-plastic metal with a tabulated or
// analytic hardening curve over the effective plastic strain, von Mises or
// Tresca surface, mixed isotropic-kinematic hardening, a rate factor,
// thermal softening with adiabatic heating, damage softening, and damage and
// failure through its damage property. The point update, its slots and
// history words are in mat_metal_point.h (shared with the device unit).

#pragma once

#include <cstdint>

#include "materials/mat_metal_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace metal {

// The fields of *MAT_METAL (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property (heating and thermal strain)", ""},
    {slot_eos_property, 1, 7, "EOS", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "an `*EOS_` ID", "equation of state of the pressure", ""},
    {curve, 2, 9, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` or `*FUNCTION` ID", "yield stress over the effective plastic strain", ""},
    {xi, 2, 10, "xi", unit_kind::none, FieldDefault::none, 0.0, "0 (isotropic)", FieldCheck::none,
     "0 to 1", "share of kinematic hardening", "xi"},
    {tresca, 2, 11, "tresca", unit_kind::none, FieldDefault::none, 0.0, "0 (von Mises)",
     FieldCheck::none, "0 or 1", "1: Tresca yield surface", ""},
    {c, 2, 12, "C", unit_kind::none, FieldDefault::none, 0.0, "0 (no rate factor)",
     FieldCheck::none, "", "strain-rate coefficient", "C"},
    {eps0, 2, 13, "eps0", unit_kind::rate, FieldDefault::constant, 1.0, "1", FieldCheck::none,
     "more than 0", "reference plastic strain rate", "eps0"},
    {m, 2, 14, "m", unit_kind::none, FieldDefault::none, 0.0, "0 (no softening)", FieldCheck::none,
     "", "thermal softening exponent (above 10 is warned of)", "m"},
    {t0, 2, 15, "T0", unit_kind::temperature, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "temperature at which thermal softening begins", "T0"},
    {tm, 2, 16, "Tm", unit_kind::temperature, FieldDefault::unset, 0.0, "1e20", FieldCheck::none,
     "above T0", "melting temperature", "Tm"},
    {s0, 3, 17, "s0", unit_kind::none, FieldDefault::unset, 0.0, "1e20 (none)", FieldCheck::none,
     "", "damage at which softening with damage begins", "s0"},
    {s1, 3, 18, "s1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "stress factor at full damage", "s1"},
    {limit, 3, 19, "limit", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 to 1", "smallest thermal softening factor", "Thermal softening limit"},
    {strain_limit, 3, 20, "strain limit", unit_kind::strain, FieldDefault::unset, 0.0,
     "1e20 (none)", FieldCheck::none, "", "effective plastic strain at which a point fails",
     "Plastic strain limit"},
    {dilatation, 3, 21, "dilatation", unit_kind::strain, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "volumetric strain taken away at full damage softening", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace metal

void mat_metal(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
               const double* prm, const double* fld, double strain_contrast, int32_t elem,
               int32_t ip);
void init_mat_metal(const double* prm, double* sig, double* his, const double* fld, int32_t elem,
                    int32_t fam);

// Thermal softening factor of types 2 and 3: max(1 - x^m, limit) with the
// homologous temperature x capped at cap; 1 when m is 0 or T <= T0.
double metal_thermal_factor(double m, double t, double t0, double tm, double limit, double cap);

// Loads the point's field values into the calling thread's field row (the
// row the curve look-ups of field functions read).
void load_point_fields(const double* fld);
