// Material type 50 (*MAT_HSS): a metal for high-rate events with
// temperature: elastic constants and hardening optionally curves of the
// temperature, a triaxiality term in the yield stress, a von Mises or
// Hosford yield surface, a viscous overstress from a filtered strain rate,
// adiabatic heating, a size-regularised softening past a localisation
// strain, and an attached damage model.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_hss_point.h"
#include "materials/material_fields.h"

namespace hss {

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
// init_mat_hss hands this table to apply_field_defaults. Tmax_soft is the only row with a constant
// default: the point update lets the localisation measure grow only while t < tmax_soft, so a
// limit left at 0 would stop softening at every temperature from 0 upwards. The first column is
// the parameter slot and the third the field number quoted in the descriptions, and the two
// differ: the E curve is field 33 but slot 31, A is field 9 but slot 7.
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace hss

// The even Hosford exponent of the deck value (twice the nearest integer to
// half of it, halves away from zero); 0 selects von Mises.
inline int32_t hss_hosford_exponent(double hosford) { return hss::hosford_exponent(hosford); }

// Replaces sig rather than adding to it: the deviator comes from the elastic strain kept in his,
// the pressure from the total strain eps, and the step length from the global time_step. k4 is
// overwritten with the rate filter factor, while k3 is only ever raised, so a caller must reset k3
// itself to see a smaller value. A point with damage 1 and erosion flag 1 skips the update, leaves
// k3 and k4 as they were, and adds 1 to nfail again on each call. elem and ip are ignored.
void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t elem, int32_t ip);
// Must run before the first mat_hss call on a point, since the softening exponent is multiplied by
// the length ratio stored here and a ratio of 0 would suppress softening altogether. The ratio is
// the cube root of vol over Lref_soft, or 1 when Lref_soft is 0: vol 8 with Lref_soft 4 gives 2 /
// 4 = 0.5, so strength decays half as fast with the localisation measure. The other history words,
// the starting temperature among them, are not touched.
void init_mat_hss(double* prm, double* his, double vol);
