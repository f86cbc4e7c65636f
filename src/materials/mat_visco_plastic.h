// Material type 32 (*MAT_VISCO_PLASTIC): von Mises plasticity with two-term
// Voce hardening, thermal softening and a pressure factor on the yield
// stress, a nonlinear elastic stiffening with the total deviatoric strain,
// and a viscous stress from a filtered strain rate whose viscosity comes
// from a curve or function.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace visco {

// Parameter slots (1 to 5: density, E, nu, damage and thermal IDs).
inline constexpr int32_t sigma0 = 7;  // initial yield stress
inline constexpr int32_t q1 = 8;      // Voce terms
inline constexpr int32_t c1 = 9;
inline constexpr int32_t q2 = 10;
inline constexpr int32_t c2 = 11;
inline constexpr int32_t viscosity_curve = 12;  // its record once set up
inline constexpr int32_t filter_time = 13;      // cdec
inline constexpr int32_t stiffening = 14;       // alpha
inline constexpr int32_t pressure_slope = 15;   // beta
inline constexpr int32_t softening = 16;        // m
inline constexpr int32_t t_low = 17;            // T0
inline constexpr int32_t t_melt = 18;           // Tm

// The history words of a point.
struct History {
  double& ep;              // plastic strain
  double& damage;          // damage
  double& damage2;         // second damage variable
  double& temperature;     // temperature
  double* elastic_strain;  // six words: elastic deviatoric strain (tensor shears)
  double* rate;            // six words: filtered strain rate (tensor shear rates)
  double& energy;          // strain energy density
  explicit History(double* his)
      : ep(his[0]),
        damage(his[1]),
        damage2(his[2]),
        temperature(his[3]),
        elastic_strain(his + 7),
        rate(his + 13),
        energy(his[19]) {}
};

// The fields of *MAT_VISCO_PLASTIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "Young's modulus", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio", "Poisson's ratio"},
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
    {sigma0, 2, 9, "sigy", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "0 or more", "initial yield stress", "sigy"},
    {q1, 2, 10, "Q1", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "first Voce term's saturation stress", "Q1"},
    {c1, 2, 11, "C1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "first Voce term's rate of saturation", "C1"},
    {q2, 2, 12, "Q2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "second Voce term's saturation stress", "Q2"},
    {c2, 2, 13, "C2", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "second Voce term's rate", "C2"},
    {viscosity_curve, 2, 14, "viscosity curve", unit_kind::none, FieldDefault::none, 0.0,
     "0 (no viscous stress)", FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID",
     "viscous stress over the equivalent filtered strain rate", ""},
    {filter_time, 2, 15, "cdec", unit_kind::rate, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 or more", "time constant of the strain-rate filter", "cdec"},
    {stiffening, 2, 16, "alpha", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "", "elastic stiffening", "alpha"},
    {pressure_slope, 3, 17, "beta", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "", "pressure factor of the yield stress", "beta"},
    {softening, 3, 18, "m", unit_kind::none, FieldDefault::none, 0.0, "0 (no softening)",
     FieldCheck::none, "", "thermal softening exponent", "m"},
    {t_low, 3, 19, "T0", unit_kind::temperature, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "temperature at which softening begins", "T0"},
    {t_melt, 3, 20, "Tm", unit_kind::temperature, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "melting temperature", "Tm"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace visco

// The yield-stress factors: thermal softening N at temperature t, and the
// pressure factor O at pressure p (within [0.5, 1.5]).
double visco_plastic_thermal_factor(const double* prm, double t);
double visco_plastic_pressure_factor(const double* prm, double p);

void mat_visco_plastic(const double* eps, const double* deps, double* sig, int32_t& nfail,
                       double* his, const double* prm, double& k4, double& k1, double& k3);
void init_mat_visco_plastic(double* prm, double* sig, double* his, double& unused);
