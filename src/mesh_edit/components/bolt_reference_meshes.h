// The reference meshes of the bolt component: a hexagon-head bolt, a
// hexagon nut and a washer of a bolt of diameter 12, y along the bolt axis
// with the head up. The bolt component scales and places them.
//
//   bolt    161 nodes, 87 hexahedra: head top y = 6.25, head underside 0
//           (43 nodes each; hexagon of corner radius 10.39 around the shank),
//           shank levels -10.5, -21.0 and the shank end -27.253 (25 nodes
//           each, radius 6): one head layer of 33, three shank layers of 18
//   nut     60 nodes, 15 hexahedra: top -19.7999, bottom -26.05 (30 nodes
//           each): inner radius 6, hexagon of corner radius 10.39 outside
//   washer  48 nodes, 12 hexahedra: top -0.07722, bottom -1.95322 (24 nodes
//           each): inner radius 6.33, outer radius 11.28
//
// Every element has positive volume in the right-handed frame (x, y, z).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct ReferenceMesh {
  std::vector<std::array<double, 3>> nodes;
  std::vector<std::array<int32_t, 8>> elements;  // 1-based node indices
};

const ReferenceMesh& bolt_reference_mesh();
const ReferenceMesh& nut_reference_mesh();
const ReferenceMesh& washer_reference_mesh();

// The shank end level that the bolt length stretches to.
inline constexpr double bolt_reference_length = 27.253;
