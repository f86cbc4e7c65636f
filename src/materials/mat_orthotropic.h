// Material type 9 (*MAT_ORTHOTROPIC): transversely isotropic elasticity in
// material axes (axis 1 the fibre), from the total strain, with an optional
// filtered viscous stress and four sticky failure flags (fibre tension and
// compression, matrix tension and compression) that reduce the stress by the
// residual factor or erode the element.
#pragma once

#include <cstdint>

#include "materials/mat_orthotropic_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace orthotropic {

// The history words of a point.
struct History {
  double* rate;           // 6 words: filtered strain rate in material axes
  double& fibre_tension;  // failure flags (1 once met)
  double& fibre_compression;
  double& matrix_tension;
  double& matrix_compression;
  double* axes;  // 9 words: the axis matrix
  explicit History(double* his)
      : rate(his + his_rate),
        fibre_tension(his[his_fibre_tension]),
        fibre_compression(his[his_fibre_compression]),
        matrix_tension(his[his_matrix_tension]),
        matrix_compression(his[his_matrix_compression]),
        axes(his + his_axes) {}
};

// The fields of *MAT_ORTHOTROPIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    {e1, 1, 3, "E1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus along axis 1", "E1"},
    {e2, 1, 4, "E2", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::positive,
     "more than 0", "Young's modulus along axes 2 and 3", "E2"},
    {g12, 1, 5, "G12", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::positive,
     "more than 0", "shear modulus in the planes 12 and 13", "G12"},
    {pr12, 1, 6, "pr12", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 12 (and 13)", "pr12"},
    {pr23, 1, 7, "pr23", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 23", "pr23"},
    {c, 2, 9, "c", unit_kind::viscosity, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "viscous coefficient", "c"},
    {cdec, 2, 10, "cdec", unit_kind::time, FieldDefault::none, 0.0, "0 (unfiltered)",
     FieldCheck::none, "", "decay time of the viscous rate filter", "cdec"},
    {xt, 2, 11, "Xt", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre tensile strength", "Xt"},
    {xc, 2, 12, "Xc", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre compressive strength", "Xc"},
    {yt, 2, 13, "Yt", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "matrix tensile strength", "Yt"},
    {yc, 2, 14, "Yc", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "matrix compressive strength", "Yc"},
    {beta, 2, 15, "beta", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "weight of the shear term in the tension criteria", "beta"},
    {s, 2, 16, "S", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "shear strength", "S"},
    {erode, 3, 17, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0, 1, 2 or more",
     "failure: 0 zero stress, 1 erosion, 2 or more a brittle damage with fields 19 to 21", ""},
    {residual, 3, 18, "residual", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 to 1", "factor of the stresses after failure", "Residual strength"},
    {kc, 3, 19, "Kc", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "fracture toughness of the brittle damage (erode 2 or more)", "Kc"},
    {tc, 3, 20, "tc", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "time constant of the brittle damage", "tc"},
    {ac, 3, 21, "ac", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the brittle damage", "ac"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace orthotropic

// One integration point: the stress is replaced; fail is set to 1 on fibre
// tension failure with failure type 1; k4 receives the rate filter factor.
void mat_orthotropic(const double* eps, const double* deps, double* sig, int32_t& fail,
                     double* his, const double* prm, double& k4);

// Set-up: strengths of 0 become 1e20, the stiffness is derived; s3 =
// c / sqrt(2 E2 density). A point without axes stops the run.
void init_mat_orthotropic(double* prm, const double* his, double& s3);
