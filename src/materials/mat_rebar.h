// Material type 38 (*MAT_REBAR): the material of embedded reinforcing bars.
// It has no stress update of its own: the rebar set-up (connectors) reads
// these slots into the trusses it makes, which are elastic-plastic on a
// hardening curve with a rate factor, fail by critical work and hold to the
// concrete through their bond.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace rebar {

// Parameter slots (slots 1 and 2: density and E).
inline constexpr int32_t curve = 7;  // hardening curve (user ID, then record index)
inline constexpr int32_t c = 8;      // strain-rate coefficient
inline constexpr int32_t eps0 = 9;   // reference strain rate
inline constexpr int32_t wc = 10;    // critical plastic work per volume
inline constexpr int32_t tauf = 11;  // bond strength
inline constexpr int32_t bend = 12;  // 1: the bars carry bending too

// The fields of *MAT_REBAR (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    {curve, 2, 9, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` or `*FUNCTION` ID", "yield stress over the effective plastic strain", ""},
    {c, 2, 10, "C", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strain-rate coefficient", "C"},
    {eps0, 2, 11, "eps0", unit_kind::rate, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "reference strain rate", "eps0"},
    {wc, 2, 12, "Wc", unit_kind::stress, FieldDefault::none, 0.0, "0 (no failure)",
     FieldCheck::none, "", "critical plastic work per volume", "Wc"},
    {tauf, 2, 13, "tauf", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no slip)",
     FieldCheck::none, "",
     "bond strength: the shear stress at which the bar slips in the concrete", "tauf"},
    {bend, 2, 14, "bend", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 or 1", "1: the bars carry bending too", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace rebar
