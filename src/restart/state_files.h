// The state files written at every state output, after the restart dump,
// with the state cycle digit in their names: the element-state and velocity
// binaries. The state deck that includes them is not built yet: its first
// call says so once and the run goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The output path of a fixed state-file name with its digit 0 replaced by
// the cycle digit.
std::string state_file_path(std::string_view base_name, int32_t cycle);

void write_state_files(int32_t cycle);
