// The constrained-axes code of prescribed motion and node boundary codes:
// 0 none, 1 X, 2 Y, 3 Z, 4 XY, 5 YZ, 6 ZX, 7 XYZ, as three flags per code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Flags (x, y, z) of each code 0 to 7.
inline constexpr std::array<std::array<int32_t, 3>, 8> constraint_flags = {{
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}}};

// Report label of each code.
inline constexpr std::array<std::string_view, 8> constraint_labels = {
    "none", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};

inline bool valid_constraint_code(int32_t code) { return code >= 0 && code <= 7; }

// The code of the axes given as bits x = 1, y = 2, z = 4.
inline int32_t constraint_code_of_bits(int32_t bits) {
  constexpr int32_t by_bits[8] = {0, 1, 2, 4, 3, 6, 5, 7};
  return by_bits[bits & 7];
}

// The axis bits (x = 1, y = 2, z = 4) of a code.
inline int32_t constraint_bits(int32_t code) {
  const auto& f = constraint_flags[static_cast<size_t>(code & 7)];
  return f[0] + 2 * f[1] + 4 * f[2];
}
