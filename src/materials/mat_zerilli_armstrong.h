// Material type 41 (*MAT_ZA): Zerilli-Armstrong plasticity. A Hall-Petch
// athermal stress, thermally activated terms whose activation coefficients
// fall with the logarithm of the plastic strain rate, power-law hardening,
// adiabatic heating and damage through the damage property.
#pragma once

#include <cstdint>

#include "materials/mat_zerilli_armstrong_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace za {

// Parameter slots sig_g ... athermal: materials/mat_zerilli_armstrong_point.h.

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& yield;        // current yield stress (without the rate terms)
  double& temperature;  // temperature
  double& damage;       // damage
  double& damage2;      // second damage variable
  explicit History(double* his)
      : ep(his[0]), yield(his[1]), temperature(his[2]), damage(his[3]), damage2(his[4]) {}
};

// The fields of *MAT_ZA (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "a `*PROP_THERMAL` ID (required)", "thermal property", ""},
    {slot_eos_property, 1, 7, "EOS", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "an `*EOS_` ID", "equation of state of the pressure", ""},
    {sig_g, 2, 9, "sig_g", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "athermal stress", "sig_g"},
    {k_h, 2, 10, "k_h", unit_kind::toughness, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "Hall-Petch coefficient", "k_h"},
    {grain_size, 2, 11, "l", unit_kind::length, FieldDefault::constant, 1.0, "1",
     FieldCheck::positive, "more than 0", "grain size", "l"},
    {k_hardening, 2, 12, "K", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "hardening coefficient", "K"},
    {n_hardening, 2, 13, "n", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "hardening exponent", "n"},
    {b_thermal, 2, 14, "B", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "thermal term's coefficient", "B"},
    {b0_thermal, 2, 15, "B0", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strain-thermal term's coefficient", "B0"},
    {alpha0, 3, 17, "alpha_0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "thermal exponent of the B0 term", "alpha_0"},
    {alpha1, 3, 18, "alpha_1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its rate dependence", "alpha_1"},
    {beta0, 3, 19, "beta_0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "thermal exponent of the B term", "beta_0"},
    {beta1, 3, 20, "beta_1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its rate dependence", "beta_1"},
    {reference_rate, 3, 21, "e0", unit_kind::rate, FieldDefault::reference_rate, 0.0,
     "1 per second, in the deck's unit system", FieldCheck::none, "more than 0",
     "reference strain rate", "e0"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace za

// The flow stress sa + B exp(-beta T) + B0 sqrt(ep) exp(-alpha T) + K ep^n
// with the activation coefficients at plastic strain rate r.
double za_flow_stress(const double* prm, double ep, double t, double r);

// The search for the plastic strain rate at which the return is consistent.
// Scales the deviatoric stress s and the equivalent stress, adds the plastic
// strain increment to ep and returns it in increment; estimate is
// overwritten by the last overstress estimate. Returns the passes taken.
int32_t za_rate_return(const double* prm, double g, double* s, double& equivalent, double t,
                       double& ep, double& estimate, double& increment);

void mat_za(const double* eps, const double* deps, double* sig, double* his, const double* prm,
            int32_t& nfail);
void init_mat_za(double* prm, double* his, double& s1, double& s2);
