#include "model/setup/pending_routines.h"

#include "state/connector_counts.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"
#include "database/model_counts.h"
#include "elements/element_phases.h"
#include "model/parts/node_marking.h"
#include "state/physics_counts.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"

