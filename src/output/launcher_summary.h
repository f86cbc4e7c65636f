// The launcher summary "kestova.launcher": model size, memory and end time
// in eleven lines of bracketed sections and labelled values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The eleven lines for the given GPU memory in MiB, each in its full width.
std::vector<std::string> launcher_lines(int32_t gpu_memory);

// Writes the summary (replacing an earlier one); nothing with output off.
// A file that cannot be written stops the run, exit code 1.
void write_launcher_info(int32_t gpu_memory);
