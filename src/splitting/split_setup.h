// The set-up of the split records once the mesh exists: the split groups
// that node duplication left in the keyword data become internal records,
// the faces lying against each other across a possible crack are paired,
// edges are matched across the split, each record learns the integration
// point that stands for its element at its node, groups on opposing
// exterior faces are flagged and the cohesive data of concrete faces is
// filled in.
//
// Records (12 integers in ip_split_list): 1 node, 2 copy number, 3 split
// level, 4 element, 5 family, 6 integration point, 7 to 9 the element's
// faces holding the node, 10 interface flag, 11 second point, 12 reserved.
#pragma once

#include <cstdint>

#include "state/split_counts.h"

// Field 1 from user node ID to node index, copy 1, level 0, ip_split_n2g.
void init_split_list();
// Pairs the faces lying against each other across a possible crack
// (ip_split_face_neigh).
void build_split_node_groups();
// Field 4 from user element ID to element index, field 5 its family, fields
// 7 to 9 its faces holding the node.
void fill_split_face_records();
// Pass 1 counts the entries of ip_split_edge_neigh (returned); pass 2 fills
// ip_split_edge_ptr and ip_split_edge_neigh.
int32_t build_split_edge_neighbors(int32_t pass);
// Field 6: the node's position among its element's corners (1 for a linear
// tetrahedron, whose one point stands for every corner). Failure type 7
// groups become type 2.
void locate_split_face_nodes();
// Field 10 of every record of a group := 1 when two of its records own
// exterior faces facing each other (normals' dot product below -0.9).
void find_opposing_split_faces();
// ip_split_csoft of each paired face owned by one concrete element (types
// 21 and 34): its parameter 83 and its cohesive strength.
void init_split_cohesive_data();

// The two steps of the model set-up: after the higher-order nodes (records,
// face pairs, edge neighbours, points), and after the face geometry
// (opposing faces, cohesive data). Nothing without split groups or in
// pre-processing mode.
void setup_split_records();
void setup_split_surface_flags();
