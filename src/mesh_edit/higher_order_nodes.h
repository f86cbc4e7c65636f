// Generated nodes of the quadratic and cubic solids. The connectivity check
// numbers every higher-order position that the element input leaves 0 above
// the input node count (one node for a position that neighbours share);
// this step gives those nodes user IDs and places them from the corners of
// their element: straight edges, flat faces.
//
// A node counts as generated when its internal index is above
// input_node_count. Local node orders of the six families:
//   tetq  1-4 corners, 5-10 mid-edge nodes of tet_edge_corners
//   hexq  1-8 corners, 9-20 mid-edge nodes of hex_edge_corners, 21-26 face
//         centres of hex_face_corners, 27 body centre
//   priq  1-6 corners, 7-15 mid-edge nodes of prism_edge_corners, 16-18
//         centres of the three quadrilateral faces
//   tetc  1-4 corners, 5-16 edge pairs (node 2e+3 one third from the edge's
//         first corner, 2e+4 one third from its second), 17-20 centres of
//         the faces (1,2,3), (1,2,4), (2,3,4), (1,3,4)
//   hexc  1-8 corners, 9-32 edge pairs, 33-56 four nodes per face (node m
//         nearest face corner m), 57-64 interior (node 56+i nearest corner i)
//   pric  1-6 corners, 7-24 edge pairs, 25-36 four nodes per quadrilateral
//         face, 37-38 triangle centres, 39-40 thirds between 37 and 38
#pragma once

#include <cstdint>

// Corner tables shared by the mesh-editing steps (local corner numbers).
inline constexpr int32_t tet_edge_corners[6][2] = {{1, 2}, {2, 3}, {3, 1}, {2, 4}, {3, 4}, {1, 4}};
inline constexpr int32_t hex_edge_corners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                                    {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
inline constexpr int32_t prism_edge_corners[9][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6},
                                                     {1, 5}, {2, 5}, {3, 6}, {4, 6}};
inline constexpr int32_t hex_face_corners[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                                   {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};
// The three quadrilaterals of a prism, then its two triangles.
inline constexpr int32_t prism_quad_corners[3][4] = {{1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}};
inline constexpr int32_t prism_triangle_corners[2][3] = {{1, 2, 5}, {3, 4, 6}};

// The doubles nearest 1/3 and 2/3, the weights of the third points.
inline constexpr double one_third = 0.3333333333333333;
inline constexpr double two_thirds = 0.6666666666666666;

// Common boundary code of two to four nodes' codes: the intersection of
// their sets of held directions (codes 0 to 7; a code outside that range
// holds no direction).
int32_t common_boundary_code(const int32_t* codes, int32_t count);

// Numbers the nodes above input_node_count (user IDs above max_node_uid,
// ip_node_u2k -1), places the generated edge, face and interior nodes with
// the boundary code their edge or face corners share, raises max_node_uid
// and copies every node's coordinates to ip_node_ini_coord. The caller has
// grown the node maps and ip_node_bc by the created nodes and sized the
// coordinate segments for n_nodes.
void generate_higher_order_nodes(int32_t input_node_count);
