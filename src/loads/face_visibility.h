// Which faces of a list can be seen from a viewpoint, the faces of the list
// being the only obstacles: one ray per face, from the viewpoint to the face
// centre, tested against the faces registered in the same bin of a 100 x 100
// grid of angular bins around the viewpoint.
#pragma once

#include <cstdint>
#include <vector>

struct VisibilityQuery {
  int32_t viewpoint_system = 0;  // > 0: the viewpoint is this system's origin
  double viewpoint[3] = {0.0, 0.0, 0.0};
  int32_t mirror = 0;  // 1: paths reflected by the plane (point, normal)
  double plane_point[3] = {0.0, 0.0, 0.0};
  double plane_normal[3] = {0.0, 0.0, 0.0};
  double axis[3] = {0.0, 0.0, 0.0};  // zero: the axis from the viewpoint to the faces' centre
};

// Tests every face of the list (positive indices); a hidden face comes back
// negated. The query's viewpoint becomes the system origin or its mirror
// image and its axis is normalised. Returns the distance from the viewpoint
// to the nearest visible face centre, 1e20 when none is visible.
double face_visibility(VisibilityQuery& query, std::vector<int32_t>& faces);

// The flagged faces (face k at flags[k - 1]) as seen from the origin of the
// coordinate system: hidden faces lose their flag. Returns the distance to
// the nearest visible face centre.
double drop_hidden_faces(int32_t csys, std::vector<int32_t>& flags);
