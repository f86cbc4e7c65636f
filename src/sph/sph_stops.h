// Stops of the SPH set-up for input it cannot run (an unknown formulation,
// an unsupported material or detonation point): the message on the console,
// a "#E#" record under *SPH_FLUID (or the command given) in the error
// file, exit code 1.
#pragma once

#include <cstdint>
#include <string>

[[noreturn]] void sph_stop(const std::string& message, int32_t command = 47);

// The set-up stages that this build does not have yet (the
// two-dimensional set-up): " Error: SPH host coupling: <what> is not
// available in this build", exit code 1.
[[noreturn]] void sph_stop_unavailable(const std::string& what);
