// Suspicious but legal input: the checks that find it write label lines into
// the attention file "kestova.att" (through the attention writers) and raise
// a warning flag; after model set-up the "Attention:" summary names on the
// screen each kind of suspicious input that the model holds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Warning flags 1 to 100 (entry 0 unused). A check raises flag k by storing
// 1; nothing lowers a flag during a run; only the value 1 counts as raised.
// Saved in and restored from the restart dump.
inline std::array<int32_t, 101> warning_flags = {};

// Text of warning flag k; empty for the flags without text.
std::string_view warning_flag_text(int32_t flag);

// Header of the attention file and the product line on the screen and in the
// run report. version_text is the 25-character version text.
void write_log_header(std::string_view version_text);

// Prints "Attention:" and the text of every raised flag on the screen, then
// an empty line; prints nothing when no flag is raised.
void attention_summary();
