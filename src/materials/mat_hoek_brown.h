// Material type 42 (*MAT_HOEK_BROWN): jointed rock with the generalised
// Hoek-Brown strength in principal stresses and a pressure-dependent
// dilatancy.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_hoek_brown_point.h"
#include "materials/material_fields.h"

namespace hoek_brown {

// The fields of *MAT_HOEK_BROWN (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {sig_ci, 2, 9, "sig_ci", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "uniaxial compressive strength of the intact rock", "sig_ci"},
    {m_i, 2, 10, "m_i", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Hoek-Brown constant of the intact rock", "m_i"},
    {gsi, 2, 11, "GSI", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 100",
     "geological strength index", "GSI"},
    {d, 2, 12, "D", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "disturbance factor", "D"},
    {psi_max, 2, 13, "psi_max", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "largest dilation angle (degrees)", "psi_max"},
    {sig_psi, 2, 14, "sig_psi", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "confining stress at which the dilation angle reaches 0", "sig_psi"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace hoek_brown

// Evaluations after which the return keeps its last factor.
inline constexpr int32_t hoek_brown_max_evaluations = hoek_brown::max_evaluations;

// Strength sig_ci max(1e-6, m_b s3 / sig_ci + s)^a at the confinement s3
// (compression positive).
double hoek_brown_strength(const double* prm, double s3);

void mat_hoek_brown(const double* eps, const double* deps, double* sig, double* his,
                    const double* prm);

// The rock-mass constants from the intact-rock parameters (slots 31 to 34).
void init_mat_hoek_brown(double* prm);
