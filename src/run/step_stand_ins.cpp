#include "run/step_stand_ins.h"

#include "state/run_control.h"
#include "state/setup_counts.h"
#include "run/time_loop.h"

namespace stand_in {

// The device side: set-up refuses every deck that asks for it, so these
// phases have nothing to do in this build.
void contact_step_gpu() {}

}  // namespace stand_in
