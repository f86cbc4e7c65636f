// Material type 6 (*MAT_FORMING): forming plasticity whose yield surface
// becomes anisotropic with the accumulated plastic strain tensor (the
// texture). Each step the stress and back stress are turned into the
// principal frame of the texture, where a weighted equivalent stress is the
// yield function; hardening from a curve with a kinematic fraction; damage
// above a threshold adds further anisotropy.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace forming {

// Parameter slots (1 to 5: density, E, nu, damage and thermal property).
inline constexpr int32_t curve = 7;           // yield stress curve over the plastic strain
inline constexpr int32_t xi = 8;              // share of kinematic hardening
inline constexpr int32_t a0 = 9;              // growth of the shear weight with the texture
inline constexpr int32_t a1 = 10;             // strength of the normal-weight anisotropy
inline constexpr int32_t damage_start = 11;   // damage at which damage anisotropy begins
inline constexpr int32_t damage_factor = 12;  // stress factor of the damage anisotropy
inline constexpr int32_t texture = 15;        // 3 slots: initial texture e11, e22, e33
inline constexpr int32_t back = 18;           // 3 slots: initial back stress s11, s22, s33

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double* texture;      // 6 words: texture tensor
  double* back;         // 6 words: back stress
  double& yield;        // yield stress
  double& damage;       // damage
  double& damage2;      // second damage variable
  double& temperature;  // temperature
  double& abscissa;     // abscissa of the hardening curve
  double* axes;         // 9 words: initial material axes (3x3, column order)
  explicit History(double* his)
      : ep(his[0]),
        texture(his + 1),
        back(his + 7),
        yield(his[13]),
        damage(his[14]),
        damage2(his[15]),
        temperature(his[16]),
        abscissa(his[17]),
        axes(his + 18) {}
};

// The fields of *MAT_FORMING (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus", "Young's modulus"},
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
    {curve, 2, 9, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` or `*FUNCTION` ID", "yield stress over the effective plastic strain", ""},
    {xi, 2, 10, "xi", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "share of kinematic hardening", "xi"},
    {a0, 2, 11, "a0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "growth of the shear weight with the texture", "a0"},
    {a1, 2, 12, "a1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strength of the normal-weight anisotropy", "a1"},
    {damage_start, 2, 13, "damage start", unit_kind::none, FieldDefault::none, 0.0,
     "1e20 when fields 13 and 14 are 0", FieldCheck::none, "",
     "damage at which damage anisotropy begins", ""},
    {damage_factor, 2, 14, "damage factor", unit_kind::none, FieldDefault::none, 0.0,
     "1 in that case", FieldCheck::none, "",
     "stress factor of the damage anisotropy at full damage", ""},
    {texture, 3, 17, "e11", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial texture tensor in the material axes", "e11"},
    {texture + 1, 3, 18, "e22", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial texture tensor in the material axes", "e22"},
    {texture + 2, 3, 19, "e33", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial texture tensor in the material axes", "e33"},
    {back, 3, 20, "s11", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes", "s11"},
    {back + 1, 3, 21, "s22", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes", "s22"},
    {back + 2, 3, 22, "s33", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes", "s33"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace forming

// Passes after which the return keeps its last state.
inline constexpr int32_t forming_max_passes = 100;

// The six weights (normals, then shears 12, 23, 13) of the weighted
// equivalent in the principal frame of a texture with principal values l,
// with damage d.
void forming_weights(const double* prm, const double l[3], double d, double w[6]);

// The last return's pass count (for tests).
inline thread_local int32_t forming_last_passes = 0;

void mat_forming(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm);
void init_mat_forming(double* prm, double* sig, double* his);
