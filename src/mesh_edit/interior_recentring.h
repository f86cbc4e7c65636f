// Re-centring of the generated interior nodes of hexq, hexc and pric
// elements after the surface set-up may have moved their face nodes: each
// is put back between the face nodes that face it across the element. Nodes
// the input gives are never moved; an unmoved mesh stays as generated.
#pragma once

#include <cstdint>

// Moves the generated interior nodes (index above input_node_count) and
// writes their new positions to ip_node_ini_coord as well.
void recenter_interior_nodes(int32_t input_node_count);
