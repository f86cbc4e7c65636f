// Stand-ins for the device-side phases of the step whose device component
// is not part of this build (contact on the devices). Each keeps its call
// site in the time loop under the name of the device routine and does
// nothing: set-up clears the switches that would reach it.
#pragma once

#include <cstdint>

namespace stand_in {

// The device side.
void contact_step_gpu();

}  // namespace stand_in
