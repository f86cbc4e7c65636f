// The samples and windows of the springback relaxation (nodes/springback_
// relaxation.h), kept here so that the restart dump carries them with the
// run state. Only what the settling test and the damping estimate need is
// kept: the running largest movement, the last six movement samples, and
// one window of 50 energy samples.
#pragma once

#include <cstdint>

struct SpringbackState {
  static constexpr int window = 50;
  static constexpr int recent = 6;
  // Movement samples taken since the start.
  int32_t sample_count = 0;
  // The largest movement of any sample so far.
  double movement_max = 0.0;
  // The last six movement samples; sample k at (k - 1) % 6.
  double movement_recent[recent] = {};
  // Samples in the current energy window (0 to 49) and their energies.
  int32_t energy_count = 0;
  double energy_history[window] = {};
  // Amplitude of trial frequency j at position j - 1, from the last estimate.
  double spectrum[window] = {};
};
// Writers: springback relaxation, every step while it runs; the restart reader.
inline SpringbackState springback_state;
