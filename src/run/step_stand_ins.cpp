#include "run/step_stand_ins.h"

#include "nodes/damping.h"
#include "run/run_control.h"
#include "run/time_loop.h"

namespace stand_in {

// Later features: set-up refuses every deck that uses one, so their phases
// have nothing to do in this build.
void element_activation_step() {}
void activation_mask_elements(int32_t) {}
void fragment_output_step() {}
void geometry_reset_step() {}
void apply_thermal_loads() {}
void efc_node_grid() {}
void update_contact_heat() {}
void powder_burn_step(int32_t) {}
void update_rebar_contact() {}
void contact_step_cpu() {}
void contact_step_gpu() {}
void clear_legacy_contact_flags() {}
void report_initial_penetrations() {}
void check_contact_face_orientation() {}
void set_geofree_flags() {}
void trim_mesh_step() {}
void merge_step(int32_t) {}
void rigid_body_joints_step() {}
void spr_connectors_step() {}
void springs_step() {}
void glue_lines_step() {}
void glue_surfaces_step() {}
void spot_welds_step() {}
void compute_rebar_forces() {}
void rigid_body_step(int32_t) {}
void discrete_particle_step() {}
void sph_step() {}
void zero_free_node_velocities() {}
void gpu_send_nodal_vector() {}
void gpu_wait_and_add_forces() {}
void blast_export_step() {}
void sph_destroy() {}
void matlib_unload() {}

// Phases of every run.
// Set-up refuses every load command, so of the load phase only the mass
// damping has work to do.
void apply_external_loads() { mass_damping(); }
void update_added_mass(int32_t) {}

}  // namespace stand_in
