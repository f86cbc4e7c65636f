// The tied interfaces every step: the force each tie carries, the failure
// criteria of the commands, the release of broken ties from the node
// constraints, the softening of released cohesive ties and the rows of
// "merge.out".
//
// Per step: phase 2 (force phase, after the external loads) softens the
// released ties, writes the rows and clears the sums; the nodal update then
// stores each tied node's own force in its record; phase 1 (after the
// velocities and positions) forms the tie forces, tests the criteria and
// releases.
//
// Command results ip_merge_data (20 reals per command): 1-3 force sum, 4
// normal force sum, 5-7 tangential force sum, 8 failure state of the force
// and function models, 9 released area, 10 softening energy, 11 the
// failure state of the step before.
#pragma once

#include <cstdint>

// tie_forces: tie forces and releases; softening: softening and rows.
enum class MergePhase : int32_t { tie_forces = 1, softening = 2 };
void merge_step(MergePhase phase);
