#include "output/output_stand_ins.h"

#include "run/run_control.h"
#include "run/time_loop.h"

namespace stand_in {

// Sensors, rebar and user curves: set-up refuses every deck that uses one,
// so there is nothing to write.
void update_output_sensors(int32_t) {}
void write_rebar_sensors() {}
void write_rebar_output() {}
void write_user_curve_rows() {}

}  // namespace stand_in
