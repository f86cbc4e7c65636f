// Integration-point tables of the element families and history layout tables by material type.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 5: tetl_ip_tables ... pric_ip_tables, in family-code order.
void setup_integration_point_tables() {}
// Phase 6: the nine history tables, user-material and script-material history variables.
void setup_history_tables() {}
