// The guard that keeps a blown-up model out of the output files: before a
// history row or a result state is written, the model state it is made from
// must be finite.
#pragma once

#include <cstdint>
#include <string>

// What the check found: nothing (kind none), or the first node, element or
// particle, by internal index, whose state is not finite.
struct NonFiniteState {
  enum class Kind { none, node, element, particle } kind = Kind::none;
  int32_t index = 0;   // internal node index, element index in its family, particle number (0: the
                       // particles' energy totals)
  int32_t family = 0;  // element family code (elements only)
};

// Scans the nodal coordinates and velocities, the kinetic energy of every
// node and of the whole model, the stresses and internal energies of every
// element that has not failed, and the particles in use with their energy
// totals. The first offender in index order is reported (nodes before
// elements, families in code order, particles last), whatever the number of
// threads.
NonFiniteState find_non_finite_state();

// The message that names the offender at the current time.
std::string non_finite_state_message(const NonFiniteState& found);

// Stops the run (exit code 1, an error record, the message on the screen and
// in the run report) when the model state is not finite; returns otherwise.
void stop_on_non_finite_state();

// Stops the run (exit code 1) when the step just set cannot reach the end
// time: a step that is not a positive number, or one at which the time left
// needs more steps than a step count can hold (t + dt would stop moving t
// long before). Not checked in the step that ends the run, nor the step
// count while the end time is left to a termination curve or springback
// relaxation runs past it.
void stop_on_unusable_time_step();
