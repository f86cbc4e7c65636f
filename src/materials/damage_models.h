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

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "platform/export.h"

// The damage type codes (damage_type_jc ...) are in materials/damage_point.h.

// Parameter p (counted from 1) of the damage property's area of a material
// parameter block: its slot.
inline constexpr int32_t damage_slot(int32_t p) { return slot_damage_parameters + p - 1; }

// The names of each model's parameters (jc_damage::d1 ...) are in
// materials/damage_point.h.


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
inline constexpr double jc_failure_strain_floor = damage_point::jc_floor;

// Inside the parallel material loop a damage model may not end the process:
// the anisotropic work model with a shear strain records its stop here, and
// the loop stops the run after it, in element order.
inline thread_local int32_t damage_defer_stop = 0;
inline thread_local int32_t damage_stop_requested = 0;
// The message of that stop, printed before exit code 1.
inline constexpr const char* damage_not_finished_text = "Error: kestova damage not finished";
[[noreturn]] void stop_damage_not_finished();
