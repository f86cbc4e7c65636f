// Mass scaling, forming, particles, joints, body loads, connectors and heat.
#include <algorithm>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "state/connector_counts.h"
#include "connectors/glue_connectors.h"
#include "connectors/spot_welds.h"
#include "connectors/spr_connectors.h"
#include "connectors/prestressed_bolts.h"
#include "connectors/merge_time_step_factors.h"
#include "connectors/rebar_contact.h"
#include "connectors/rebar_location.h"
#include "connectors/rebar_setup.h"
#include "connectors/rigid_bodies.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "model/run_controls.h"
#include "geometry_update/exterior_surface.h"
#include "loads/added_mass.h"
#include "loads/body_load_setup.h"
#include "loads/powder_burn.h"
#include "materials/material_report.h"
#include "mesh_edit/trim_lines.h"
#include "model/initial/initial_velocities.h"
#include "nodes/damping.h"
#include "output/forming_thickness.h"
#include "particles/particle_erosion.h"
#include "particles/particle_domain.h"
#include "particles/particle_storage.h"
#include "restart/particle_state.h"
#include "state/material_type_codes.h"
#include "state/particle_counts.h"
#include "state/physics_counts.h"
#include "model/set_phase_support.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "report/input_errors.h"
#include "restart/state_deck_sections.h"
#include "nodes/springback_relaxation.h"
#include "state/step_state.h"
#include "sms/sms_setup.h"
#include "splitting/element_activation.h"
#include "geometry_update/geometry_state.h"
#include "thermal/body_heat_loads.h"
#include "thermal/heat_conduction.h"
#include "thermal/thermal_state.h"

namespace {

// "m=" flag that leaves the particle domains out of a pre-processing run.
constexpr int32_t check_flag_no_particles = 4;

// Whether the forming arrays are built: the switch of the one *FORMING
// entry, else the forming analysis type.
int32_t forming_switch() {
  const int32_t c = entries_of(command_forming);
  if (c == 1) {
    const int32_t value = entry_int(command_forming, 1, 1);
    if (value != 0 && value != 1) input_error(command_forming, 1, 1, 0, message_invalid_value, 1);
    return value;
  }
  if (c > 1) input_error(command_forming, 2, 1, 0, message_multiple_commands, 1);
  return analysis_type == analysis_forming ? 1 : 0;
}

// Flags the nodes of every rigid body (ip_forming_rigid 1, the others 0):
// the tools of a forming run, which carry no sheet thickness.
void mark_rigid_body_nodes() {
  int32_t* flag = ia + ip_forming_rigid;
  std::fill(flag, flag + n_nodes, 0);
  if (n_rigid_bodies <= 0) return;
  for (int32_t k = ia[ip_rigid_nptr]; k < ia[ip_rigid_nptr + n_rigid_bodies]; ++k) flag[ia[ip_rigid_node + k - 1] - 1] = 1;
}

// The forming arrays: rigid-body node flags, per-node thickness values and
// the thinnest direction of each hexahedron and prism, then the first
// thickness field.
void build_forming_arrays() {
  const int64_t n = n_nodes;
  create_segment("ip_forming_rigid", "i", n);
  create_segment("ip_forming_thick", "s", 3 * n);
  struct Direction {
    const char* segment;
    int32_t family;
  };
  for (const Direction& d : {Direction{"ip_hexl_forming_dir", 2}, Direction{"ip_hexq_forming_dir", 4},
                             Direction{"ip_hexc_forming_dir", 6}, Direction{"ip_pril_forming_dir", 7},
                             Direction{"ip_priq_forming_dir", 8}, Direction{"ip_pric_forming_dir", 9}})
    create_segment(d.segment, "i", element_count[d.family]);
  mark_rigid_body_nodes();
  element_thin_direction();
  node_values_from_ids();
  face_node_values(1);
}

// Powder burn: the grains, their lists and particle shares (two passes,
// the burn segments sized between them); the gas particles are the first
// slots of the particle domain's air.
void setup_powder_burn() {
  create_segment("ip_sburn_idata", "i", 100);
  create_segment("ip_sburn_rdata", "r", 100);
  PowderBurnCounts counts;
  run_two_pass([&](int32_t pass) { init_powder_burn(pass, counts); },
               [&] {
                 const int64_t grains = counts.grains;
                 create_segment("ip_sburn_node", "i", counts.nodes);
                 create_segment("ip_sburn_element", "i", 2 * int64_t{counts.elements});
                 create_segment("ip_sburn_ptr_node", "i", grains + 1);
                 create_segment("ip_sburn_ptr_element", "i", grains + 1);
                 create_segment("ip_sburn_igrain", "i", grain_record_width * grains);
                 create_segment("ip_sburn_rgrain", "r",
                                grain_record_width * int64_t{std::max(1, smp_thread_count)} * grains);
                 create_segment("ip_sburn_n2g", "i", n_nodes);
                 create_segment("ip_sburn_impulse", "r", 3 * int64_t{n_nodes});
                 create_segment("ip_sburn_tface", "r", n_faces);
               });
  powder_gas_slots = ia[ip_sburn_idata + 1];
}

}  // namespace

// Phase 44: selective mass scaling storage, mass-scaling clusters, mass
// boost, springback.
void setup_mass_scaling() {
  setup_progress(90, sms_active == 1 || entries_of(command_sms_cluster) > 0 ? "Selective mass scaling" : "");
  setup_selective_mass_scaling();
  merge_time_step_factors();
  // The constrained-node flags of the tie set-up are not needed any more.
  tie_work.constrained = {};
  // Mass boost: the two values of every *SCALE_MASS entry, in deck order.
  scale_mass_count = entries_of(command_scale_mass);
  if (scale_mass_count > 0) {
    create_segment("ip_boost", "r", 2 * int64_t{scale_mass_count});
    for (int32_t k = 1; k <= scale_mass_count; ++k)
      for (int32_t n = 1; n <= 2; ++n) ra[ip_boost + 2 * int64_t{k - 1} + n - 1] = entry_real(command_scale_mass, k, n);
  }
  setup_springback();
}

// Phase 45: trim lines, rigid-body damping, rigid constraints, forming
// arrays, geometry-free flags.
void setup_forming() {
  trim_count = entries_of(command_trim);
  setup_trim_lines();
  rigid_damping_count = entries_of(command_rigid_body_damping);
  if (rigid_damping_count > 0) {
    create_segment("ip_rigid_idamp", "i", 10 * int64_t{rigid_damping_count});
    create_segment("ip_rigid_rdamp", "r", 10 * int64_t{rigid_damping_count});
    init_rigid_body_damping();
  }
  if (n_rigid_bodies > 0) rigid_body_constraints();
  forming_active = forming_switch();
  if (forming_active == 1) build_forming_arrays();
  create_segment("ip_node_geofree", "i", n_nodes);
  create_segment("ip_face_geofree", "i", n_faces);
  // The flags of a model without cubic hexahedra and bicubic faces are the
  // zeros the new room holds: no pass over it, and no memory taken for it.
  if (n_nodes > 0 && geofree_flags_possible()) set_geofree_flags();
}

// Phase 46: particle erosion, powder burn, particle domains.
void setup_particles() {
  const int32_t domains = check_mode_flags[check_flag_no_particles] != 0 ? 0 : entries_of(command_particle_domain);
  n_particle_domains = domains + powder_burn_active;
  create_segment("ip_perode_idata", "i", 100);
  create_segment("ip_perode_rdata", "r", 100);
  perode_setup();
  if (perode_active == 1) n_particle_domains = std::max(n_particle_domains, 1);
  // The SPH contact loads ip_node_pforce, which this mode makes.
  if (entries_of(command_sph_fluid) > 0 || entries_of(command_sph_water_entry_lab) > 0) {
    particle_coupling_mode = -1;
  } else if (n_particle_domains > 0) {
    particle_coupling_mode = 1;
  }
  if (powder_burn_active == 1 && entries_of(command_particle_domain) == 0) {
    // The grains burn into the air of a particle domain: without one their
    // gas has nowhere to go. The error names the first powder-burn material.
    for (int32_t m = 1; m <= n_materials; ++m) {
      const int32_t entry = material_entry_of(m);
      if (material_type_of(m) == material_type_powder_burn && entry > 0)
        input_error_text(1000 + material_type_powder_burn, entry, material_card_line(entry, 1), 1,
                         "*MAT_POWDER_BURN burns into the air of a *PARTICLE_DOMAIN (with *POWDER_BURN giving its "
                         "gas particles): the deck has no *PARTICLE_DOMAIN");
    }
  }
  if (powder_burn_active == 1) setup_powder_burn();
  setup_progress(95, n_particle_domains > 0 ? "Particle blast" : "");
  n_particles = 0;
  if (n_particle_domains > 0) {
    particle_state_source = {probe_particle_state, apply_particle_state};
    setup_particle_domain();
  } else if (check_mode_flags[check_flag_no_particles] == 0) {
    // Without particles a particle part of *INITIAL_VELOCITY names nothing.
    initial_velocity_setup(2);
  }
}

// Phase 47: joints, gravity, centrifugal loads, damping.
void setup_joints_and_body_loads() {
  n_joints = entries_of(command_rigid_body_joint);
  if (n_joints > 0) {
    create_segment("ip_joint_idata", "i", joint_words * int64_t{n_joints});
    create_segment("ip_joint_rdata", "r", joint_words * int64_t{n_joints});
    create_segment("ip_joint_title", "c", 80 * int64_t{n_joints});
    init_rigid_body_joints();
  }
  setup_body_loads();
  setup_damping();
}

// One kind of glue connector: the command records, pass 1 counting the
// points, the point records, pass 2 filling them.
void setup_glue_kind(int32_t count, const char* command_int, const char* command_real, const char* point_int,
                     const char* point_real, void (*init)(int32_t, int32_t&)) {
  if (count == 0) return;
  int32_t points = 0;
  create_segment(command_int, "i", glue_command_words * count);
  create_segment(command_real, "r", glue_command_words * count);
  run_two_pass([&](int32_t pass) { init(pass, points); },
               [&] {
                 create_segment(point_int, "i", glue_point_words * points);
                 create_segment(point_real, "r", glue_point_words * points);
               });
}

void setup_glue_and_spot_welds() {
  setup_glue_kind(glue_line_count, "ip_glue_line_idata", "ip_glue_line_rdata", "ip_glue_point_idata",
                  "ip_glue_point_rdata", init_glue_lines);
  setup_glue_kind(glue_surface_count, "ip_glue_surf_idata", "ip_glue_surf_rdata", "ip_glue_spoint_idata",
                  "ip_glue_spoint_rdata", init_glue_surfaces);
  setup_glue_kind(spot_weld_count, "ip_sw_idata", "ip_sw_rdata", "ip_sw_point_idata", "ip_sw_point_rdata",
                  init_spot_welds);
}

// Pre-stressed bolts: face-load records appended after the others, one
// ten-integer pair record each for the state output's bolt deck.
static void setup_prestressed_bolts() {
  prestressed_bolt_pair_count = 0;
  if (entries_of(command_prestress_bolt) + entries_of(command_prestress_blind_hole_bolt) == 0) return;
  int32_t loads = 0;
  run_two_pass(
      [&](int32_t pass) {
        loads = 0;
        prestressed_bolt_pair_count = 0;
        init_prestressed_bolts(pass, loads, prestressed_bolt_pair_count);
        init_prestressed_blind_hole_bolts(pass, loads, prestressed_bolt_pair_count);
      },
      [&] {
        create_segment("ip_load_iface", "i", 10 * int64_t{loads});
        create_segment("ip_load_rface", "r", 10 * int64_t{loads});
        create_segment("ip_bolt_idata", "i", 10 * int64_t{prestressed_bolt_pair_count});
        create_segment("ip_bolt_rdata", "r", 10 * int64_t{prestressed_bolt_pair_count});
      });
  load_face_count += loads;
}

// Phase 48: SPR connectors, heat flux, bolts, particle forces, thermal body
// loads, element activation, added mass, exterior surface, rebar coupling
// and contact, glue lines and surfaces, spot welds; the thermal switch.
void setup_connectors_and_heat() {
  spr_connector_count = entries_of(command_connector_spr);
  if (spr_connector_count > 0) {
    create_segment("ip_spr_idata", "i", 50 * int64_t{spr_connector_count});
    create_segment("ip_spr_rdata", "r", 60 * int64_t{spr_connector_count});
    create_segment("ip_spr_ptr_snode", "i", int64_t{spr_connector_count} + 1);
    create_segment("ip_spr_ptr_mnode", "i", int64_t{spr_connector_count} + 1);
    int32_t slave = 0, master = 0;
    run_two_pass([&](int32_t pass) { init_spr_connectors(pass, slave, master); },
                 [&] {
                   create_segment("ip_spr_sforce", "s", 3 * int64_t{slave});
                   create_segment("ip_spr_mforce", "s", 3 * int64_t{master});
                   create_segment("ip_spr_snode", "i", slave);
                   create_segment("ip_spr_sfun", "r", slave);
                   create_segment("ip_spr_mnode", "i", master);
                   create_segment("ip_spr_mfun", "r", master);
                 });
  }
  run_two_pass([](int32_t pass) { init_heat_flux(pass, heat_flux_element_count, heat_flux_face_count); },
               [] {
                 create_segment("ip_hflux_ielement", "i", 22 * int64_t{heat_flux_element_count});
                 create_segment("ip_hflux_relement", "r", 10 * int64_t{heat_flux_element_count});
                 create_segment("ip_hflux_iface", "i", 10 * int64_t{heat_flux_face_count});
                 create_segment("ip_hflux_rface", "r", 10 * int64_t{heat_flux_face_count});
               });
  setup_prestressed_bolts();
  if (particle_coupling_mode != 0) {
    create_segment("ip_node_pforce", "r", 3 * int64_t{n_nodes});
    create_segment("ip_node_impulse", "s", n_nodes);
  }
  thermal_body_count = entries_of(command_load_thermal_body);
  thermal_body_entry_count = 0;
  if (thermal_body_count > 0) {
    run_two_pass([](int32_t pass) { init_load_thermal_body(pass); },
                 [] {
                   create_segment("ip_load_therm_data", "i", 10 * int64_t{thermal_body_count});
                   create_segment("ip_load_itherm", "i", 5 * int64_t{thermal_body_entry_count});
                   create_segment("ip_load_rtherm", "r", 5 * int64_t{thermal_body_entry_count});
                 });
  }
  activation_count = 0;
  if (entries_of(command_activate_element) > 0) {
    run_two_pass([](int32_t pass) { element_activation_echo(pass); },
                 [] {
                   create_segment("ip_activate_idata", "i", 6 * int64_t{activation_count});
                   create_segment("ip_activate_rdata", "r", 3 * int64_t{activation_count});
                 });
  }
  setup_add_mass();
  rebuild_exterior_surface();
  if (rebar_truss_count > 0) {
    couple_rebar_to_solids();
    warn_uncoupled_rebar();
    setup_rebar_contact();
    init_rebar_bending();
  }
  glue_line_count = entries_of(command_connector_glue_line);
  glue_surface_count = entries_of(command_connector_glue_surface);
  spot_weld_count = entries_of(command_connector_spot_weld);
  setup_glue_and_spot_welds();
  thermal_active = bc_temperature_count != 0 || thermal_body_count != 0 || thermal_surface_face_count != 0 ||
                           heat_flux_element_count != 0
                       ? 1
                       : 0;
  thermal_analysis_on = thermal_active;
}
