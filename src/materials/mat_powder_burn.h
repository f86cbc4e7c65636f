// Material type 39 (*MAT_POWDER_BURN): the grains of a solid propellant.
// They carry no stress of their own; the powder burn (loads) reads these
// slots to burn the grains at their surface and feed the gas they give off
// into the particle domain.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace powder_burn {

// Parameter slots (slot 1: density).
inline constexpr int32_t cv = 7;           // specific heat of the gas at constant volume
inline constexpr int32_t gamma = 8;        // ratio of specific heats of the gas
inline constexpr int32_t e0 = 9;           // chemical energy per mass
inline constexpr int32_t cvol = 10;        // particle volume factor
inline constexpr int32_t burn_curve = 11;  // burn rate (user ID, then record index)
inline constexpr int32_t t0 = 12;          // ignition temperature
inline constexpr int32_t p0 = 13;          // ignition pressure

// The fields of *MAT_POWDER_BURN (the columns are those of MaterialField).
// Unit blocks leave every field as written.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::as_written(unit_kind::density), FieldDefault::none,
     0.0, "", FieldCheck::none, "more than 0", "mass density of the grains", ""},
    {cv, 2, 9, "cv", unit_kind::as_written(unit_kind::specific_heat), FieldDefault::none, 0.0, "",
     FieldCheck::none, "", "specific heat of the gas at constant volume", "cv"},
    {gamma, 2, 10, "gamma", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "ratio of specific heats of the gas", "gamma"},
    {e0, 2, 11, "e0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "chemical energy per mass", "e0"},
    {cvol, 2, 12, "cvol", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "particle volume factor", "cvol"},
    {burn_curve, 2, 13, "burn curve", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID", "burn rate", ""},
    {t0, 2, 14, "T0", unit_kind::as_written(unit_kind::temperature), FieldDefault::none, 0.0, "",
     FieldCheck::none, "", "ignition temperature", "T0"},
    {p0, 2, 15, "p0", unit_kind::as_written(unit_kind::stress), FieldDefault::none, 0.0, "",
     FieldCheck::none, "", "ignition pressure", "p0"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace powder_burn
