/*
 * Ranks faces by their distance from a point, using the corner triangles of
 * point_triangle_plane_distance. nearest_face filters the candidates and keeps the smallest result
 * of face_point_distance.
 */
#include "model/geometry/nearest_face.h"

#include "database/work_arrays.h"
#include "model/geometry/face_access.h"
#include "model/geometry/point_in_geometry.h"
#include "maths/vector_routines.h"

bool face_point_distance(int32_t face, const double point[3], double& distance) {
  double normal[3];
  if (face_diagonal_normal(face, normal) == 0.0) return false;
  const double* x1 = node_xyz(face_corner(face, 1));
  const double* x2 = node_xyz(face_corner(face, 2));
  const double* x3 = node_xyz(face_corner(face, 3));
  const double* x4 = node_xyz(face_corner(face, 4));
  distance = 1e10;
  double plane = 0.0;
  point_triangle_plane_distance(x1, x2, x3, point, plane, distance);
  const int32_t type = face_field(face, 5);
  // Types 1, 3 and 5 have a single triangle; other faces add corners 1, 3, 4. Both calls share
  // distance as the running best, so the nearer triangle wins.
  if (type != 1 && type != 3 && type != 5) point_triangle_plane_distance(x1, x3, x4, point, plane, distance);
  return true;
}

void nearest_face(const double point[3], const int32_t* faces, int32_t count, double& distance,
                  int32_t use_list, int32_t exterior_only, int32_t facing_check,
                  double direction[3], int32_t& position) {
  distance = 1e20;
  position = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t f = use_list == 1 ? faces[i - 1] : i;
    if (exterior_only == 1 && ia[ip_face_ext + f - 1] == 0) continue;
    double normal[3];
    if (face_diagonal_normal(f, normal) == 0.0) continue;
    if (facing_check == 1) {
      double direction_length = 0.0;
      normalize3(direction, direction_length);
      // A limit of 0.3 admits normals up to about 72.5 degrees from the direction.
      if (direction_length != 0.0 && dot3(normal, direction) < 0.3) continue;
    }
    double d = 0.0;
    face_point_distance(f, point, d);
    if (d < distance) {
      distance = d;
      position = i;
    }
  }
}
