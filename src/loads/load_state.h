// Module data of the external loads: the gravity slots, the fixed widths of
// the load records and the run totals of the added mass. The record counts
// themselves (face-load and point-load records, entries per command) are
// set-up counters of model/setup/physics_counts.h.
#pragma once

#include <cstdint>

// Width of every load record: integers and reals per face load, point load,
// centrifugal entry, added-mass entry and output row.
inline constexpr int32_t load_record_width = 10;

// ---- gravity ----------------------------------------------------------------
// Three slots filled in entry order by init_load_gravity; a slot with
// direction 0 ends the list. Indices 0..2 stand for slots 1..3.
inline constexpr int32_t gravity_slot_count = 3;
// 1, 2, 3: the x, y or z axis (of the slot's coordinate system when given).
inline int32_t gravity_direction[gravity_slot_count] = {0, 0, 0};
// Internal curve index of the acceleration over time.
inline int32_t gravity_curve[gravity_slot_count] = {0, 0, 0};
// 1: the added nodal mass (ip_node_addmass) is loaded too.
inline int32_t gravity_added_mass[gravity_slot_count] = {0, 0, 0};
// Internal coordinate-system index; 0 for the global axes.
inline int32_t gravity_csys[gravity_slot_count] = {0, 0, 0};
// The acceleration of the current step.
inline double gravity_value[gravity_slot_count] = {0.0, 0.0, 0.0};

// ---- added mass ---------------------------------------------------------------
// Run totals of the added mass over all *ADD_MASS commands, rebuilt by every
// update_added_mass(1): mass, kinetic energy, first moments and momentum.
struct AddedMassTotals {
  double mass = 0.0;
  double kinetic_energy = 0.0;
  double moment[3] = {0.0, 0.0, 0.0};
  double momentum[3] = {0.0, 0.0, 0.0};
};
inline AddedMassTotals added_mass_totals;

// Clears the gravity slots and the totals (set-up start, tests).
void reset_load_state();
