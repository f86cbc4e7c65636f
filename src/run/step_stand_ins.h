// Stand-ins for the device-side phases of the step (the device solver is
// not part of this build). Each keeps its call site in the time loop under
// the name of the device routine and does nothing: set-up refuses every
// deck that asks for a device.
#pragma once

#include <cstdint>

namespace stand_in {

// The device side.
void contact_step_gpu();

}  // namespace stand_in
