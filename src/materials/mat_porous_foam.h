// Material type 45 (*MAT_VISCOUS_FOAM): a porous foam on the principal
// stretches. Each principal direction carries a uniaxial stress that follows
// the crush curve while pores remain and turns linear once the porosity is
// used up; compaction beyond the solid limit meets a logarithmic-strain
// solid; tension is capped and softens with a damage value; a viscous stress
// follows a second curve through a relaxation filter; unloading from the most
// compacted state is scaled by a power of the volume ratio; an optional
// deviatoric elastic-plastic branch is added.
#pragma once

#include <cstdint>

#include "materials/mat_porous_foam_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace viscous_foam {

// The fields of *MAT_VISCOUS_FOAM (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "more than 0", "Young's modulus of each principal direction",
     "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio (for the shear and bulk moduli)",
     "Poisson's ratio"},
    {eta, 2, 9, "eta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "porosity: the volume share that can be crushed", "eta"},
    {crush_curve, 2, 10, "crush curve", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID",
     "crush stress over the normalised compaction", ""},
    {viscous_curve, 2, 11, "viscous curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID", "viscous stress over the strain-rate norm",
     ""},
    {cdec, 2, 12, "cdec", unit_kind::time, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none,
     "", "decay time of the viscous relaxation filter", "cdec"},
    {sig_cap, 2, 13, "sig_cap", unit_kind::stress, FieldDefault::constant, 1e20, "1e20",
     FieldCheck::none, "", "tensile strength", "sig_cap"},
    {gamma, 2, 14, "gamma", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the unloading factor", "gamma"},
    {softening, 2, 15, "softening", unit_kind::none, FieldDefault::none, 0.0,
     "0: the damage jumps to 1", FieldCheck::none, "",
     "stretch range over which the tensile strength softens", ""},
    {deviatoric, 2, 16, "deviatoric", unit_kind::none, FieldDefault::none, 0.0,
     "0 (no deviatoric branch)", FieldCheck::none, "", "limit of the deviatoric branch", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace viscous_foam

// One integration point: the stress is replaced; k4 receives the viscous
// relaxation factor when there is a viscous curve.
void mat_viscous_foam(const double* deps, const double* umat, double* sig, double* his,
                      const double* prm, double vol, double& k4);

// Set-up of one point: sig_cap of 0 becomes 1e20, slot 31 the crush curve at
// eta, history 8 = 1; s1, s2 the shear and bulk moduli and, with a viscous
// curve, s3 its largest secant slope over sqrt(2 K density).
void init_mat_viscous_foam(double* prm, double* his, double& s1, double& s2, double& s3);
