// Material type 32 (*MAT_VISCO_PLASTIC): von Mises plasticity with two-term
// Voce hardening, thermal softening and a pressure factor on the yield
// stress, a nonlinear elastic stiffening with the total deviatoric strain,
// and a viscous stress from a filtered strain rate whose viscosity comes
// from a curve or function.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_visco_plastic_point.h"

namespace visco {

// The fields of *MAT_VISCO_PLASTIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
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
