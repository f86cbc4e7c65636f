// Pre-processing mode ("m=" option): its flags and the end of a checking run.
#pragma once

#include <cstdint>

// Sets check_mode_flags from the number given with "m=": flag k for bit k
// (clear bits keep their flag), all ten for 255 or more; otherwise flag 9,
// and output is switched off unless flag 2 is set. Hides the progress bar.
void set_check_mode_flags(int32_t mode_value);

// Ends a pre-processing run after its checks: exit code 0 when no input error
// was reported, else 2 (the code of a deck with input errors), so that a
// script never mistakes a deck with errors for a clean one.
[[noreturn]] void end_preprocessing_run();
