// The shells of the deck (*ELEMENT_SHELL, family 100) in the node-to-element
// lists, the element maps and the shell tables. The three steps interleave
// with the solid ones: incidence count after the solids counted theirs,
// incidence fill after the solids placed theirs, connectivity once the
// solids are registered with their internal indices. A shell whose fourth
// node equals its third (or is left blank) is a triangle.
#pragma once

#include <cstdint>

// Checks the shell nodes (message 16), adds their distinct corners to the
// counts of ip_node_ccon1 and turns all counts into running sums.
void shell_node_incidence_count();

// Places the shell corners, registers each shell in the element maps
// (message 27 for an ID already used) and turns ip_node_ccon1 into 1-based
// start positions.
void shell_node_incidence_fill();

// Numbers the shells by ascending user ID, fills ip_shell_i2u, ip_shell_node
// and ip_shell_pid, checks part (message 1) and material (rigid only,
// message 52), then turns every incidence pair into (index, family).
void shell_connectivity();
