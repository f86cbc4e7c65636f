// Material type 47 (*MAT_GLASS): linear elastic glass with a viscous stress
// and a time-dependent damage that grows when the largest principal stress
// exceeds a critical stress, or when the stress intensity at a surface flaw
// exceeds the fracture toughness. The damage does not soften the stress.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_glass_point.h"

namespace glass {

// The history words of a point.
struct History {
  double& damage;
  double* viscous;       // 6 words: the viscous stress
  double& flaw_depth;    // 0: no flaw
  double* flaw_normal;   // 3 words
  double& flaw_factor;   // the flaw's aspect ratio before set-up, its geometry factor after
  double& intensity;     // stress intensity of the last step
  explicit History(double* his)
      : damage(his[0]), viscous(his + 1), flaw_depth(his[7]), flaw_normal(his + 8),
        flaw_factor(his[11]), intensity(his[12]) {}
};

// The fields of *MAT_GLASS (the columns are those of MaterialField). A unit
// block converts none of them.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio", "Poisson's ratio"},
    {c, 2, 9, "c", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "viscosity of the viscous stress", "c"},
    {c_dec, 2, 10, "c_dec", unit_kind::none, FieldDefault::none, 0.0, "0 (no memory)", FieldCheck::none, "",
     "decay time of the viscous stress", "c_dec"},
    {sig_c, 2, 11, "sig_c", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::positive, "more than 0",
     "critical principal stress", "sig_c"},
    {k_c, 2, 12, "K_c", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "fracture toughness", "K_c"},
    {t_c, 2, 13, "t_c", unit_kind::none, FieldDefault::none, 0.0, "0: damage jumps", FieldCheck::none, "",
     "time scale of the damage growth", "t_c"},
    {a_c, 2, 14, "a_c", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the damage growth", "a_c"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace glass

// k4 = the decay factor of the viscous stress (left alone when c <= 0).
void mat_glass(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k4);

// The flaw's geometry factor; s1 = G, s2 = K, s3 = c / sqrt(2 E rho).
void init_mat_glass(const double* prm, double* his, double& s1, double& s2, double& s3);

// The largest geometry factor over the flaw angles 0..90 degrees of a flaw
// of aspect ratio e.
double glass_flaw_factor(double e);
