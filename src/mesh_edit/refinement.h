// *REFINE: selected linear tetrahedra become four linear hexahedra each,
// prisms three per layer and hexahedra a grid of up to 100 x 100 x 100
// children, on the deck's records, before the node maps exist. New nodes (edge
// midpoints, face and element centres) are created per element and merged
// where neighbouring elements made the same node; the merged ones are
// numbered above the largest node ID, the new hexahedra above the largest
// element ID, and the split tetrahedron rows are removed.
//
// Two passes: pass 1 counts and leaves the records and the largest IDs as
// they were; the caller makes room for exactly the counts; pass 2 repeats
// the same computation and writes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/refined_region.h"

struct RefineCounts {
  int64_t nodes = 0;         // new *NODE entries
  int64_t elements = 0;      // new *ELEMENT_SOLID rows
  int64_t slave_nodes = 0;   // finer-side nodes of the refined-region interface
  int64_t master_nodes = 0;  // coarser-side nodes
  int64_t master_faces = 0;  // coarser-side faces (four user node IDs each)
};


// One pass over all *REFINE entries; pass 2 writes the interface lists
// (RefineInterface, state/refined_region.h). Errors (fatal, against the entry, card
// line 1): entity type other than 6, 7, 100 (11, field 1); unknown part (1)
// or part set (2), field 2; unknown geometry (5, field 4). A node ID of 0
// or below, or a row naming a node without entry, is message 16 at that
// entry. A face held by three or more elements of one part stops the run
// naming its corners.
RefineCounts refine_mesh(int32_t pass, RefineInterface& interface);

// The angle (radians) between two unit vectors: the arc cosine of their dot
// product clamped to [-1, 1], so that rounding past 1 gives 0, not NaN.
double refine_unit_angle(const double a[3], const double b[3]);

// What the refinement sees before splitting, for every *NODE entry and
// hexahedron row of the deck with every node at the given angle (radians)
// and every hexahedron selected: the boundary feature angle and direction
// per node, and per hexahedron the directions that run through the
// thickness of a one-layer hexahedral neighbour.
struct RefineNodeDirections {
  std::vector<double> feature_angle;
  std::vector<std::array<double, 3>> direction;
  std::vector<std::array<int32_t, 3>> thin;
};
RefineNodeDirections refine_node_directions(double angle);
