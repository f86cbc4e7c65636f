// Deck text helpers of the connector deck tests: a fixture deck of
// tests/decks/connectors/, a checked replacement, and the prescribed motion
// that holds one part and drives another along z.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace connector_decks {

inline std::string deck_text(const std::string& name) {
  std::ifstream in(std::filesystem::path(KESTOVA_DECKS) / "connectors" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The deck with one text replaced (which must be there).
inline std::string replaced(std::string deck, const std::string& from, const std::string& to) {
  const size_t at = deck.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) deck.replace(at, from.size(), to);
  return deck;
}

// *CURVE 5 of the given points ("t, v" lines) and the motion cards: part 1
// held, part 2 driven along z at the curve's velocity (x and y held).
inline std::string driven_motion(const std::string& curve_points) {
  const std::string zeros = "    0,    0,    0,  0.0,    0\n";
  std::string motion = "*CURVE\n    5\n" + curve_points + "*BC_MOTION\n    6,    1,    7,    0,    0,    0,   0.0,   0.0\n";
  for (int k = 0; k < 6; ++k) motion += zeros;
  motion += "*BC_MOTION\n    6,    2,    4,    0,    0,    0,   0.0,   0.0\n    1,    3,    5,  1.0,    0\n";
  for (int k = 0; k < 5; ++k) motion += zeros;
  return motion;
}

// The deck with its *INITIAL_VELOCITY cards replaced by the motion.
inline std::string driven(const std::string& deck, const std::string& curve_points) {
  const size_t a = deck.find("*INITIAL_VELOCITY"), b = deck.find("*TIME");
  return deck.substr(0, a) + driven_motion(curve_points) + deck.substr(b);
}

}  // namespace connector_decks
