// Detonation times of the high-explosive particles: from every
// *PARTICLE_DETONATION point a front runs through the charge, hopping from
// particle to particle within seven radii of the first high-explosive slot,
// at each particle's detonation velocity (a number, or a curve over the
// path length of the front). A particle's time from a point is that of
// the fastest chain of hops into it. Each particle keeps the earliest time
// any point gives it; particles the front never reaches keep 1e20. A point
// whose time is a trigger function lights its particles at time 0 of the
// function's own clock: they carry the function's index in
// ip_pdomain_fdet and wait for it to turn positive.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Works on the high-explosive slots first..last (1-based particle numbers)
// and writes "[ PARTICLE DETONATION ]". Returns at once, leaving times and
// end times alone, without points, without slots, or with no slot in use.
// Otherwise the end times are the latest detonation time plus the spread
// of the times, and that plus twice the spread.
void detonate_particles(int32_t first, int32_t last, double& detonation_end, double& release_end);

// One detonation point as the front works with it: position, time (0 for
// a trigger function), range (1e10 for none), mode (1: every slot within
// the range is lit straight from the point) and the trigger function's
// index (0 when the time is a number).
struct DetonationPoint {
  double x[3] = {};
  double time = 0.0;
  double range = 1e10;
  int32_t mode = 0;
  int32_t trigger = 0;
};

// The slots of the front: positions (x, y, z, r per slot), slot states (1
// empty, skipped), the hop radius is seven times first_radius, and the
// detonation velocity of a slot at a path length.
struct DetonationSlots {
  int32_t count = 0;
  const float* coord = nullptr;
  const int32_t* state = nullptr;
  double first_radius = 0.0;
  std::function<double(int32_t slot, double path)> velocity;
};

// The front of every point in turn over the slots: writes the detonation
// time (1e20 where no point reaches) and trigger of each slot (0-based
// arrays of count entries). Returns the largest time of the slots that are
// not empty.
double detonation_front(const DetonationSlots& slots, std::span<const DetonationPoint> points, float* time,
                        int32_t* trigger);

// A slot's detonation velocity: vdet itself, or the value at the path
// length of the curve whose negated index vdet holds.
double detonation_velocity(float vdet, double path);

// The run-time detonation of the slots whose trigger is function k, once
// the function has turned positive at sim_time: a front from the slot with
// the earliest stored time (which fires at sim_time) hops from slot to slot
// within 7 radii of the first slot, a slot being reached when its nearest
// reached neighbour is closer than half a hop. Reached slots get their
// arrival time, the others 1e20; every slot of trigger k is cleared to 0,
// so the detonation happens once (also when no slot of k is in use).
void propagate_curve_detonation(const DetonationSlots& slots, int32_t k, double sim_time, float* time,
                                int32_t* trigger);
