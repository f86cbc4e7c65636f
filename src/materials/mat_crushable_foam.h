// Material type 22 (*MAT_FOAM): crushable foam. An elastic trial stress whose
// principal values are capped in magnitude by the crush stress of the
// largest compaction reached (a curve), a tensile cut-off, a viscous damping
// stress scaled by element size and wave speed, and the damage model of the
// material's damage property, which at full damage removes the largest
// principal stress.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_crushable_foam_point.h"
#include "materials/material_fields.h"

namespace foam {

// The fields of *MAT_FOAM (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {crush_curve, 2, 9, "crush curve", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID",
     "crush stress over the volumetric compaction", ""},
    {tension_cutoff, 2, 10, "tension cut-off", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "", "largest principal stress", "Tensile stress cutoff"},
    {damping, 2, 11, "damping", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "factor of the viscous damping stress", "Damping coefficient"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace foam

// One integration point: the stress is replaced; a fully damaged point under
// failure type 1 adds 1 to nfail.
void mat_foam(const double* eps, const double* deps, double* sig, double esize, double* his,
              const double* prm, int32_t& nfail);

// Set-up: the initial damage (history 9) is kept as history 10.
void init_mat_foam(double* his);
