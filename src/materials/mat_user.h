// Material types 10 to 19 (*MAT_USER_1 .. *MAT_USER_9, *MAT_USER_JS): the
// user materials of a native library or of the script material. Their
// routines receive the whole parameter block; the set-up reads only the
// density, E and nu, and the parameters the routine declares to hold curve
// IDs.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace user_material {

// Parameter slots (slots 1 to 3: density, E, nu): the free parameters the
// routine receives, p4 to p6 on card 1 and p7 to p62 from card 2 on.
inline constexpr int32_t first_card_parameters = 4;  // p4 .. p6
inline constexpr int32_t card_parameters = 7;        // p7 .. p62
inline constexpr int32_t last_parameter = 62;
// The parameters the material report prints, c1 to c16: p7 to p22.
inline constexpr int32_t reported_parameters = 16;

// The fields of the user materials (the columns are those of
// MaterialField). Unit blocks leave every field as written.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::as_written(unit_kind::density), FieldDefault::none,
     0.0, "", FieldCheck::none, "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::as_written(unit_kind::stress), FieldDefault::none,
     0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus: with Poisson's ratio it gives the shear and bulk moduli (parameters 43 "
     "and 44) that the time step takes",
     "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio", "Poisson's ratio"},
    {first_card_parameters, 1, 5, "p4 ... p6", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "parameters 4 to 6 of the block the routine receives", "", "",
     card_parameters - first_card_parameters},
    {card_parameters, 2, 9, "p7 ... p62", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "",
     "parameters 7 to 62 of the block the routine receives (a parameter the routine declares "
     "to hold a curve ID names a `*CURVE` or `*FUNCTION`)",
     "", "", last_parameter - card_parameters + 1},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace user_material
