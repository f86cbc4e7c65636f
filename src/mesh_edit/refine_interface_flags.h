// Flags of the refinement interface: ip_face_refine holds 1 for every face
// of the face table that borders a refined region on its coarser side, so
// that a state deck can list those faces again.
#pragma once

#include <cstdint>

// Clears every flag, then flags each listed face (four user node IDs per
// face, the fourth 0 for a triangle) found among the faces of the elements
// around its first node. A listed face that bounds no element face, or that
// names a node ID no node has, is skipped without a report.
void flag_refine_interface_faces(const int32_t* face_list, int32_t face_count);
