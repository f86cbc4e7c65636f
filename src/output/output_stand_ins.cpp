#include "output/output_stand_ins.h"


namespace stand_in {

// Rebar: set-up refuses every deck that uses it, so there is nothing to
// write.
void write_rebar_sensors() {}
void write_rebar_output() {}

}  // namespace stand_in
