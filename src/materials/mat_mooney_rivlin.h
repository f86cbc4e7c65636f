// Material type 28 (*MAT_MOONEY_RIVLIN): Mooney-Rivlin rubber on the
// principal stretches of the deformation gradient, a linear volumetric
// response from the total strain, and up to ten Maxwell elements on the
// deviatoric strain rate.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_mooney_rivlin_point.h"
#include "materials/material_fields.h"

namespace mooney {

// The history words of a point.
struct History {
  double* rate;  // six words per Maxwell element: its filtered deviatoric
                 // strain rate (tensor shears)
  double& work;  // accumulated viscous work per unit volume
  explicit History(double* his) : rate(his), work(his[6 * mooney_rivlin_maxwell_elements]) {}
};

// The fields of *MAT_MOONEY_RIVLIN (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    {bulk, 1, 3, "K", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "bulk modulus", "Bulk modulus"},
    {c1, 2, 9, "C1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "first Mooney-Rivlin constant", "C1"},
    {c2, 2, 10, "C2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "second Mooney-Rivlin constant", "C2"},
    {maxwell_g(0), 2, 11, "G1", unit_kind::viscosity, FieldDefault::none, 0.0,
     "0 (no Maxwell elements)", FieldCheck::none, "",
     "viscosity of Maxwell element 1: the stress gains 2 G1 times its filtered deviatoric strain "
     "rate",
     "G1"},
    {maxwell_beta(0), 2, 12, "beta1", unit_kind::time, FieldDefault::none, 0.0, "0 (no memory)",
     FieldCheck::none, "", "relaxation time of Maxwell element 1", "beta1"},
    {maxwell_g(1), 2, 13, "G2", unit_kind::viscosity, FieldDefault::none, 0.0,
     "0 (elements from here off)", FieldCheck::none, "", "viscosity of Maxwell element 2", "G2"},
    {maxwell_beta(1), 2, 14, "beta2", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 2", "beta2"},
    {maxwell_g(2), 2, 15, "G3", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 3", "G3"},
    {maxwell_beta(2), 2, 16, "beta3", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 3", "beta3"},
    {maxwell_g(3), 3, 17, "G4", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 4", "G4"},
    {maxwell_beta(3), 3, 18, "beta4", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 4", "beta4"},
    {maxwell_g(4), 3, 19, "G5", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 5", ""},
    {maxwell_beta(4), 3, 20, "beta5", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 5", ""},
    {maxwell_g(5), 3, 21, "G6", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 6", ""},
    {maxwell_beta(5), 3, 22, "beta6", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 6", ""},
    {maxwell_g(6), 3, 23, "G7", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 7", ""},
    {maxwell_beta(6), 3, 24, "beta7", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 7", ""},
    {maxwell_g(7), 4, 25, "G8", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 8", ""},
    {maxwell_beta(7), 4, 26, "beta8", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 8", ""},
    {maxwell_g(8), 4, 27, "G9", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 9", ""},
    {maxwell_beta(8), 4, 28, "beta9", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 9", ""},
    {maxwell_g(9), 4, 29, "G10", unit_kind::viscosity, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "viscosity of element 10", ""},
    {maxwell_beta(9), 4, 30, "beta10", unit_kind::time, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "relaxation time of element 10", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace mooney

// One integration point: the stress is replaced; k4 is lowered to the
// smallest relaxation factor of the point's Maxwell elements (the dispatch
// starts it at 1).
void mat_mooney_rivlin(const double* eps, const double* deps, double* sig, const double* fmat,
                       double* his, const double* prm, double& k4);

// Set-up: s3 = (G1 + ... + G10) / sqrt(2 K density) with K from slot 44, the element's
// bulk-viscosity damping term.
void init_mat_mooney_rivlin(const double* prm, double& s3);
