// Concrete with a compaction cap: material types 34 (*MAT_CONCRETE) and 51
// (*MAT_CONCRETE_2018, power-law rate effects). A pressure-dependent shear
// strength with a Lode-angle factor, a tension cut-off, a compaction cap that
// hardens with crushing, damage in tension and compression, overstress in
// shear and on the cap, a viscous stress from a filtered strain rate and an
// artificial bulk viscosity.

#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_concrete_cap_point.h"
#include "materials/material_fields.h"

namespace concrete {

// The fields of *MAT_CONCRETE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    {shear_modulus, 1, 3, "G", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus", ""},
    {k0, 2, 9, "K_0", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "bulk modulus of the uncompacted material", "K_0"},
    {kl, 2, 10, "K_L", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "bulk modulus at full compaction", "K_L"},
    {p0, 2, 11, "p_0", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "cap pressure of the uncompacted material", "p_0"},
    {pl, 2, 12, "p_L", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "cap pressure at full compaction", "p_L"},
    {eps_l, 2, 13, "eps_L", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "compaction strain at full compaction", "eps_L"},
    {n, 2, 14, "n", unit_kind::none, FieldDefault::none, 0.0, "0 (linear)", FieldCheck::none,
     "0 or an integer", "exponent of the cap hardening", ""},
    {f_t, 2, 15, "f_t", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "uniaxial tensile strength", "f_t"},
    {f_c, 2, 16, "f_c", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "uniaxial compressive strength", "f_c"},
    {rs, 3, 17, "r_s", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate coefficient of the shear overstress", "r_s"},
    {rp, 3, 18, "r_p", unit_kind::rate, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "rate coefficient of the cap overstress", "r_p"},
    {epsf_t, 3, 19, "epsf_t", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic failure strain in tension", "epsf_t"},
    {epsf_c, 3, 20, "epsf_c", unit_kind::rate, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic failure strain in compression", "epsf_c"},
    {c, 3, 21, "c", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "viscosity of the viscous stress", "c"},
    {gi, 3, 22, "G_I", unit_kind::none, FieldDefault::none, 0.0, "0 (unfiltered)", FieldCheck::none,
     "", "time constant of the strain-rate filter of the viscous stress", "G_I"},
    {xi, 3, 23, "xi", unit_kind::force_per_length, FieldDefault::none, 0.0, "f_c / (2 p_0)",
     FieldCheck::none, "", "share of the cap pressure at which the cap begins", "xi"},
    {bfac, 3, 24, "bfac", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "dilatancy factor", "bfac"},
    {k_c, 4, 25, "K_c", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "fracture toughness of an attached brittle damage (0 attaches none)", "K_c"},
};
inline constexpr MaterialFieldTable fields = field_rows;

// The fields of *MAT_CONCRETE_2018 (the columns are those of MaterialField).
inline constexpr MaterialField field_rows_2018[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {shear_modulus, 1, 3, "G", unit_kind::as_written(unit_kind::stress), FieldDefault::none, 0.0,
     "", FieldCheck::none, "more than 0", "shear modulus", ""},
    {k0, 2, 9, "K_0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "bulk modulus of the uncompacted material", "K_0"},
    {kl, 2, 10, "K_L", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "bulk modulus at full compaction", "K_L"},
    {p0, 2, 11, "p_0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "cap pressure of the uncompacted material", "p_0"},
    {pl, 2, 12, "p_L", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "cap pressure at full compaction", "p_L"},
    {eps_l, 2, 13, "eps_L", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "compaction strain at full compaction", "eps_L"},
    {n, 2, 14, "n", unit_kind::none, FieldDefault::none, 0.0, "0 (linear)", FieldCheck::none,
     "0 or an integer", "exponent of the cap hardening", ""},
    {f_t, 2, 15, "f_t", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "uniaxial tensile strength", "f_t"},
    {f_c, 2, 16, "f_c", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "uniaxial compressive strength", "f_c"},
    {rs, 3, 17, "r", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "coefficient of the power-law overstress", "r"},
    {rp, 3, 18, "k", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "exponent of the power-law overstress", "k"},
    {epsf_t, 3, 19, "epsf_t", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic failure strain in tension", "epsf_t"},
    {epsf_c, 3, 20, "epsf_c", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "plastic failure strain in compression", "epsf_c"},
    {c, 3, 21, "c", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "viscosity of the viscous stress", "c"},
    {gi, 3, 22, "G_I", unit_kind::none, FieldDefault::none, 0.0, "0 (unfiltered)", FieldCheck::none,
     "", "time constant of the strain-rate filter", "G_I"},
    {xi, 3, 23, "xi", unit_kind::none, FieldDefault::none, 0.0, "f_c / (2 p_0)", FieldCheck::none,
     "", "share of the cap pressure at which the cap begins", "xi"},
    {bfac, 3, 24, "bfac", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "dilatancy factor", "bfac"},
    {k_c, 4, 25, "K_c", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "",
     "fracture toughness of an attached brittle damage", "K_c"},
};
inline constexpr MaterialFieldTable fields_2018 = field_rows_2018;

}  // namespace concrete

// Iteration limits of the shear overstress and the cap searches.
inline constexpr int32_t concrete_shear_passes = concrete::shear_passes;
inline constexpr int32_t concrete_cap_passes = concrete::cap_passes;
inline constexpr int32_t concrete_2018_passes = concrete::passes_2018;

// k2 is raised to the bulk modulus K(D); k4 is set to the filter factor of
// the viscous stress (left at 0 at time 0).
void mat_concrete(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm, double& k2, double& k4);
void mat_concrete_2018(const double* eps, const double* deps, double* sig, double* his,
                       const double* prm, double& k2, double& k4);

// h12 = cube root of the point's volume; s3 = c / sqrt(2 E rho).
void init_mat_concrete(const double* prm, double* his, double& s3, double point_volume);
void init_mat_concrete_2018(const double* prm, double* his, double& s3, double point_volume);

// The Lode factor of the principal deviatoric stresses with the compressive
// damage h4: 1 on the tensile meridian, 2 on the compressive one; 1 at full
// damage and for a deviator of zero.
double concrete_lode_factor(double s1, double s2, double s3, double h4);
