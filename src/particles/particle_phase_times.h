// Wall and CPU seconds per phase of the particle step, for measuring how
// the phases use the threads (the run report's "discrete particles" and
// "particle contact" timers sum several phases each).
//
// With KESTOVA_PARTICLE_PHASE_TIMES=1 in the environment every phase
// below adds the wall time it took on the calling thread and the CPU time
// the whole process spent meanwhile (all threads: the work of the team and
// the cost of waking it), and the run report lists both per phase after
// its timing information. A phase whose CPU seconds grow with the thread
// count at the same work does more than its one-thread work on a team.
// Without the variable the clocks are not read.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

enum class ParticlePhase : int32_t {
  flow_cells,      // binning of the gas into the flow cells
  extremes,        // speed extremes
  grain_springs,   // soil grain springs, their bucket grid included
  buckets,         // bucket grid of all particles
  integration,     // velocities from the forces
  gas_collisions,  // the gas collision pass
  ignition,        // hot-gas ignition
  motion,          // positions and the faces of the box
  settling,        // leaving energy, speed cap, clamps, momenta
  soil_contact,    // soil and SPH-type particles against the structure
  binning,         // gas against the structure, nodal loads
  count
};

struct ParticlePhaseTimes {
  double wall[static_cast<int32_t>(ParticlePhase::count)] = {};
  double cpu[static_cast<int32_t>(ParticlePhase::count)] = {};
};

inline bool particle_phase_times_wanted() {
  const char* text = std::getenv("KESTOVA_PARTICLE_PHASE_TIMES");
  return text != nullptr && text[0] == '1' && text[1] == '\0';
}

// Set once at start-up from the environment.
inline const bool particle_phase_times_on = particle_phase_times_wanted();

// Accumulated seconds of the run.
inline ParticlePhaseTimes particle_phase_times;

// Adds the time from its construction to its destruction to a phase.
class ParticlePhaseClock {
 public:
  explicit ParticlePhaseClock(ParticlePhase phase) : phase_(static_cast<int32_t>(phase)) {
    if (!particle_phase_times_on) return;
    wall_ = seconds(CLOCK_MONOTONIC);
    cpu_ = seconds(CLOCK_PROCESS_CPUTIME_ID);
  }
  ~ParticlePhaseClock() {
    if (!particle_phase_times_on) return;
    particle_phase_times.wall[phase_] += seconds(CLOCK_MONOTONIC) - wall_;
    particle_phase_times.cpu[phase_] += seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_;
  }
  ParticlePhaseClock(const ParticlePhaseClock&) = delete;
  ParticlePhaseClock& operator=(const ParticlePhaseClock&) = delete;

 private:
  static double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }
  int32_t phase_;
  double wall_ = 0.0, cpu_ = 0.0;
};

// The run report's lines of the phases (none unless the clocks are on).
std::vector<std::string> particle_phase_time_lines();
