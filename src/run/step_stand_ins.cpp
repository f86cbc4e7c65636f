#include "run/step_stand_ins.h"

#include "sph/sph_stops.h"
#include "state/run_control.h"
#include "state/sph_counts.h"
#include "state/setup_counts.h"
#include "run/time_loop.h"

namespace stand_in {

// Later features: set-up refuses every deck that uses one, so their phases
// have nothing to do in this build.
void fragment_output_step() {}
void geometry_reset_step() {}
void contact_step_gpu() {}
void set_geofree_flags() {}
// The host particle step is not built yet: a run with discrete particles
// stops at its first step (a deck check, "m=", ends before the time loop).
void discrete_particle_step() {
  if (n_particle_domains != 0) stop_not_available("the particle step");
}
// No SPH module can be created in this build (its set-up stops first): a
// model that reached the step with particles would leave them unstepped.
void sph_step() {
  if (n_sph_particles != 0) sph_stop_unavailable("the SPH step");
}
void zero_free_node_velocities() {}
void gpu_send_nodal_vector() {}
void gpu_wait_and_add_forces() {}

}  // namespace stand_in
