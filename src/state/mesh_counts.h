// Counts of the mesh topology tables and of field functions.
#pragma once

#include <cstdint>

// Faces of the face table and edges of the edge table.
inline int32_t n_faces = 0;
inline int32_t n_edges = 0;
// Field functions; each keeps one value per integration point.
inline int32_t n_fields = 0;
