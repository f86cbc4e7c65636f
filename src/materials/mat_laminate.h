// Material type 43 (*MAT_HYBRIX): a glued stack of thin sheets, from the
// total strain in material axes whose third axis is the stacking direction.
// The sheets are isotropic, their shear stiffness rising with stretching and
// falling with a tensile damage; the glue adds a compressive through-
// thickness stress, a power law up to the gap strain and linear beyond,
// reduced by its own compaction damage.
#pragma once

#include <cstdint>

#include "materials/mat_hybrix_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace hybrix {

// The history words of a point.
struct History {
  double* axes;          // 9 words: the material axes
  double& released;      // energy released by the damage
  double& damage;        // tensile damage D
  double& compaction;    // glue compaction damage w
  explicit History(double* his)
      : axes(his + his_axes), released(his[his_released]), damage(his[his_damage]),
        compaction(his[his_compaction]) {}
};

// The fields of *MAT_HYBRIX (the columns are those of MaterialField). A unit
// block converts none of them.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus of the sheets", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio of the sheets", "Poisson's ratio"},
    {glue_stiffness, 2, 9, "glue stiffness", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "glue modulus", "Glue stiffness"},
    {eps_gap, 2, 10, "eps_gap", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "gap strain of the glue layer", "eps_gap"},
    {beta, 2, 11, "beta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of the glue law", "beta"},
    {p_buckling, 2, 12, "p_buckling", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "stiffening of the shear response with stretch", "p_buckling"},
    {t_0, 2, 13, "t_0", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "principal strain at which tensile damage starts", "t_0"},
    {t_max, 2, 14, "t_max", unit_kind::strain, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "principal strain at which it ends", "t_max"},
    {s_0, 2, 15, "s_0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "largest compaction damage of the glue", "s_0"},
    {s_max, 2, 16, "s_max", unit_kind::strain, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "through-thickness compression at which s_0 is reached", "s_max"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace hybrix

// One integration point: the stress is replaced.
void mat_hybrix(const double* eps, double* sig, double* his, double vol, const double* prm);

// Set-up of one point: g, the limits of 0 made 1e20, the axes completed
// (global axes when none were given), and the element's shear and bulk
// stiffness values s1 = Kg + (1 + p_buckling) G, s2 = K + Kg.
void init_mat_hybrix(double* prm, double* his, double& s1, double& s2);
