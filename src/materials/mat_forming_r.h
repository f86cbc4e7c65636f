// Material type 33 (*MAT_FORMING_R): anisotropic sheet plasticity in
// material axes fixed per point at set-up, described by the Lankford
// coefficients R00, R45 and R90 (each optionally a curve over the plastic
// strain), mixed isotropic-kinematic hardening, damage softening and damage
// through the damage property.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_forming_r_point.h"

namespace forming_r {

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& yield;        // yield stress
  double& damage;
  double& damage2;      // second damage variable
  double* axes;         // 9 words: the material axes (3x3, column order)
  double* back;         // 6 words: the back stress
  double& yield_output; // the yield stress again (output copy)
  // Word 21 holds the temperature of a run with heat; the update leaves it.
  explicit History(double* his)
      : ep(his[0]), yield(his[1]), damage(his[2]), damage2(his[3]), axes(his + 4), back(his + 13),
        yield_output(his[19]) {}
};

// The fields of *MAT_FORMING_R (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio", "Poisson's ratio"},
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "a `*PROP_DAMAGE_` ID",
     "damage property", ""},
    {curve, 2, 9, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID",
     "yield stress over the effective plastic strain", "lcid"},
    {xi, 2, 10, "xi", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "share of kinematic hardening", "xi", "`[crv(ID)]` or `[fcn(ID)]`: a curve over the effective plastic strain, in place of the value"},
    {r00, 2, 11, "R00", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "more than 0",
     "Lankford coefficient at 0 degrees to the rolling direction", "R00", "`[crv(ID)]` or `[fcn(ID)]`: a curve over the effective plastic strain, in place of the value"},
    {r45, 2, 12, "R45", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "more than 0",
     "Lankford coefficient at 45 degrees to the rolling direction", "R45", "`[crv(ID)]` or `[fcn(ID)]`: a curve over the effective plastic strain, in place of the value"},
    {r90, 2, 13, "R90", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "more than 0",
     "Lankford coefficient at 90 degrees to the rolling direction", "R90", "`[crv(ID)]` or `[fcn(ID)]`: a curve over the effective plastic strain, in place of the value"},
    {s0, 2, 14, "s0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "damage at which softening begins", "s0"},
    {s1, 2, 15, "s1", unit_kind::none, FieldDefault::none, 0.0, "0 (no softening)", FieldCheck::none, "",
     "stress factor at full damage", "s1"},
    {coordinate_system, 2, 16, "system", unit_kind::none, FieldDefault::none, 0.0, "0 (global axes)",
     FieldCheck::none, "a `*COORDINATE_SYSTEM_` ID",
     "coordinate system of the material axes (read at set-up, truncated)", ""},
    {axes_option, 3, 17, "axes option", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "0: hexahedra take their axes from their faces; other values keep the system's", ""},
    {back, 3, 19, "back11", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes: 11", ""},
    {back + 1, 3, 20, "back22", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes: 22", ""},
    {back + 2, 3, 21, "back33", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial back stress in the material axes: 33", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace forming_r

// Passes of the return in material axes before it reports bad convergence.
inline constexpr int32_t forming_r_max_passes = forming_r::max_passes;

// The return in material axes of the relative stress xi (material axes,
// tensor shears) with equivalent q to the yield stress l (sy + dep h): the
// plastic increment, xi and q updated; passes and the last relative error
// returned.
double forming_r_return(double* xi, double& q, double g, double l, double sy, double h, double r00,
                        double r45, double r90, int32_t& passes, double& error);

void mat_forming_R(const double* eps, const double* deps, double* sig, int32_t& fail, double* his,
                   const double* prm, int32_t elem, int32_t ip);
void init_mat_forming_r(double* prm, double* his, int32_t elem, int32_t ip, int32_t fam);
