// Material, equation-of-state, part and set storage.
#include <algorithm>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "materials/material_report.h"
#include "materials/material_state.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "state/set_counts.h"
#include "model/sets/set_lists.h"
#include "model/sets/set_records.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "model/set_phase_support.h"
#include "state/setup_counts.h"
#include "output/hardening_fit.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "restart/state_part_list.h"
#include "sms/sms_linear.h"
#include "sms/sms_matrix.h"

namespace {

// Part-set lists in two passes; geometry 1 fills the sets defined by a
// geometry object as well. A rebuild grows the list by what it lacks.
void build_part_sets(int32_t geometry) {
  int32_t length = 0;
  const int32_t held = n_part_sets > 0 && ia[ip_part_set_ptr + n_part_sets] > 0
                           ? ia[ip_part_set_ptr + n_part_sets] - 1
                           : 0;
  run_two_pass([&](int32_t pass) { build_part_set_lists(length, pass, geometry); },
               [&] { create_segment("ip_part_set_list", "i", std::max(length - held, 0)); });
}

}  // namespace

// Phase 10: *SET_PART storage and lists (two-pass). Sets defined by a
// geometry object get their parts once the geometries are set up (phase 35).
void setup_part_sets() {
  n_part_sets = entries_of(command_set_part);
  if (n_part_sets == 0) return;
  create_segment("ip_part_set_title", "c", 80 * static_cast<int64_t>(n_part_sets));
  create_segment("ip_part_set_id", "i", n_part_sets);
  create_segment("ip_part_set_ptr", "i", n_part_sets + 1);
  build_part_sets(0);
}

// Phase 35 (after the geometry set-up): the part sets defined by a geometry.
void setup_geometry_part_sets() {
  bool any = false;
  for (int32_t j = 1; j <= n_part_sets; ++j) any = any || entry_int(command_set_part, j, 2) != 0;
  if (any) build_part_sets(1);
  geometry_part_sets_built = 1;
}

// Phase 21: with exactly one *SPECIMEN, the seven specimen segments and
// open_specimen_fit_files (a second entry is refused there).
void setup_specimen() {
  n_specimens = entries_of(command_specimen);
  if (n_specimens == 0) return;
  if (n_specimens == 1) {
    create_segment("ip_specimen_idata", "i", specimen_record_size);
    create_segment("ip_specimen_rdata", "r", specimen_record_size);
    create_segment("ip_specimen_val", "r", specimen_table_size);
    create_segment("ip_specimen_dist", "r", specimen_dist_size);
    for (const char* name : {"ip_specimen_enrg", "ip_specimen_force", "ip_specimen_elong"})
      create_segment(name, "r", specimen_fit_records);
  }
  open_specimen_fit_files();
}

// Phase 22: equations of state, materials with the material report, parts.
void setup_materials_and_parts() {
  n_eos = entries_of(command_eos);
  n_materials = entries_of(command_material);
  create_segment("ip_eos_i2u", "i", n_eos);
  create_segment("ip_eos_type", "i", n_eos);
  create_segment("ip_eos_parm", "r", eos_parm_width * static_cast<int64_t>(n_eos));
  eos_table_setup();
  create_segment("ip_mat_i2u", "i", n_materials);
  create_segment("ip_mat_type", "i", n_materials);
  create_segment("ip_mat_parm", "r", mat_parm_width * static_cast<int64_t>(n_materials));
  create_segment("ip_mat_fcn", "i", mat_parm_width * static_cast<int64_t>(n_materials));
  // The report only ever sets the flag: it starts clear for every model.
  corner_damage_used = 0;
  print_material_properties(corner_damage_used);
  const int64_t parts = std::max(n_parts, 1);
  create_segment("ip_part_matid", "i", parts);
  create_segment("ip_part_eosid", "i", parts);
  create_segment("ip_part_rdata", "r", part_rdata_width * parts);
  create_segment("ip_part_title", "c", part_title_width * parts);
  std::vector<int32_t> used(static_cast<size_t>(parts), 0);
  part_table_setup(used);
}

// Phase 23: the parts of the state files (two-pass).
void setup_restart_part_list() { build_restart_part_list(); }

// Phase 24: sms_part_setup, then the *SMS_LINEAR count and its conflict
// with *SMS (message 200).
void setup_mass_scaling_parts() {
  sms_part_setup();
  sms_linear_count = entries_of(command_sms_linear);
  if (sms_linear_count == 0) return;
  if (sms_active == 1) input_error(command_sms_linear, 1, 0, 0, message_sms_combined, 1);
  sms_active = 2;
}

// Phase 29: element sets (two-pass).
void setup_element_sets() {
  n_element_sets = entries_of(command_set_element);
  if (n_element_sets == 0) return;
  stop_without_mesh_storage("*SET_ELEMENT (element sets)");
  create_segment("ip_element_set_id", "i", n_element_sets);
  create_segment("ip_element_set_ptr", "i", n_element_sets + 1);
  int32_t pairs = 0;
  run_two_pass([&](int32_t pass) { build_element_set_lists(pairs, pass); },
               [&] { create_segment("ip_element_set_list", "i", 2 * static_cast<int64_t>(pairs)); });
}
