// Material type 2 (*MAT_JC): Johnson-Cook plasticity. Yield stress
// (A + B ep^n) times a logarithmic rate factor and a thermal softening
// factor, von Mises radial return, adiabatic heating capped at the melting
// temperature, damage through the damage property, and a weld-state start of
// the hardening curve.
#pragma once

#include <cstdint>

#include "materials/mat_johnson_cook_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace jc {

// Parameter slots a ... limit: materials/mat_johnson_cook_point.h.

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& rate;         // filtered strain rate
  double& temperature;  // temperature
  double& damage;       // damage
  double& damage2;      // second damage variable
  double& weld_yield;   // weld-state yield stress
  double& yield;        // yield stress without the rate factor
  explicit History(double* his)
      : ep(his[0]),
        rate(his[1]),
        temperature(his[2]),
        damage(his[3]),
        damage2(his[4]),
        weld_yield(his[5]),
        yield(his[6]) {}
};

// The fields of *MAT_JC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio", "Poisson's ratio"},
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID",
     "thermal property (its heat capacity and share of work to heat are taken where Cp and k "
     "are 0)",
     ""},
    {slot_eos_property, 1, 7, "EOS", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "an `*EOS_` ID", "equation of state of the pressure", ""},
    {a, 2, 9, "A", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::non_negative,
     "0 or more", "initial yield stress", "A"},
    {b, 2, 10, "B", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "hardening modulus", "B"},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "hardening exponent", "n"},
    {c, 2, 12, "C", unit_kind::none, FieldDefault::none, 0.0, "0 (no rate term)", FieldCheck::none,
     "", "strain-rate coefficient", "C"},
    {m, 2, 13, "m", unit_kind::none, FieldDefault::none, 0.0, "0 (no softening)", FieldCheck::none,
     "", "thermal softening exponent", "m"},
    {t0, 2, 14, "T0", unit_kind::temperature, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "below Tm", "temperature at which softening begins (the initial temperature)", "T0"},
    {tm, 2, 15, "Tm", unit_kind::temperature, FieldDefault::unset, 0.0, "1e20 (no limit)",
     FieldCheck::none, "above T0", "melting temperature; the heated temperature never exceeds it",
     "Tm"},
    {eps0, 2, 16, "eps0", unit_kind::rate, FieldDefault::reference_rate, 0.0,
     "1 per second, in the deck's unit system", FieldCheck::none, "more than 0",
     "reference strain rate", "eps0"},
    {cp, 3, 17, "Cp", unit_kind::specific_heat, FieldDefault::none, 0.0, "0 (no heating)",
     FieldCheck::none, "", "specific heat of the adiabatic heating", "Cp"},
    {k, 3, 18, "k", unit_kind::none, FieldDefault::constant, 0.9, "0.9", FieldCheck::none, "0 to 1",
     "share of the plastic work that heats", "k"},
    {d, 3, 19, "d", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "constant of the thermal factor", "d"},
    {e, 3, 20, "e", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "coefficient of the thermal factor", "e"},
    {transition, 3, 21, "transition", unit_kind::strain, FieldDefault::constant, 1.0, "1",
     FieldCheck::none, "",
     "plastic strain over which a weld-state yield stress (`*INITIAL_STATE_WELDSIM`) blends into "
     "the curve",
     "Transition strain (WeldSim)"},
    {limit, 3, 22, "limit", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 to 1", "smallest thermal factor", "Thermal softening limit"},
    {split_limit, 3, 23, "node split limit", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "reported; not used by the model", "Thermal node split limit"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace jc

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm);
// The points of one element: eps, deps and sig of `points` points one after
// the other (six values each), the history words of point k at
// his + k history_stride; the material's constants are taken once.
void mat_jc_points(int32_t points, const double* eps, const double* deps, double* sig,
                   double* his, int32_t history_stride, int32_t& nfail, const double* prm);
void init_mat_jc(double* prm, double* sig, double* his);
