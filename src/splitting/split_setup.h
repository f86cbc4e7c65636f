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
// Groups the coincident higher-order nodes of split elements: for each face
// whose owners all split, the further nodes of the face that are in no group
// join the nodes of the same type within 1e-10 among the elements around
// the copies of its corners. Pass 1 counts (groups returned, records in
// new_records); pass 2 writes the records after the existing ones (the group
// tables grown by the caller). The caller raises n_split_groups.
int32_t init_element_splitting(int32_t pass, int32_t& new_records);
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
// Tie weights of the higher-order nodes of every face paired with a face of
// a lower type: each node's interpolation list (ip_icon1/ip_icon2/ip_rcon2)
// is refilled from its first entry so that the node follows the corners
// (mid-edge, thirds, face centre, bilinear inner points). Runs after the
// tie constraints are resolved.
void build_split_face_constraints();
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
