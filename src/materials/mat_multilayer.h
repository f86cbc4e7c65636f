// Material type 26 (*MAT_MULTILAYER_ORTHOTROPIC): orthotropic elasticity in
// material axes from the total strain, standing for a laminate of up to seven
// ply directions in the 1-2 plane. A damage value follows the largest normal
// ply strain over the tensile or compressive failure strain; at full damage
// the point keeps a pressure response only (erode 0, 1) or stays elastic
// (erode 2). An optional viscous stress acts on the strain rate.
#pragma once

#include <cstdint>

#include "materials/mat_multilayer_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace multilayer {

// The history words of a point.
struct History {
  double& damage;
  double* axes;     // 9 words: the material axes
  double& energy;   // strain energy density
  explicit History(double* his)
      : damage(his[his_damage]), axes(his + his_axes), energy(his[his_energy]) {}
};

// The fields of *MAT_MULTILAYER_ORTHOTROPIC (the columns are those of
// MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {e1, 1, 3, "E1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus along axis 1", "E1"},
    {e2, 1, 4, "E2", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "along axis 2", "E2"},
    {g12, 1, 5, "G12", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus 12", "G12"},
    {pr12, 1, 6, "pr12", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 12", "pr12"},
    {e3, 2, 9, "E3", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus along axis 3", "E3"},
    {g13, 2, 10, "G13", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus 13", "G13"},
    {g23, 2, 11, "G23", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reported only (the model takes E2 / (2 (1 + pr23)))", "G23"},
    {pr13, 2, 12, "pr13", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 13", "pr13"},
    {pr23, 2, 13, "pr23", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 23", "pr23"},
    {eps_t, 2, 14, "eps_t", unit_kind::strain, FieldDefault::constant, 1e20, "1e20 (no limit)", FieldCheck::none, "",
     "tensile failure strain of a ply (taken positive)", "eps_t"},
    {eps_c, 2, 15, "eps_c", unit_kind::strain, FieldDefault::constant, -1e20, "-1e20 (no limit)", FieldCheck::none, "",
     "compressive failure strain of a ply (taken negative)", "eps_c"},
    {erode, 2, 16, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0, 1, 2",
     "0: damage leaves a pressure response; 1: the same and the point counts as failed; 2: "
     "damage is recorded, the response stays elastic",
     "erode"},
    {ndir, 3, 17, "ndir", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 7",
     "number of ply directions", "ndir"},
    {dir1, 3, 18, "dir1", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 1 in the 1-2 plane", "dir1"},
    {dir1 + 1, 3, 19, "dir2", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 2 in the 1-2 plane", "dir2"},
    {dir1 + 2, 3, 20, "dir3", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 3 in the 1-2 plane", "dir3"},
    {dir1 + 3, 3, 21, "dir4", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 4 in the 1-2 plane", "dir4"},
    {dir1 + 4, 3, 22, "dir5", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 5 in the 1-2 plane", "dir5"},
    {dir1 + 5, 3, 23, "dir6", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 6 in the 1-2 plane", "dir6"},
    {dir1 + 6, 3, 24, "dir7", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of ply 7 in the 1-2 plane", "dir7"},
    {c, 4, 25, "c", unit_kind::viscosity, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "viscous coefficient", "c"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace multilayer

// One integration point: the stress is replaced; a fully damaged point under
// erode 1 adds 1 to nfail in every step.
void mat_multilayer_orthotropic(const double* eps, const double* deps, double* sig,
                                int32_t& nfail, double* his, const double* prm);

// Set-up: failure strains of 0 mean no limit, the stiffness is derived;
// s3 = c / sqrt(2 density min(E1, E2, E3)). A point without axes stops.
void init_mat_multilayer_orthotropic(double* prm, double* his, double& s3);
