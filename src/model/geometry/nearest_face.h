// The face of the face table nearest to a point.
#pragma once

#include <cstdint>

// Searches count candidates: faces[i - 1] when use_list is 1, else face i.
// exterior_only 1 skips faces off the exterior surface; facing_check 1
// skips faces whose unit normal (the cross product of the diagonals) makes
// a dot product below 0.3 with the direction, which is normalised in place
// (a zero direction disables the check). Faces without a normal are never
// chosen. Distances are those of point_triangle_plane_distance over the
// face's corner triangles. distance: the nearest distance, 1e20 when no face
// qualifies; position: the candidate number i of the nearest face (the
// earlier one on a tie), 0 when no face qualifies.
void nearest_face(const double point[3], const int32_t* faces, int32_t count, double& distance,
                  int32_t use_list, int32_t exterior_only, int32_t facing_check,
                  double direction[3], int32_t& position);

// Distance of the point from one face of the face table (its corner
// triangles), 1e10 when neither triangle has a normal; false when the face
// has no normal (diagonals parallel), which then takes no part in a search.
bool face_point_distance(int32_t face, const double point[3], double& distance);
