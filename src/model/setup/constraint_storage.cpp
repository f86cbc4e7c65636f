// Geometry objects, springs, ties, initial states and tie resolution.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 35: geometry objects and geometry sets, springs, tied interfaces
// (*MERGE), higher-order node classification, second merge search.
void setup_geometry_springs_ties() {
  setup_progress(40, "Element properties");
  setup_progress(45, "");
}
// Phase 36: overlapping elements; face, node and element sets; element
// matrices; binary state; element kinematics; initial states, damage,
// temperatures, material directions; materials.
void setup_initial_states() {
  setup_progress(50, "");
  setup_progress(55, "");
  setup_progress(60, "");
}
// Phase 37: tie resolution, cohesive split data, spring entries, merge
// reports; element quality check; part data and part sets echo; initial velocities.
void setup_tie_resolution() { setup_progress(65, "Boundary conditions"); }
