// The surface normal at one end node of a surface edge, as seen from that
// edge, and the arc angle it implies. The faces around the node are sorted
// into at most three groups of nearly parallel normals (within the angle
// limit); the group that represents the surface along the edge gives the
// end normal, made orthogonal to the other groups where they meet it at a
// crease, so that creases and corners stay sharp.
#pragma once

#include <cstdint>

#include "mesh_edit/smoothing_settings.h"

// Modes of an end: a first call (0), a flat end found by it (1), a second
// call that picks the group closest to a reference normal (2).
inline constexpr int32_t end_mode_first = 0, end_mode_flat = 1, end_mode_reference = 2;
// The end angle of an end that must not be curved.
inline constexpr double end_angle_not_curved = 100.0;

struct EdgeEnd {
  // In.
  int32_t node = 0;          // the end node
  int32_t other = 0;         // the other end of the edge
  int32_t part = 0;          // internal part of the edge's first element
  double angle_limit = 0.0;  // radians
  int32_t split_group = 0;   // the end node's split group, 0 for none
  double reference[3] = {0, 0, 0};  // read in mode 2
  // In and out.
  int32_t mode = end_mode_first;
  // Out.
  double normal[3] = {0, 0, 0};       // unit end normal (zero without faces)
  double angle = 0.0;                 // end angle, radians
  int32_t cap = 0;                    // 1 when a face group faces along the edge
  double edge_face_normal[3] = {0, 0, 0};  // unit sum of the normals of faces on the edge
};

// Collects the faces around end.node and fills the outputs of end.
void edge_end_normal(EdgeEnd& end, const SmoothingSettings& settings);
