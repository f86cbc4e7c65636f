// Curving of the generated higher-order nodes of the surface. Generated
// edge nodes start on straight edges; here the edge nodes of surface edges
// whose end normals agree within the nodes' angle limit are bowed onto a
// parabola between the end nodes (an edge across a crease stays straight),
// the bowing is carried down through layers of quadratic and cubic
// hexahedra where *SMOOTH_MESH asked for interior smoothing, and the inner
// nodes of 9-, 10- and 16-node faces are placed to match their edges.
//
// Nodes the input gives are never bowed or placed here (the interior
// relaxation may still move an edge node carrying the interior mark).
// Every node moved gets the same current and initial position.
#pragma once

#include <cstdint>

#include "mesh_edit/smoothing_settings.h"

// Runs the edge curving, the feature marks, ten interior relaxation sweeps
// and the face-interior placement, in that order. Reads the node normals
// that the surface set-up computed just before.
void curve_surface_nodes(const SmoothingSettings& settings, int32_t input_node_count);
