// Material type 48 (*MAT_TRIP): two-phase steel that turns from austenite
// into martensite on cooling: phase fractions with a plastic strain each,
// phase properties mixed by fraction and varying with temperature through
// curves, transformation with latent heat, mixture plasticity and
// transformation plasticity. No damage and no failure.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_trip_point.h"

namespace trip {

// The history words of a point.
struct History {
  // Hardening reads ep_a - dep_a, the strain before the last increment: with 0.05 and 0.01 it acts
  // on 0.04.
  double& ep_a;   // plastic strain of the austenite
  // Grows by flow and by inheritance: as fm rises, zeta = log(fm / (fm - df)) draws it toward w
  // times the austenite strain. Negative changes are cut to zero.
  double& ep_m;   // plastic strain of the martensite
  // Overwritten in each step, not summed. The next step subtracts it from ep_a, so the two belong
  // together when a history is saved or changed.
  double& dep_a;  // their increments of the last step
  double& dep_m;
  // Curves are evaluated once, at the value on entry. Latent and plastic heat are added afterwards
  // and reach the properties in the next step.
  double& temperature;              // temperature
  // Holds the latent heat but not the plastic heat of the step. The next step's transformation
  // strain uses its temperature minus this word.
  double& transformed_temperature;  // temperature after the transformation
  // Reset to 1 - fm only when martensite forms, so code that sets one fraction must set the other
  // too.
  double& fa;                       // austenite fraction
  // The bounds are applied before df is taken, so latent heat matches the martensite really
  // formed: 0.9990 plus a wanted 0.0050 stops at 0.9999 and df is 0.0009.
  double& fm;                       // martensite fraction
  // This word and the next four use the fractions on entry, before any transformation: 0.75 * 400
  // + 0.25 * 600 = 450. The point update writes them but does not read them back.
  double& heat_capacity;            // mixed phase properties
  double& expansion;
  double& p3;
  double& p4;
  double& tref;
  // Points at his[13] to his[18]. Shears are tensor components, half the engineering shears of
  // deps. Storing strain lets the stress be rebuilt as 2 g times it when g changes with
  // temperature, so both must be scaled by the same factor.
  double* elastic_strain;      // six words: elastic deviatoric strain
  // Weighted by the fractions after the transformation, and written on elastic steps too. Plastic
  // flow starts at 0.99 of it.
  double& yield;               // mixed yield stress
  // Rebuilt as fa * ep_a + fm * ep_m, not accumulated: 0.75 * 0.10 + 0.25 * 0.02 = 0.08. It can
  // fall when fm rises while ep_m is below ep_a.
  double& ep;                  // effective plastic strain
  // Martensite forms only below this value, so reheating and cooling back to it adds none. Latent
  // heat counts: a step from 300 to 290 that warms back to 294 stores 294.
  double& lowest_temperature;  // lowest temperature
  // Binds to the caller's array without copying, so a write through a member changes the point at
  // once. his must hold history_length words and outlive this object.
  explicit History(double* his)
      : ep_a(his[his_ep_a]),
        ep_m(his[his_ep_m]),
        dep_a(his[his_dep_a]),
        dep_m(his[his_dep_m]),
        temperature(his[his_temperature]),
        transformed_temperature(his[his_transformed_temperature]),
        fa(his[his_fa]),
        fm(his[his_fm]),
        heat_capacity(his[his_heat_capacity]),
        expansion(his[his_expansion]),
        p3(his[his_p3]),
        p4(his[his_p4]),
        tref(his[his_tref]),
        elastic_strain(his + his_elastic_strain),
        yield(his[his_yield]),
        ep(his[his_ep]),
        lowest_temperature(his[his_lowest_temperature]) {}
};

// The fields of *MAT_TRIP (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus", "Young's modulus"},
    poissons_ratio_field,
    {sigma0_a, 2, 9, "sig0a", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "initial yield stress of austenite", ""},
    {h_a, 2, 10, "Ha", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "hardening modulus of austenite", ""},
    {c_a, 2, 12, "ca", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "heat capacity of austenite", ""},
    {alpha_a, 2, 13, "alpha_a", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "heat expansion coefficient of austenite", ""},
    {p3_a, 2, 14, "third a", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "third phase property of austenite (mixed by fraction)", ""},
    {p4_a, 2, 15, "fourth a", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "fourth phase property of austenite", ""},
    {tref_a, 2, 16, "Ta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reference temperature of austenite's thermal strain", ""},
    {sigma0_m, 3, 17, "sig0m", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "initial yield stress of martensite", ""},
    {h_m, 3, 18, "Hm", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "hardening modulus of martensite", ""},
    {w, 3, 19, "w", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "share of the austenite plastic strain that new martensite inherits", ""},
    {c_m, 3, 20, "cm", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "heat capacity of martensite", ""},
    {alpha_m, 3, 21, "alpha_m", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "heat expansion coefficient of martensite", ""},
    {p3_m, 3, 22, "third m", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "third phase property of martensite", ""},
    {p4_m, 3, 23, "fourth m", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "fourth phase property of martensite", ""},
    {tref_m, 3, 24, "Tm", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reference temperature of martensite's thermal strain", ""},
    {ms, 4, 25, "Ms", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "martensite start temperature", ""},
    {b, 4, 26, "b", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "transformation rate coefficient (when field 28 is 0)", ""},
    {tp, 4, 27, "tp", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "transformation plasticity coefficient", ""},
    {k, 4, 28, "k", unit_kind::none, FieldDefault::none, 0.0, "0 (the coefficient form)",
     FieldCheck::none, "", "scale of the curve-driven kinetics", ""},
    {q, 4, 29, "q", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the curve-driven kinetics", ""},
    {kinetics, 4, 30, "kinetics", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "kinetics curve c(T)", ""},
    {latent, 4, 31, "Lh", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "latent heat coefficient", ""},
    {initial_fm, 4, 32, "initial martensite", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "0 to 1", "initial martensite fraction", ""},
    {sigma0_a_curve, 5, 33, "sig0a curve", unit_kind::none, FieldDefault::none, 0.0,
     "0 (the constant)", FieldCheck::none, "a `*CURVE` ID", "sig0a over the temperature", ""},
    {h_a_curve, 5, 34, "Ha curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "Ha over the temperature", ""},
    {c_a_curve, 5, 35, "ca curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "ca over the temperature", ""},
    {alpha_a_curve, 5, 36, "alpha_a curve", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "a `*CURVE` ID", "alpha_a over the temperature", ""},
    {p3_a_curve, 5, 37, "third a curve", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "a `*CURVE` ID", "third phase property of austenite over the temperature",
     ""},
    {sigma0_m_curve, 5, 38, "sig0m curve", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "a `*CURVE` ID", "sig0m over the temperature", ""},
    {h_m_curve, 5, 39, "Hm curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "Hm over the temperature", ""},
    {c_m_curve, 5, 40, "cm curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "cm over the temperature", ""},
    {alpha_m_curve, 6, 41, "alpha_m curve", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "a `*CURVE` ID", "alpha_m over the temperature", ""},
    {e_curve, 6, 47, "E curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "Young's modulus over the temperature", ""},
    {nu_curve, 6, 48, "nu curve", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "a `*CURVE` ID", "Poisson's ratio over the temperature", ""},
    {p3_m_curve, 7, 49, "third m curve", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "a `*CURVE` ID", "third phase property of martensite over the temperature",
     ""},
};
// Slots and field numbers differ: sig0a is slot 7 but field 9 on card 2. A new row needs both, and
// the slot must match the constant that point_constants reads.
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace trip


// On entry sig must still hold the last step's stress, whose deviator the transformation strain
// compares with the trial stress. Curve slots must already hold curve records, with 0 for none.
void mat_trip(const double* eps, const double* deps, double* sig, double* his, const double* prm,
              double& k1, double& k2);
// Call once before the first step, with the point's temperature already in his. That temperature
// becomes the lowest one, so martensite forms only on further cooling. All three normal stresses
// get one value, in which heating above the mixed reference counts as compression for a positive
// expansion.
void init_mat_trip(double* prm, double* sig, double* his, double& k1, double& k2);
