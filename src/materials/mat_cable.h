// Material type 35 (*MAT_CABLE): an isotropic elastic matrix from the total
// strain plus a tension-only fibre stress (Ef + Ef2 e) e along each principal
// direction of the stretch, e = ln(stretch) where positive. No history.
#pragma once

#include <cstdint>

#include "materials/mat_cable_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace cable {

// The fields of *MAT_CABLE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus of the matrix", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio of the matrix", "Poisson's ratio"},
    {ef, 2, 9, "Ef", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "linear fibre modulus", "Ef"},
    {ef2, 2, 10, "Ef2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "quadratic fibre modulus", "Ef2"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace cable

// One integration point: the stress is replaced; k1 and k2 are raised to the
// point's shear and bulk stiffness including the fibres.
void mat_cable(const double* eps, const double* umat, double* sig, const double* prm, double& k1,
               double& k2);

// Set-up, once per element: s1 = Ef/2 + G, s2 = Ef/3 + K.
void init_mat_cable(const double* prm, double& s1, double& s2);
