// Stand-ins for the phases of the step whose areas are not built yet. Each
// keeps its call site in the time loop under the name of the area's routine.
// A stand-in for a later feature returns at once when the model has none of
// it (set-up refuses decks that use one); a stand-in for a phase every run
// needs stops the run with "... is not available in this build" when it has
// work to do. While step_phase_observer is set they all return, so that
// tests drive the loop through the observer. When an area lands, its routine
// replaces the stand-in at the call site and the stand-in is deleted.
#pragma once

#include <cstdint>

namespace stand_in {

// Element set-up.
void geometry_reset_step();
// Contact, connectors, rigid bodies, rebar, particles, SPH, mesh editing.
void contact_step_gpu();
void set_geofree_flags();
void gpu_send_nodal_vector();
void gpu_wait_and_add_forces();

}  // namespace stand_in
