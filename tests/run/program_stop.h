// What the tests' exit hook throws in place of ending the process: the exit
// code the program asked for.
#pragma once

#include <cstdint>

namespace program_stop {

struct Stop {
  int32_t code;
};

}  // namespace program_stop
