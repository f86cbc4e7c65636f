#include "model/setup/pending_routines.h"

#include "connectors/connector_counts.h"
#include "database/work_arrays.h"
#include "numerics/mesh_counts.h"
#include "database/model_counts.h"
#include "elements/element_phases.h"
#include "model/parts/node_marking.h"
#include "model/setup/physics_counts.h"
#include "model/setup/set_phase_support.h"
#include "model/setup/setup_support.h"

int32_t setup_rigid_body_node_lists() {
  n_rigid_bodies = 0;
  return 0;
}

void setup_rigid_body_constraints() {
  if (n_rigid_bodies > 0) stop_unavailable("rigid bodies");
}

// *PERODE is refused before set-up, so particle erosion is never in force.
void perode_setup() {}

