// Material, equation-of-state, part and set storage.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 10: *SET_PART storage and lists (two-pass).
void setup_part_sets() {}
// Phase 21: specimen storage and fit files.
void setup_specimen() {}
// Phase 22: equations of state, materials with the material report, parts.
void setup_materials_and_parts() {}
// Phase 23: restart part list (two-pass).
void setup_restart_part_list() {}
// Phase 24: selective mass scaling parts; *SMS_LINEAR conflict check.
void setup_mass_scaling_parts() {}
// Phase 29: element sets (two-pass).
void setup_element_sets() {}
