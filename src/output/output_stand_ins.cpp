#include "output/output_stand_ins.h"

#include "run/run_control.h"
#include "run/time_loop.h"

namespace stand_in {

// Contact and rebar: set-up refuses every deck that
// uses one, so there is nothing to write.
void write_contact_history() {}
void write_rebar_sensors() {}
void write_rebar_output() {}

void write_database_dump(int32_t) {
  if (step_phase_observer == nullptr) stop_not_available("restart dumps");
}
void write_state_files(int32_t) {
  if (step_phase_observer == nullptr) stop_not_available("state files");
}

}  // namespace stand_in
