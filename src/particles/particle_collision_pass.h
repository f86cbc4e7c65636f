// Grid indices shared by the particle phases, and the pieces of the gas
// collision pass (defined in particle_collision_pass.cpp) that the phases
// of the update and their tests reach.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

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
// searches on all cores, 3 in windows worked to a fixed point on all cores;
// -1 (the default) one by one on one thread and, on a team, one of the
// ways as the timings decide. Tests use it to compare the ways on small
// sets of particles.
inline int32_t gas_collision_speculation = -1;

// Tests: the rounds on at most this many members of the team (0: as many
// as the way takes).
inline int32_t gas_rounds_member_limit = 0;

// Which way the gas collision pass runs on a team of several threads: one
// by one (way 0), or in rounds (the searches of each window of searchers
// on the members, their check and the collisions on one thread) on 2, 4,
// ... members, the last way on the whole team (ways 1, 2, ...; see
// gas_rounds_members), and on four threads and more one way beyond those:
// the windows worked to a fixed point on the whole team, whose checks and
// repeat searches run on all cores too, at the cost of searching again
// every answer a collision before it in its window may have changed. The
// rounds pay for every answer a collision made stale and for the members'
// meetings, twice a round; more members search
// faster but meet at greater cost, and on a machine whose cores are busy
// with other work the members can cost more than they save. Every way gives
// the same result to the bit, so the pass is timed (seconds per searcher, a
// running mean for each way) and takes the fastest: each way is tried
// twice at the start (the last way first, one by one last), and once
// every `probe_every` passes one of the others again, in turn, as the cost
// shifts in a run. A way of rounds is taken only while it takes less than
// `rounds_margin` of the time one by one takes.
class GasSpeculationChooser {
 public:
  static constexpr int32_t probe_every = 64;
  static constexpr int32_t first_tries = 2;
  static constexpr int32_t most_ways = 8;
  static constexpr double rounds_margin = 0.9;

  // The way of the next pass among `ways` (1 to most_ways).
  int32_t choose(int32_t ways) {
    ways = std::clamp(ways, 1, most_ways);
    ++passes_;
    probing_ = -1;
    for (int32_t k = ways - 1; k >= 0; --k)
      if (tries_[k] < first_tries) return k;
    // The fastest of the rounds, taken only while clearly faster than one
    // by one: at equal speed one thread leaves the other cores free, and
    // the timings of the rounds vary more (a member put off by the system).
    int32_t best = 0;
    if (ways > 1) {
      best = 1;
      for (int32_t k = 2; k < ways; ++k)
        if (mean_[k] < mean_[best]) best = k;
      if (!(mean_[best] < rounds_margin * mean_[0])) best = 0;
    }
    if (ways == 1 || passes_ % probe_every != 0) return best;
    // The next of the other ways in turn.
    next_probe_ = (next_probe_ + 1) % ways;
    if (next_probe_ == best) next_probe_ = (next_probe_ + 1) % ways;
    probing_ = next_probe_;
    return probing_;
  }
  // The time of the pass just taken the way chosen. A probe's time
  // replaces that way's mean (the only recent figure of it); the way taken
  // keeps a running mean.
  void record(int32_t way, double seconds, int64_t searchers) {
    if (way < 0 || way >= most_ways || searchers <= 0 || !(seconds >= 0.0)) return;
    const double per = seconds / static_cast<double>(searchers);
    mean_[way] = tries_[way] == 0 || probing_ == way ? per : 0.75 * mean_[way] + 0.25 * per;
    ++tries_[way];
  }

 private:
  double mean_[most_ways] = {};  // seconds per searcher
  int32_t tries_[most_ways] = {};
  int64_t passes_ = 0;
  int32_t probing_ = -1;  // the way a probe took (-1: none)
  int32_t next_probe_ = 0;
};

// The ways of the pass on a team of `team` threads (1: one by one only),
// and the members of the rounds of way k >= 1: 2, 4, ... and the whole
// team for the last.
inline int32_t gas_collision_ways(int32_t team) {
  int32_t ways = 1;
  for (int32_t members = 1; members < team; members *= 2) ++ways;
  return ways;
}
inline int32_t gas_rounds_members(int32_t way, int32_t team) {
  return way + 1 >= gas_collision_ways(team) ? team : std::min(team, 1 << way);
}

// The meeting points of a team in the rounds of the gas collision pass. A
// round's searches take some tens of microseconds and its check as long
// again: an OpenMP barrier, whose waiting threads sleep
// (OMP_WAIT_POLICY=passive) and take some 20 to 100 us to wake, would cost
// as much as the round. The members therefore meet by watching counters,
// handing their core to others (yield) once a wait grows long.
//
// The master waits for the round's searches, not for its members: a round
// ends once every searcher of its window is searched, by whichever members
// were awake to take runs of them. On a machine whose cores are busy with
// other work, a member the system puts off so holds up no round (waiting
// for every member cost tens of rounds a pass a time slice each); it joins
// the round it wakes in, or none. The round, its window size and the next
// searcher to take share one word, so that a member late for a round never
// takes a run of the next one as if it were its own.
class TeamGate {
 public:
  // The master opens the next round over `count` searchers of the window
  // (written before); a count of 0 ends the pass.
  void open_round(int32_t count) {
    done_.store(0, std::memory_order_relaxed);
    const uint64_t round = (state_.load(std::memory_order_relaxed) >> 32) + 1;
    state_.store(round << 32 | static_cast<uint64_t>(count) << 16, std::memory_order_release);
  }
  // A helper: waits until a round after `seen` is open; returns its round
  // and, in count, its window size.
  uint64_t wait_for_round(uint64_t seen, int32_t& count) {
    uint64_t now = 0;
    wait([&] { return ((now = state_.load(std::memory_order_acquire)) >> 32) != seen; });
    count = static_cast<int32_t>(now >> 16 & 0xffff);
    return now >> 32;
  }
  // Takes the next run of at most `piece` searchers of round `round`:
  // [first, end) of its window; false once the round has none left (or a
  // later round is open).
  bool take(uint64_t round, int32_t piece, int32_t& first, int32_t& end) {
    uint64_t now = state_.load(std::memory_order_acquire);
    for (;;) {
      if (now >> 32 != round) return false;
      const int32_t count = static_cast<int32_t>(now >> 16 & 0xffff), at = static_cast<int32_t>(now & 0xffff);
      if (at >= count) return false;
      const int32_t to = std::min(count, at + piece);
      if (state_.compare_exchange_weak(now, (now & ~uint64_t{0xffff}) | static_cast<uint64_t>(to),
                                       std::memory_order_acq_rel, std::memory_order_acquire)) {
        first = at;
        end = to;
        return true;
      }
    }
  }
  // The searchers of a run taken are searched.
  void searched(int32_t searchers) { done_.fetch_add(searchers, std::memory_order_release); }
  // The master: waits until all `count` searchers of the round are searched.
  void wait_for_searches(int32_t count) {
    wait([&] { return done_.load(std::memory_order_acquire) == count; });
  }

 private:
  template <class Done>
  static void wait(Done&& done) {
    for (int32_t spins = 0; !done(); ++spins) {
      if (spins < 20000) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        std::this_thread::yield();
      }
    }
  }
  // Round (high 32 bits), window size (16 bits), next searcher (16 bits).
  std::atomic<uint64_t> state_{0};
  std::atomic<int32_t> done_{0};
};
