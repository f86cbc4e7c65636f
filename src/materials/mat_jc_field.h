// Material type 29 (*MAT_JC_FIELD): Johnson-Cook plasticity whose parameters
// may each be a function of the position. At set-up every integration point
// evaluates its own parameter set into its history, so one part can carry
// graded properties; the update reads only the history. Failure is a
// plastic-work criterion on the largest principal stress.
#pragma once

#include <cstdint>

#include "materials/mat_jc_field_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace jc_field {

// Parameter slots (1 to 3: density, E, nu); slots 1 to 19 may each hold a
// function of the position instead (the material's function references).
inline constexpr int32_t a = 7, b = 8, n = 9, c = 10, m = 11, t0 = 12, tm = 13, eps0 = 14;
inline constexpr int32_t cp = 15;   // specific heat
inline constexpr int32_t k = 16;    // share of the plastic work that heats
inline constexpr int32_t wc0 = 17;  // critical plastic work per volume
inline constexpr int32_t c1 = 18;   // rate terms of the critical work
inline constexpr int32_t c2 = 19;
inline constexpr int32_t erode = 20;  // failure code

// The fields of *MAT_JC_FIELD (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "mass density", "Density",
     "`[fcn(ID)]`: a function of the position"},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "Young's modulus", "Young's modulus",
     "`[fcn(ID)]`: a function of the position"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio", "Poisson's ratio",
     "`[fcn(ID)]`: a function of the position"},
    {a, 2, 9, "A", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "0 or more",
     "initial yield stress", "A", "`[fcn(ID)]`: a function of the position"},
    {b, 2, 10, "B", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "hardening modulus", "B", "`[fcn(ID)]`: a function of the position"},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "hardening exponent", "n", "`[fcn(ID)]`: a function of the position"},
    {c, 2, 12, "C", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strain-rate coefficient", "C", "`[fcn(ID)]`: a function of the position"},
    {m, 2, 13, "m", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "thermal softening exponent", "m", "`[fcn(ID)]`: a function of the position"},
    {t0, 2, 14, "T0", unit_kind::temperature, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "below Tm where m is set", "temperature at which softening begins", "T0",
     "`[fcn(ID)]`: a function of the position"},
    {tm, 2, 15, "Tm", unit_kind::temperature, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "melting temperature", "Tm", "`[fcn(ID)]`: a function of the position"},
    {eps0, 2, 16, "eps0", unit_kind::rate, FieldDefault::reference_rate, 0.0,
     "1 per second, in the deck's unit system", FieldCheck::none,
     "more than 0", "reference strain rate", "eps0", "`[fcn(ID)]`: a function of the position"},
    {cp, 3, 17, "Cp", unit_kind::specific_heat, FieldDefault::none, 0.0, "0 (no heating)",
     FieldCheck::none, "", "specific heat", "Cp", "`[fcn(ID)]`: a function of the position"},
    {k, 3, 18, "k", unit_kind::none, FieldDefault::none, 0.0, "0.9", FieldCheck::none, "0 to 1",
     "share of the plastic work that heats", "k", "`[fcn(ID)]`: a function of the position"},
    {wc0, 3, 19, "Wc0", unit_kind::stress, FieldDefault::none, 0.0, "0 (no damage)",
     FieldCheck::none, "", "critical plastic work per volume", "Wc0",
     "`[fcn(ID)]`: a function of the position"},
    {c1, 3, 20, "c1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate dependence of the critical work", "c1", "`[fcn(ID)]`: a function of the position"},
    {c2, 3, 21, "c2", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate dependence of the critical work, second term", "c2",
     "`[fcn(ID)]`: a function of the position"},
    {erode, 3, 22, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 or 1", "1 erodes the element when the damage reaches 1", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace jc_field

// The thermal softening factor with the point's T0, Tm and m: 1 below T0.
inline double jc_field_softening(const double* his, double t) { return jc_field::softening(his, t); }

void mat_jc_field(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                  const double* prm);
// fcn: the material's 100 function references (record indices, 0 none);
// stiffness: the element's stiffness record, raised to the point's G and K.
void init_mat_jc_field(const double* prm, const int32_t* fcn, double* his, double* stiffness,
                       int32_t elem, int32_t ip, int32_t fam);
