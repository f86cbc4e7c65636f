// Material type 3 (*MAT_METAL): elastic-plastic metal with a tabulated or
// analytic hardening curve over the effective plastic strain, von Mises or
// Tresca surface, mixed isotropic-kinematic hardening, a rate factor,
// thermal softening with adiabatic heating, damage softening, and damage and
// failure through its damage property.

#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace metal {

// Parameter slots (1 to 6: density, E, nu, damage, thermal and
// equation-of-state IDs).
inline constexpr int32_t curve = 7;          // hardening curve (its record once set up)
inline constexpr int32_t xi = 8;             // kinematic share of the hardening
inline constexpr int32_t tresca = 9;         // 1: Tresca surface
inline constexpr int32_t c = 10;             // strain-rate coefficient
inline constexpr int32_t eps0 = 11;          // reference strain rate
inline constexpr int32_t m = 12;             // thermal softening exponent
inline constexpr int32_t t0 = 13;            // temperature at which softening begins
inline constexpr int32_t tm = 14;            // melting temperature
inline constexpr int32_t s0 = 15;            // damage from which the stress softens
inline constexpr int32_t s1 = 16;            // stress factor at damage 1
inline constexpr int32_t limit = 17;         // smallest thermal factor
inline constexpr int32_t strain_limit = 18;  // plastic strain at which the point fails
inline constexpr int32_t dilatation = 19;    // volumetric strain of damage softening

// The history words of a point.
struct History {
  double& ep;               // plastic strain
  double& temperature;      // temperature
  double& damage;           // damage
  double& damage2;          // second damage variable
  double& isotropic_yield;  // isotropic yield stress
  double& volume_offset;    // volumetric strain offset
  double& rate;             // plastic strain rate
  double& yield;            // current yield stress
  double* back_stress;      // six words
  double& back_equivalent;  // equivalent of the back stress
  double* axes;             // nine words: the material axes
  double& initial_yield;    // initial yield stress
  double& abscissa;         // curve abscissa of the combined stress
  explicit History(double* his)
      : ep(his[0]),
        temperature(his[1]),
        damage(his[2]),
        damage2(his[3]),
        isotropic_yield(his[4]),
        volume_offset(his[5]),
        rate(his[6]),
        yield(his[7]),
        back_stress(his + 8),
        back_equivalent(his[14]),
        axes(his + 15),
        initial_yield(his[24]),
        abscissa(his[25]) {}
};

// The fields of *MAT_METAL (the columns are those of MaterialField).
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
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property (heating and thermal strain)", ""},
    {slot_eos_property, 1, 7, "EOS", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "an `*EOS_` ID", "equation of state of the pressure", ""},
    {curve, 2, 9, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` or `*FUNCTION` ID", "yield stress over the effective plastic strain", ""},
    {xi, 2, 10, "xi", unit_kind::none, FieldDefault::none, 0.0, "0 (isotropic)", FieldCheck::none,
     "0 to 1", "share of kinematic hardening", "xi"},
    {tresca, 2, 11, "tresca", unit_kind::none, FieldDefault::none, 0.0, "0 (von Mises)",
     FieldCheck::none, "0 or 1", "1: Tresca yield surface", ""},
    {c, 2, 12, "C", unit_kind::none, FieldDefault::none, 0.0, "0 (no rate factor)",
     FieldCheck::none, "", "strain-rate coefficient", "C"},
    {eps0, 2, 13, "eps0", unit_kind::rate, FieldDefault::constant, 1.0, "1", FieldCheck::none,
     "more than 0", "reference plastic strain rate", "eps0"},
    {m, 2, 14, "m", unit_kind::none, FieldDefault::none, 0.0, "0 (no softening)", FieldCheck::none,
     "", "thermal softening exponent (above 10 is warned of)", "m"},
    {t0, 2, 15, "T0", unit_kind::temperature, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "temperature at which thermal softening begins", "T0"},
    {tm, 2, 16, "Tm", unit_kind::temperature, FieldDefault::unset, 0.0, "1e20", FieldCheck::none,
     "above T0", "melting temperature", "Tm"},
    {s0, 3, 17, "s0", unit_kind::none, FieldDefault::unset, 0.0, "1e20 (none)", FieldCheck::none, "",
     "damage at which softening with damage begins", "s0"},
    {s1, 3, 18, "s1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "stress factor at full damage", "s1"},
    {limit, 3, 19, "limit", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 to 1", "smallest thermal softening factor", "Thermal softening limit"},
    {strain_limit, 3, 20, "strain limit", unit_kind::strain, FieldDefault::unset, 0.0, "1e20 (none)",
     FieldCheck::none, "", "effective plastic strain at which a point fails",
     "Plastic strain limit"},
    {dilatation, 3, 21, "dilatation", unit_kind::strain, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "", "volumetric strain taken away at full damage softening", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace metal

void mat_metal(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
               const double* prm, const double* fld, double strain_contrast, int32_t elem,
               int32_t ip);
void init_mat_metal(const double* prm, double* sig, double* his, const double* fld, int32_t elem,
                    int32_t fam);

// Thermal softening factor of types 2 and 3: max(1 - x^m, limit) with the
// homologous temperature x capped at cap; 1 when m is 0 or T <= T0.
double metal_thermal_factor(double m, double t, double t0, double tm, double limit, double cap);

// Loads the point's field values into the calling thread's field row (the
// row the curve look-ups of field functions read).
void load_point_fields(const double* fld);
