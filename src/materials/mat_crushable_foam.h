// Material type 22 (*MAT_FOAM): crushable foam. An elastic trial stress whose
// principal values are capped in magnitude by the crush stress of the
// largest compaction reached (a curve), a tensile cut-off, a viscous damping
// stress scaled by element size and wave speed, and the damage model of the
// material's damage property, which at full damage removes the largest
// principal stress.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace foam {

// Parameter slots (1 to 4: density, E, nu and the damage property; 43 and
// 44 G and K; the damage area).
inline constexpr int32_t crush_curve = 7;     // crush stress curve (record index after the report)
inline constexpr int32_t tension_cutoff = 8;  // largest principal stress
inline constexpr int32_t damping = 9;         // factor of the viscous damping stress

// The history words of a point.
struct History {
  double* damping_stress;      // 6 words: damping stress of the last step
  double& largest_compaction;  // largest compaction 1 - J
  double& crush_strain;        // crush strain
  double& damage;              // damage
  double& initial_damage;      // initial damage
  explicit History(double* his)
      : damping_stress(his),
        largest_compaction(his[6]),
        crush_strain(his[7]),
        damage(his[8]),
        initial_damage(his[9]) {}
};

// The fields of *MAT_FOAM (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    density_field,
    youngs_modulus_field,
    poissons_ratio_field,
    {slot_damage_property, 1, 5, "damage", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_DAMAGE_` ID", "damage property", ""},
    {crush_curve, 2, 9, "crush curve", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "a `*CURVE` or `*FUNCTION` ID",
     "crush stress over the volumetric compaction", ""},
    {tension_cutoff, 2, 10, "tension cut-off", unit_kind::stress, FieldDefault::none, 0.0, "",
     FieldCheck::none, "", "largest principal stress", "Tensile stress cutoff"},
    {damping, 2, 11, "damping", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "factor of the viscous damping stress", "Damping coefficient"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace foam

// One integration point: the stress is replaced; a fully damaged point under
// failure type 1 adds 1 to nfail.
void mat_foam(const double* eps, const double* deps, double* sig, double esize, double* his,
              const double* prm, int32_t& nfail);

// Set-up: the initial damage (history 9) is kept as history 10.
void init_mat_foam(double* his);
