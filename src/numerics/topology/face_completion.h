// Completion of the face and edge tables once they are built: every inner
// node of a quadratic or cubic edge, every interior node of a higher-order
// face and every body node gets a number (taken from the elements that list
// it, or numbered anew after n_nodes); the element-to-edge and element-to-
// face maps are filled; each face gets the list of its non-corner nodes
// (ip_face_4/ip_face_5) and the corner order of its highest-degree owner.
// Meshes whose faces cannot be lined up stop the run with a message naming
// the elements or nodes.
//
// New nodes are numbered in edge order, then face order, then body nodes.
// The caller sizes ip_face_4, ip_face_5 and the element face and edge maps
// (cleared) before the call.
#pragma once

void init_face_2();
