// The refined-region interface that *REFINE leaves for the rest of the
// set-up: where a refined element meets a coarser one, the finer side's new
// nodes are slaves, the coarser side's face corners and new nodes masters,
// and the coarser side's faces the master faces (four user node IDs each, 0
// in the fourth place of a triangle). The duplicate merge renumbers them,
// the tie set-up makes them one automatic *MERGE definition, and the
// contact storage phase flags the master faces.
#pragma once

#include <cstdint>
#include <vector>

struct RefineInterface {
  std::vector<int32_t> slave_nodes, master_nodes, master_faces;
};

// Writer: the mesh-count set-up phase (refinement).
inline RefineInterface refined_region_interface;
