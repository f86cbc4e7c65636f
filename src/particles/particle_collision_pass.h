// Grid indices shared by the particle phases, and the pieces of the gas
// collision pass (defined in particle_collision_pass.cpp) that the phases
// of the update and their tests reach.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace particle_grid {

// trunc(u) + 1 as a bucket or cell number, kept far inside the integer
// range (a NaN counts as very low). The conversion truncates toward zero
// as trunc does, without a call.
inline int32_t truncated_index(double u) {
  if (!(u > -1e9)) return -999999999;
  if (u > 1e9) return 1000000001;
  return static_cast<int32_t>(u) + 1;
}

inline int32_t clamped_index(double u, int32_t m) {
  return std::max(std::min(truncated_index(u), m), 1);
}

}  // namespace particle_grid

// How the gas collision pass ran the searches of one update (for tests and
// benchmarks; the results never depend on it).
struct GasCollisionRecord {
  int64_t searches = 0;      // particles that searched for a partner
  int64_t searched_again = 0;  // answers gone stale in the rounds, searched again on the current state
  int64_t with_grains = 0;     // collisions of a gas particle with a soil grain or SPH-type particle
  int64_t rounds = 0;          // rounds of the pass in rounds
  int64_t ignition_tests_ahead = 0;  // ignition tests worked out with the searches and taken as they were
};

// The record of the last gas collision pass.
inline GasCollisionRecord gas_collision_record;

// The way of the gas collision pass: 0 one by one, 2 in rounds of
// searches on all cores; -1 (the default) one by one on one thread and, on
// a team, one by one or in rounds as the timings decide. Tests use it to
// compare the ways on small sets of particles.
inline int32_t gas_collision_speculation = -1;

// Which way the gas collision pass runs on a team of several threads: in
// rounds (the searches of each window of searchers on all cores, their
// check and the collisions on one thread) or one by one. The rounds pay
// for every answer a collision made stale and for the team's two meetings
// a round: on a machine whose cores are busy with other work (a member
// that waits for one put off by the system) they can cost more than they
// save. Both ways give the same result to the bit, so the
// pass is timed (seconds per searcher, a running mean for each way) and
// takes the faster: each way is tried twice at the start, and the slower
// one again once every `probe_every` passes, as the cost shifts in a run.
class GasSpeculationChooser {
 public:
  static constexpr int32_t probe_every = 64;
  static constexpr int32_t first_tries = 2;

  bool speculate() {
    ++passes_;
    probing_ = false;
    if (tries_[1] < first_tries) return true;
    if (tries_[0] < first_tries) return false;
    const bool faster = mean_[1] < mean_[0];
    probing_ = passes_ % probe_every == 0;
    return probing_ ? !faster : faster;
  }
  // The time of the pass just chosen. A probe's time replaces the slower
  // way's mean (it is the only recent figure of that way); the way taken
  // keeps a running mean.
  void record(bool speculated, double seconds, int64_t searchers) {
    if (searchers <= 0 || !(seconds >= 0.0)) return;
    const int k = speculated ? 1 : 0;
    const double per = seconds / static_cast<double>(searchers);
    mean_[k] = tries_[k] == 0 || probing_ ? per : 0.75 * mean_[k] + 0.25 * per;
    ++tries_[k];
  }

 private:
  double mean_[2] = {0.0, 0.0};  // seconds per searcher: one by one, on all cores
  int32_t tries_[2] = {0, 0};
  int64_t passes_ = 0;
  bool probing_ = false;
};
