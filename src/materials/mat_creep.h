// Material type 24 (*MAT_CREEP): power-law creep whose resistance grows with
// the accumulated creep strain, power-law plasticity, properties given as
// curves over temperature, thermal expansion, adiabatic heating and damage.
// The elastic strain is carried in the history and the stress computed from
// it.
#pragma once

#include <cstdint>

#include "materials/mat_creep_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace creep {

// Parameter slots a ... c3_curve and curve_of: materials/mat_creep_point.h.

// The history words of a point.
struct History {
  double& ep;              // plastic strain
  double& creep_strain;    // creep strain
  double& last_stress;     // equivalent stress after the last step
  double& temperature;     // temperature
  double& damage;          // damage
  double& damage2;         // second damage variable
  double* elastic_strain;  // six words: elastic deviatoric strain (tensor shears)
  double& initial_yield;   // yield stress at set-up
  double& volume_offset;   // elastic volumetric strain offset
  explicit History(double* his)
      : ep(his[0]),
        creep_strain(his[1]),
        last_stress(his[2]),
        temperature(his[3]),
        damage(his[4]),
        damage2(his[5]),
        elastic_strain(his + 6),
        initial_yield(his[12]),
        volume_offset(his[13]) {}
};

// The fields of *MAT_CREEP (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "Young's modulus", ""},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio", ""},
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
    {a, 2, 9, "A", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic yield stress, constant term", ""},
    {b, 2, 10, "B", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "plastic hardening coefficient", ""},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic hardening exponent", ""},
    {c0, 2, 12, "c0", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "creep exponent", ""},
    {c1, 2, 13, "c1", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no creep)",
     FieldCheck::none, "", "creep resistance, constant term", ""},
    {c2, 2, 14, "c2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "creep resistance, linear in the creep strain", ""},
    {c3, 2, 15, "c3", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "creep resistance, quadratic in the creep strain", ""},
    {e_curve, 3, 24, "E curve", unit_kind::none, FieldDefault::none, 0.0, "0 (the constant)",
     FieldCheck::none, "a `*CURVE` ID", "Young's modulus over the temperature", ""},
    {nu_curve, 4, 25, "nu curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "Poisson's ratio over the temperature", ""},
    {a_curve, 4, 29, "A curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "A over the temperature", ""},
    {b_curve, 4, 30, "B curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "B over the temperature", ""},
    {n_curve, 4, 31, "n curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "n over the temperature", ""},
    {c0_curve, 4, 32, "c0 curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "c0 over the temperature", ""},
    {c1_curve, 5, 33, "c1 curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "c1 over the temperature", ""},
    {c2_curve, 5, 34, "c2 curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "c2 over the temperature", ""},
    {c3_curve, 5, 35, "c3 curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "c3 over the temperature", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace creep

// The plastic fraction a of the estimate (U - s0) / 3G at which
// A + B (ep + a e0)^n = U - a (U - s0); passes returns the Newton passes
// (at most creep_plastic_max_passes).
double creep_plastic_fraction(double a_coef, double b_coef, double n, double ep, double u, double g,
                              int32_t& passes);

void mat_creep(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k1, double& k2);
void init_mat_creep(double* prm, double* sig, double* his);
