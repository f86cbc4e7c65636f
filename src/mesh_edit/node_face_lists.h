// Faces indexed by node, so that later steps find the faces around a node
// without searching.
//
// ip_cnorm_ptr counts the corners of boundary faces (one owner) at each
// node as running totals: entry i is the count of nodes 1 to i, entry
// n_nodes + 1 repeats the total. The surface set-up turns them into the
// slots of the corner normals.
//
// ip_node_face_ptr / ip_node_face_list list every face of the face table at
// every node of it (corners and higher-order face nodes): node i's faces
// stand at positions ip_node_face_ptr(i) .. ip_node_face_ptr(i+1) - 1, in
// decreasing face number.
#pragma once

#include <cstdint>

// Fills ip_cnorm_ptr (n_nodes + 1 entries); returns the number of boundary
// face corners in the model.
int32_t count_node_faces();

// Pass 1 counts into ip_node_face_ptr (n_nodes + 1 entries) and returns the
// length of the list; the caller then creates ip_node_face_list with that
// length and calls pass 2, which fills it and turns the pointers into start
// positions. Pass 2 returns the last pointer (the list length plus one).
int32_t build_node_face_list(int32_t pass);
