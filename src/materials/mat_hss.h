// Material type 50 (*MAT_HSS): a metal for high-rate events with
// temperature: elastic constants and hardening optionally curves of the
// temperature, a triaxiality term in the yield stress, a von Mises or
// Hosford yield surface, a viscous overstress from a filtered strain rate,
// adiabatic heating, a size-regularised softening past a localisation
// strain, and an attached damage model.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace hss {

// Parameter slots (1 to 5: density, E, nu, damage and thermal property; 78
// the heat capacity curve of the thermal property).
inline constexpr int32_t a = 7;                // yield stress, constant term
inline constexpr int32_t b = 8;                // hardening coefficient
inline constexpr int32_t n = 9;                // hardening exponent
inline constexpr int32_t c = 10;               // viscous coefficient
inline constexpr int32_t cdec = 11;            // decay time of the strain-rate filter
inline constexpr int32_t triax = 12;           // pressure factor of the yield stress
inline constexpr int32_t hosford = 13;         // Hosford exponent (0 von Mises)
inline constexpr int32_t edot_soft = 15;       // reference rate of the localisation measure
inline constexpr int32_t eps0_soft = 16;       // localisation strain at which softening starts
inline constexpr int32_t c_soft = 17;          // softening rate
inline constexpr int32_t eta_soft = 18;        // largest relative loss of strength
inline constexpr int32_t tmax_soft = 19;       // temperature above which the measure stops growing
inline constexpr int32_t lref_soft = 20;       // reference length of the softening regularisation
inline constexpr int32_t damage_heating = 21;  // temperature rise of the damage evaluation
// Record indices of the curves over the temperature of E, nu, A, B, n and of
// the viscous stress over the strain rate, as the report stores them.
inline constexpr int32_t e_curve = 31, nu_curve = 32, a_curve = 33, b_curve = 34, n_curve = 35,
                         viscous_curve = 36;

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& temperature;  // temperature
  double& damage1;      // the two damage values of the damage model
  double& damage2;
  double& damage;        // damage
  double& yield;         // yield stress of the last step
  double& localisation;  // localisation measure
  double& softening;     // relative loss of strength
  double* rate;          // 6 words: filtered deviatoric strain rate
  double* elastic;       // 6 words: elastic deviatoric strain (tensor shears)
  double& length_ratio;  // regularisation ratio
  explicit History(double* his)
      : ep(his[0]),
        temperature(his[1]),
        damage1(his[2]),
        damage2(his[3]),
        damage(his[4]),
        yield(his[5]),
        localisation(his[6]),
        softening(his[7]),
        rate(his + 8),
        elastic(his + 14),
        length_ratio(his[20]) {}
};

// The fields of *MAT_HSS (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus (curve of field 33 over the temperature when given)", ""},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio (curve of field 34 when given)", ""},
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
    {a, 2, 9, "A", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "yield stress, constant term", ""},
    {b, 2, 10, "B", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "hardening coefficient", ""},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "hardening exponent", ""},
    {c, 2, 12, "c", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "viscous coefficient (when field 38 is 0)", ""},
    {cdec, 2, 13, "c_dec", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "decay time of the strain-rate filter", "c_dec"},
    {triax, 2, 14, "triax", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "pressure factor of the yield stress", "triax"},
    {hosford, 2, 15, "hosford", unit_kind::none, FieldDefault::none, 0.0, "0 (von Mises)",
     FieldCheck::none, "an even integer",
     "Hosford exponent (twice the nearest integer to half of it)", "hosford"},
    {edot_soft, 3, 17, "edot_soft", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "", "reference rate of the localisation measure", "edot_soft"},
    {eps0_soft, 3, 18, "eps0_soft", unit_kind::strain, FieldDefault::none, 0.0, "0 (no softening)",
     FieldCheck::none, "", "localisation strain at which softening starts", "eps0_soft"},
    {c_soft, 3, 19, "C_soft", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "softening rate", "C_soft"},
    {eta_soft, 3, 20, "eta_soft", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "0 to 1", "largest relative loss of strength", "eta_soft"},
    {tmax_soft, 3, 21, "Tmax_soft", unit_kind::none, FieldDefault::constant, 1e20, "1e20",
     FieldCheck::none, "", "temperature above which the localisation measure stops growing",
     "Tmax_soft"},
    {lref_soft, 3, 22, "Lref_soft", unit_kind::as_written(unit_kind::length), FieldDefault::none,
     0.0, "0 (no regularisation)", FieldCheck::none, "",
     "reference length of the softening regularisation", "Lref_soft"},
    {damage_heating, 3, 23, "damage heating", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "",
     "temperature rise used only in the damage evaluation, scaled by the softening", ""},
    {e_curve, 5, 33, "E curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "Young's modulus over the temperature", ""},
    {nu_curve, 5, 34, "nu curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "Poisson's ratio over the temperature", ""},
    {a_curve, 5, 35, "A curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "A over the temperature", ""},
    {b_curve, 5, 36, "B curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "B over the temperature", ""},
    {n_curve, 5, 37, "n curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "n over the temperature", ""},
    {viscous_curve, 5, 38, "viscous curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "viscous stress over the equivalent strain rate", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace hss

// The even Hosford exponent of the deck value (twice the nearest integer to
// half of it, halves away from zero); 0 selects von Mises.
int32_t hss_hosford_exponent(double hosford);

void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_hss(double* prm, double* his, double vol);
