#include "run/step_stand_ins.h"

#include "state/run_control.h"
#include "run/time_loop.h"

namespace stand_in {

// Later features: set-up refuses every deck that uses one, so their phases
// have nothing to do in this build.
void element_activation_step() {}
void activation_mask_elements(int32_t) {}
void fragment_output_step() {}
void geometry_reset_step() {}
void update_rebar_contact() {}
void contact_step_gpu() {}
void set_geofree_flags() {}
void trim_mesh_step() {}
void compute_rebar_forces() {}
void discrete_particle_step() {}
void sph_step() {}
void zero_free_node_velocities() {}
void gpu_send_nodal_vector() {}
void gpu_wait_and_add_forces() {}
void sph_destroy() {}

}  // namespace stand_in
