// Spreading of a face value (an area, say) to the nodes of the face, with a
// fixed weight per node position chosen by the face's highest type:
//   1 triangle       corners 1/3 (0.3333333333333333)
//   2 quadrilateral  corners 0.25
//   3 6-node tri.    corners 0.25, edge nodes 0.0833
//   4 9-node quad.   corners 25/144, edge nodes 10/144, centre 4/144
//   5 10-node tri.   corners 0.166666, edge nodes 0.066666, centre 0.1
//   6 16-node quad.  corners 0.1111, edge nodes 0.0555, interior 0.0278
// The decimal weights of types 3, 5 and 6 are the established ones; their
// sums are 0.9999, 0.999994 and 0.9996.
#pragma once

#include <cstdint>

// Adds weight x value to node_values[node - 1] for every node of the face;
// a face type outside 1 to 6 adds nothing. Never clears the array.
void distribute_face_value_to_nodes(int32_t face, double value, double* node_values);
