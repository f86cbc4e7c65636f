// The end of the set-up: blast export, linear mass scaling, remapping,
// sections, regularization, fragments; old coordinates; the set-up maps go.
#include <string>

#include "connectors/merge_setup.h"
#include "connectors/rigid_bodies.h"
#include "database/command_codes.h"
#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "state/split_counts.h"
#include "loads/blast_export.h"
#include "model/parts/node_marking.h"
#include "model/run_controls.h"
#include "model/setup/part_state_remap.h"
#include "state/connector_counts.h"
#include "state/physics_counts.h"
#include "state/sph_counts.h"
#include "model/set_phase_support.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "output/output_sections.h"
#include "output/regularization_stats.h"
#include "report/input_errors.h"
#include "state/step_state.h"
#include "sms/sms_setup.h"

namespace {

// Whether anything bounds the critical time step: a live deformable solid
// or shell, a connector with a stable step of its own (springs of given
// stiffness, spot welds, glue), contact, a joint of given stiffness,
// particles. A mechanism of rigid bodies on joints of automatic stiffness
// has none: its step would be the whole end time, in which the joints,
// whose stiffness follows the step, hold nothing. A model without rigid
// bodies and without any of these (nodes alone, geometry alone) has
// nothing that such a step could get wrong.
bool time_step_bounded() {
  if (n_rigid_bodies == 0) return true;
  const RigidParts rigid = rigid_parts();
  for (int32_t f = first_solid_family; f <= last_solid_family; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e)
      if (element_fail_get(e, f) != 1 && !rigid(element_part(e, f))) return true;
  for (int32_t e = 1; e <= n_shells; ++e)
    if (!rigid(element_part(e, family_shell))) return true;
  if (connector_time_step_limit < 1e20 || contact_count > 0 || legacy_contact_count > 0) return true;
  // Particles and SPH fluids are set up after the model: their commands
  // stand for them.
  for (const int32_t code : {command_sph_fluid, command_sph_emitter, command_sph_water_entry_lab,
                             command_particle_domain})
    if (entries_of(code) > 0) return true;
  if (n_sph_particles > 0 || n_particles > 0 || n_particle_domains > 0) return true;
  for (int32_t j = 1; j <= n_joints; ++j)
    if (ra[ip_joint_rdata + int64_t{joint_words} * (j - 1) + joint_rword::stiffness - 1] != 0.0)
      return true;
  return false;
}

void empty_segment(std::string_view name) {
  const int64_t room = db_segment_room(name, db_kind_i);
  if (room > 0) db_resize_by(name, 1, -room, "i");
}

}  // namespace

// Phase 50: blast pressure export, linear mass scaling, remapping, output
// sections, regularization, fragment storage; old coordinates = coordinates;
// ip_element_u2k and ip_node_u2k removed.
void setup_end_of_setup() {
  // Without a bound of its own the step of moving rigid bodies must come
  // from *TIME. A model of lone nodes, sets or geometries has nothing that
  // moves.
  if (n_rigid_bodies > 0 && entries_of(command_time) == 1 && end_time > 0.0 && max_time_step >= 1e10 &&
      time_step_curve == 0 && !time_step_bounded())
    input_error(command_time, 1, 1, 4, message_unbounded_step, 1);
  // A second export would switch the export off without a word: it is
  // refused at the second entry.
  blast_export_active = 0;
  if (entries_of(command_export_pressure) > 1)
    input_error(command_export_pressure, 2, 1, 0, message_multiple_commands, 1);
  blast_export_setup();
  setup_linear_mass_scaling();
  if (entries_of(command_remap) > 0) init_remap();
  section_count = entries_of(command_output_section);
  n_output_sections = section_count;
  if (n_output_sections > 0) {
    create_segment("ip_section_idata", "i", section_record_width * int64_t{n_output_sections});
    create_segment("ip_section_rdata", "r", section_record_width * int64_t{n_output_sections});
    SectionCounts counts;
    run_two_pass([&counts](int32_t pass) { counts = init_output_sections(pass); },
                 [&counts] {
                   create_segment("ip_section_node", "i", counts.nodes);
                   create_segment("ip_section_element", "i", 2 * int64_t{counts.elements});
                   create_segment("ip_section_face", "i", counts.faces);
                   create_segment("ip_section_ip", "i", 4 * int64_t{counts.samples});
                 });
  }
  regularization_active = entries_of(command_regularize) > 0 ? 1 : 0;
  if (regularization_active == 1) {
    create_segment("ip_reg_rdata", "r", regularization_record_width * int64_t{entries_of(command_regularize)});
    const char* suffixes[] = {"tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"};
    for (int32_t f = 1; f <= 9; ++f) {
      create_segment(std::string("ip_reg_") + suffixes[f - 1], "i", element_count[f]);
      create_segment(std::string("ip_reg_eps_") + suffixes[f - 1], "r",
                     regularization_stats_width * int64_t{element_count[f]});
    }
    init_regularization();
  }
  if (n_split_groups > 0) {
    const int64_t m = n_elements_total;
    create_segment("ip_frag_num", "i", m);
    create_segment("ip_frag_list", "i", m);
    create_segment("ip_frag_mass", "s", m);
    for (const char* name : {"ip_frag_cog", "ip_frag_velo", "ip_frag_spin"}) create_segment(name, "s", 3 * m);
  }
  copy_double_array(&ra[ip_node_coord], &ra[ip_node_old_coord], 3 * int64_t{n_nodes});
  // Only the set-up looks elements and nodes up by their keyword entry.
  empty_segment("ip_element_u2k");
  empty_segment("ip_node_u2k");
  tie_work = TieWork{};
  merge_setup_release();
}
