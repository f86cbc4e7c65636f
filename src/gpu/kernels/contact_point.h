// Positions of the contact points from the nodal coordinates, one thread
// per point, one launch per face type: the weights of the point's face at
// its face coordinates (single precision) times the face's nodal
// coordinates, summed in double from the first node up.
#pragma once

#include <cstdint>

#include "gpu/kernels/contact_geometry.h"
#include "platform/device_api.h"

// face_type 1 to 6 (the face type code); any other launches nothing.
// position_f receives (x, y, z, 0) in single precision, position three
// doubles per point, both at the point's own index.
void launch_contact_point(const int32_t* points, const contact::Vec2* xi, const int32_t* face_first,
                          const int32_t* face_nodes, const double* node_coord, contact::Vec4* position_f,
                          double* position, int32_t count, int32_t face_type, cudaStream_t stream);
