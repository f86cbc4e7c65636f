// Material type 4 (*MAT_RIGID): every part of it moves as a rigid body. Its
// elements carry no stress; the density gives the body's mass and inertia,
// E and nu (optional) the stiffness the automatic contact takes for its
// parts.
#pragma once

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace rigid {

// The fields of *MAT_RIGID (the columns are those of MaterialField). A unit
// block converts the density only.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "mass density: the body's mass and inertia", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::as_written(unit_kind::stress), FieldDefault::none,
     0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus, for the part's automatic contact stiffness", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio, likewise", "Poisson's ratio"},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace rigid
