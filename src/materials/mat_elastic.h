// Material type 1 (*MAT_ELASTIC): isotropic elasticity from the total strain,
// with an optional nonlinear shear response, a viscous stress from a filtered
// strain rate, a tension pressure cut-off, damping of unloading, thermal
// expansion and damage through its damage property (types 5, 6, 8).
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_elastic_point.h"
#include "materials/material_fields.h"

namespace elastic {

// Parameter slots a ... pc: materials/mat_elastic_point.h.

// The history words of a point.
struct History {
  double* rate;         // six filtered strain rates
  double& temperature;  // temperature
  double& damage;       // damage
  double& damage2;      // second damage variable
  explicit History(double* his) : rate(his), temperature(his[6]), damage(his[7]), damage2(his[8]) {}
};

// The fields of *MAT_ELASTIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_STRAIN`, `_KES` or `_BRITTLE` ID", "damage property", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property (thermal strain)", ""},
    {a, 2, 9, "a", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "shear stiffening: the deviatoric stress is 2G (1 + (a + b q) q) e, q the equivalent "
     "deviatoric strain",
     "a"},
    {b, 2, 10, "b", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "shear stiffening, quadratic term", "b"},
    {c, 2, 11, "c", unit_kind::viscosity, FieldDefault::none, 0.0, "0 (no viscous stress)",
     FieldCheck::none, "0 or more", "viscosity of the viscous stress on the filtered strain rate",
     "c"},
    {cdec, 2, 12, "cdec", unit_kind::time, FieldDefault::none, 0.0, "0 (unfiltered)",
     FieldCheck::none, "0 or more", "time constant of the strain-rate filter", "cdec"},
    {damp, 2, 13, "damp", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "share of the stress taken away in a step where the stress power is negative (unloading)", ""},
    {pc, 2, 14, "pc", unit_kind::as_written(unit_kind::stress), FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "0 or less",
     "pressure cut-off: the pressure never falls below it (a tension limit)", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace elastic

// One integration point per call: stress overwritten from the strain; failed
// points add 1 to nfail; k1, k2 raised to the point's shear and bulk
// stiffness; k4 set to the rate filter factor.
void mat_elastic(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm, double& k1, double& k2, double& k4);
// Set-up of one point: viscous term s3, temperature, damage and the initial
// pressure from the strain.
void init_mat_elastic(const double* prm, double* sig, const double* eps, double* his, double& s3,
                      int32_t elem, int32_t fam);
// Whether init_mat_elastic leaves a point whose strain, stress and history are
// all zero exactly as they are (it then only sets s3): no reference
// temperature to store, and finite moduli, so the pressure it adds is zero.
bool init_mat_elastic_keeps_zero_point(const double* prm);
// The viscous term s3 that init_mat_elastic sets.
double elastic_setup_damping(const double* prm);
