// The element check of the set-up that comes from the mesh itself: elements
// that lie on top of each other stop the run before any initial state is
// applied to them.
#include "model/mesh/overlap_check.h"
#include "model/setup/setup_phases.h"

// Phase 36 (its mesh share, before the sets and initial states).
void setup_overlap_check() { check_overlapping_elements(); }
