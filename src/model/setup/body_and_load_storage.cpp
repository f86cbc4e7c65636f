// Rigid bodies, prescribed motion, temperatures and loads.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 40: rigid bodies; added rigid nodes.
void setup_rigid_bodies() {
  setup_progress(75, "Rigid bodies");
  setup_progress(77, "Boundary conditions");
}
// Phase 41: prescribed motion and temperatures; surface, shear, air-blast and force loads.
void setup_prescribed_motion_and_loads() { setup_progress(80, "External loads"); }
