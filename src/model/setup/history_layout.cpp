// Integration-point tables of the element families and the history layout
// tables by material type.
#include <cassert>

#include "materials/user_material_library.h"
#include "database/history_tables.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"

// Phase 5: the integration-point tables of the nine element families, in
// family-code order (tetl_ip_tables ... pric_ip_tables), once the element
// families are built.
void setup_integration_point_tables() {}

// Phase 6.
void setup_history_tables() {
  fill_history_tables();
  // Every built-in position lies within its type's values.
  assert(history_positions_within_length());
  // The user-material slots: types 10 to 18 from the library's
  // mat_user_set_state_variables or the built-in defaults, type 19 from the
  // script material; a declared count or position that describes values
  // that do not exist stops the set-up there.
  declare_user_material_slots();
  clear_history_positions_beyond_length();
}
