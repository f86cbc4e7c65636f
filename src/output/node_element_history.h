// Rows of "node.out" and "element.out": the state of the nodes of
// *OUTPUT_NODE and of the integration points of the elements of
// *OUTPUT_ELEMENT at every history output time.
#pragma once

#include <cstdint>
#include <string>

// One "node.out" row of output node i (1-based in the output list): time
// (E13.6), user node ID (I10), coordinates, displacements, velocities,
// accelerations, the nodal force of the output node's record and the
// particle impulse (0 without particle loads), each E13.5. Without forces
// (no force records kept) the force columns are 0.
std::string node_history_row(int32_t i, bool forces);

// True when the output nodes' force records (ten doubles each,
// ip_output_rnode) exist.
bool output_node_forces_recorded();

// One "element.out" row of point p of element e of family f: time (E13.6),
// user element ID and point (I10 each), six stresses, six strains, the
// point's volume, its effective plastic strain (0 for a material that keeps
// none) and its damage capped at 1 (E13.5 each).
std::string element_history_row(int32_t e, int32_t f, int32_t p);

// Writes one row per output node to unit 104; nothing without output nodes
// or when the unit is not open.
void write_node_history();

// Writes, for each entry of the element output list in list order, one row
// per integration point to unit 105; entries of other than solid families
// write nothing.
void write_element_history();
