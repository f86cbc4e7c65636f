// Integration-point tables of the element families and the history layout
// tables by material type.
#include <cassert>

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
  // The user-material slots (10 to 18, from the library's
  // mat_user_set_state_variables or the built-in defaults) and the script
  // material (19) are filled here once user materials are built.
  // A position a library gives beyond its history length would be read
  // from the next point's values.
  clear_history_positions_beyond_length();
}
