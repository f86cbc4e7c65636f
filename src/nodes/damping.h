// *LOAD_DAMPING: mass damping of selected nodes (a force against their
// interpolated velocity, proportional to their mass and to a curve value)
// and stiffness damping of the solid elements whose corner nodes are all
// selected (a damping stress driven by the strain increment, relaxing with
// the time constant tau).
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// The set-up: resolves each definition's curve and entity, builds the node
// lists of the mass damping, writes the element damping data and, in pass 2,
// the "[ DAMPING ]" section. Pass 1 returns the number of listed nodes in
// total_nodes; between the passes the caller makes room for ip_damp_list
// (total_nodes) and ip_node_dforce.
void print_damping(int32_t pass, int32_t& total_nodes);

// The whole set-up sequence around print_damping: mass_damping_count from
// the command, ip_damp_data (10 per definition), ip_damp_ptr, pass 1, the
// node list, ip_node_dforce, the element damping segments, pass 2. Model
// set-up calls this once; nothing happens without *LOAD_DAMPING.
void setup_damping();

// Accumulates the mass damping forces of the step into ip_node_dforce.
void mass_damping();

// Mode 1 advances the damping stress and adds it to the point stresses;
// mode 2 takes it out again. Brackets the internal-force kernels.
void stiffness_damping_stress(int32_t mode);

// Word 4 of the stiffness record: exp(-dt / tau) of the current step.
void stiffness_damping_update();

// Mass damping weight of a node by its second node type code: 1 for every
// code (quadratic and cubic nodes are damped like linear ones).
inline constexpr double damping_weight(int32_t) { return 1.0; }
