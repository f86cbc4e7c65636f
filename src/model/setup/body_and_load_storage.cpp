// Rigid bodies, prescribed motion, temperatures and loads.
#include "database/command_codes.h"
#include "database/model_counts.h"
#include "state/connector_counts.h"
#include "connectors/rigid_bodies.h"
#include "boundary/bc_motion_setup.h"
#include "loads/air_blast_setup.h"
#include "loads/face_load_setup.h"
#include "loads/force_load_setup.h"
#include "state/physics_counts.h"
#include "model/set_phase_support.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/mesh_counts.h"
#include "thermal/surface_heat_loads.h"
#include "thermal/temperature_conditions.h"

// Phase 40: rigid bodies; added rigid nodes.
void setup_rigid_bodies() {
  // The returned total sizes ip_rigid_node below, so this call has to come before the segments are
  // created.
  const int32_t rigid_nodes = rigid_body_node_lists();
  const int64_t r = n_rigid_bodies;
  // The label changes only for a model with rigid bodies.
  setup_progress(75, r > 0 ? "Rigid bodies" : "");
  create_segment("ip_rigid_rdata", "r", 100 * r);
  create_segment("ip_rigid_rload", "r", 600 * r);
  create_segment("ip_rigid_force", "r", 6 * r);
  create_segment("ip_rigid_idata", "i", 10 * r);
  // One entry more than there are bodies, so the segment still has length 1 when r is 0.
  create_segment("ip_rigid_nptr", "i", r + 1);
  create_segment("ip_rigid_node", "i", rigid_nodes);
  create_segment("ip_rigid_pid", "i", r);
  create_segment("ip_rigid_iload", "i", 600 * r);
  // Six integers per body plus one further block of six: two bodies give 18.
  create_segment("ip_rigid_ptr_pre", "i", 6 * r + 6);
  // The segments above are created even for r = 0, most with no length; only their filling is
  // skipped.
  if (r > 0) init_rigid_bodies();
  if (entries_of(command_rigid_body_add_nodes) > 0) rigid_body_add_nodes();
  setup_progress(77, "Boundary conditions");
}

// Phase 41: prescribed motion and temperatures; surface, shear, air-blast
// and force loads; face shielding.
void setup_prescribed_motion_and_loads() {
  bc_motion_count = entries_of(command_bc_motion);
  setup_bc_motion();
  bc_temperature_count = entries_of(command_bc_temperature);
  // Created outside the test below, so the segment exists at its fixed length even without a
  // temperature command.
  create_segment("ip_pre_temp_ptr", "i", 101);
  if (bc_temperature_count > 0) {
    create_segment("ip_bc_rtherm", "r", 2 * int64_t{bc_temperature_count});
    int32_t records = 0;
    // Both lambdas share records by reference: the count left by the first pass sizes the two
    // segments before the second pass runs.
    run_two_pass([&records](int32_t pass) { init_bc_temperature(pass, records); },
                 [&records] {
                   create_segment("ip_pre_temp_idata", "i", 10 * int64_t{records});
                   create_segment("ip_pre_temp_rdata", "r", 10 * int64_t{records});
                 });
  }
  setup_progress(80, "External loads");
  load_force_count = entries_of(command_load_force);
  load_pressure_count = entries_of(command_load_pressure);
  load_air_blast_count = entries_of(command_load_air_blast);
  // The widened first operand makes the whole sum 64-bit. Two force, three pressure, one shear and
  // no air-blast entries give 6 loads, hence 60 values in each output segment.
  const int64_t loads = int64_t{load_force_count} + load_pressure_count + entries_of(command_load_shear) +
                        load_air_blast_count;
  create_segment("ip_load_ioutput", "i", 10 * loads);
  create_segment("ip_load_routput", "r", 10 * loads);
  load_face_count = 0;
  setup_pressure_and_shear_loads();
  create_segment("ip_face_shield", "r", n_faces);
  // Reset outside the test, so a model without thermal surface loads ends with zero faces. The
  // sizing step below reads this global after the first pass, which is why its lambdas capture
  // nothing.
  thermal_surface_face_count = 0;
  if (entries_of(command_load_thermal_surface) > 0) {
    run_two_pass([](int32_t pass) { init_load_thermal_surface(pass); },
                 [] {
                   create_segment("ip_load_therm_iface", "i", 10 * int64_t{thermal_surface_face_count});
                   create_segment("ip_load_therm_rface", "r", 10 * int64_t{thermal_surface_face_count});
                 });
  }
  setup_air_blast_loads();
  setup_load_force();
}
