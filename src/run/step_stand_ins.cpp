#include "run/step_stand_ins.h"

#include "state/run_control.h"
#include "state/setup_counts.h"
#include "run/time_loop.h"

namespace stand_in {

// Later features: set-up refuses every deck that uses one, so their phases
// have nothing to do in this build.
void geometry_reset_step() {}
void contact_step_gpu() {}
void set_geofree_flags() {}
void gpu_send_nodal_vector() {}
void gpu_wait_and_add_forces() {}

}  // namespace stand_in
