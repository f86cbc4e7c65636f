// Counts of the mesh topology tables and of field functions.
#pragma once

#include <cstdint>

// Faces of the face table and edges of the edge table. Writer: the face
// table's build (numerics/topology/face_table.cpp), at set-up and at every
// rebuild after erosion or splitting.
inline int32_t n_faces = 0;
inline int32_t n_edges = 0;
// Field functions; each keeps one value per integration point. Writers: the
// set-up's curve phase and the field functions' set-up.
inline int32_t n_fields = 0;
