// Stops of the SPH set-up for input it cannot run (an unknown formulation,
// an unsupported material or detonation point): the message on the console,
// a "#E#" record under *SPH_FLUID (or the command given) in the error
// file, exit code 1.
#pragma once

#include <cstdint>
#include <string>

[[noreturn]] void sph_stop(const std::string& message, int32_t command = 47);
