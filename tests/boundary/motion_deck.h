// Deck text of *BC_MOTION entries for the tests: card 1, then the six
// motion cards (unused ones blank-valued).
#pragma once

#include <string>
#include <vector>

inline std::string bc_motion(const std::string& card1, const std::vector<std::string>& motion = {},
                             const std::string& head = "") {
  std::string text = "*BC_MOTION\n" + head + card1 + "\n";
  for (size_t k = 0; k < 6; ++k) text += (k < motion.size() ? motion[k] : "0, 0, 0, 0.0, 0") + "\n";
  return text;
}
