// The damage models of the damage properties (*PROP_DAMAGE_...): DAMAGE
// advances the damage D of one integration point by one step with the model
// of its damage type (1 to 13) and updates one auxiliary state value r. It
// only computes; what the material does at D >= 1 is the caller's business.
// For failure codes 0 and 1 D is capped at 1.
//
// Tensors are six values 11, 22, 33, 12, 23, 13: the deviatoric stress with
// tensor shears, the total strain with engineering shears. The pressure is
// positive in compression. Every argument is passed by address.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "platform/export.h"

// Damage type codes of the damage properties (*PROP_DAMAGE_...).
inline constexpr int32_t damage_type_jc = 1;                // _JC
inline constexpr int32_t damage_type_cl = 2;                // _CL
inline constexpr int32_t damage_type_kes_iso = 3;           // _KES_ISO
inline constexpr int32_t damage_type_kes_general = 4;       // _KES_GENERAL
inline constexpr int32_t damage_type_strain = 5;            // _STRAIN
inline constexpr int32_t damage_type_kes = 6;               // _KES
inline constexpr int32_t damage_type_mtsb = 7;              // _MTSB
inline constexpr int32_t damage_type_brittle = 8;           // _BRITTLE
inline constexpr int32_t damage_type_cl_anisotropic = 9;    // _CL_ANISOTROPIC
inline constexpr int32_t damage_type_cl_0_45_90 = 10;       // _CL_0_45_90
inline constexpr int32_t damage_type_shear_band = 11;       // _ADIABATIC_SHEAR_BAND
inline constexpr int32_t damage_type_hosford_coulomb = 12;  // _HC
inline constexpr int32_t damage_type_xue_wierzbicki = 13;   // _XW

// Parameter p (counted from 1) of the damage property's area of a material
// parameter block: its slot.
inline constexpr int32_t damage_slot(int32_t p) { return slot_damage_parameters + p - 1; }

// The parameters of each damage model, counted from 1 (the property's
// fields 7 on).
namespace jc_damage {
inline constexpr int32_t d1 = 1, d2 = 2, d3 = 3, d4 = 4, d5 = 5;
inline constexpr int32_t eps0 = 6;  // reference strain rate
inline constexpr int32_t t0 = 7;    // room temperature
inline constexpr int32_t tm = 8;    // melting temperature
}  // namespace jc_damage
namespace cl_damage {
inline constexpr int32_t wc = 1, gi = 2, sigs = 3, ts = 4, as = 5, bs = 6, lode_weight = 7;
}
namespace kes_iso_damage {
inline constexpr int32_t aimp = 1, bimp = 2, wimp = 3;
}
namespace kes_general_damage {
inline constexpr int32_t aimp = 1, bimp = 2, cimp = 3, wimp = 4;
}
namespace strain_damage {
inline constexpr int32_t egeo = 1, emax = 2, emin = 3, evol = 4, edev = 5;
}
namespace kes_damage {
inline constexpr int32_t wc = 1, n = 2, threshold = 3;
}
namespace mtsb_damage {
inline constexpr int32_t an = 1, bn = 2, a1 = 3, b1 = 4;
}
namespace brittle_damage {
inline constexpr int32_t sigs = 1;  // tensile strength
inline constexpr int32_t kc = 2;    // fracture toughness
inline constexpr int32_t ts = 3;    // time constant of the damage growth
inline constexpr int32_t as = 4;    // exponent of the growth rate
inline constexpr int32_t bs = 5;    // pressure term
}  // namespace brittle_damage
namespace cl_anisotropic_damage {
inline constexpr int32_t wc1 = 1, wc2 = 2, wc3 = 3, lode_weight = 4;
}
namespace cl_0_45_90_damage {
inline constexpr int32_t wc0 = 1, wc45 = 2, wc90 = 3;
}
namespace shear_band_damage {
inline constexpr int32_t h0 = 1, h1 = 2, h2 = 3, h3 = 4, h4 = 5, dmg_max = 6;
}
namespace hc_damage {
inline constexpr int32_t a = 1, b = 2, c = 3, n = 4, ta = 5, tb = 6, sigs = 7, ts = 8, as = 9;
}
namespace xw_damage {
inline constexpr int32_t c1 = 1, c2 = 2, c3 = 3, c4 = 4, n = 5;
}

KESTOVA_EXPORT void DAMAGE(const int32_t* damage_type, const int32_t* failure_code,
                           const double* field_index, const double* parameters, double* damage,
                           double* state, const double* s, double* equivalent,
                           const double* pressure, const double* strain,
                           const double* plastic_strain, const double* plastic_increment,
                           double* strain_rate, const double* temperature,
                           const double* volumetric_strain, const double* directions);

// Smallest failure strain of the Johnson-Cook damage model: a failure strain
// at or below it (the published constants of some metals give negative ones
// at high triaxiality) is taken as this floor, so D grows, never falls.
inline constexpr double jc_failure_strain_floor = 1e-20;

// Inside the parallel material loop a damage model may not end the process:
// the anisotropic work model with a shear strain records its stop here, and
// the loop stops the run after it, in element order.
inline thread_local int32_t damage_defer_stop = 0;
inline thread_local int32_t damage_stop_requested = 0;
// The message of that stop, printed before exit code 1.
inline constexpr const char* damage_not_finished_text = "Error: kestova damage not finished";
[[noreturn]] void stop_damage_not_finished();
