#include "model/geometry/nearest_face.h"

#include "database/work_arrays.h"
#include "model/geometry/point_in_geometry.h"
#include "numerics/vector_routines.h"

namespace {

const double* node_xyz(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
int32_t face_field(int32_t face, int32_t k) { return ia[ip_face_1 + 6 * int64_t{face - 1} + k - 1]; }

// Unit normal of the face from its diagonals (corner 3 for a missing
// corner 4); its length before normalising is returned, 0 for none.
double face_diagonal_normal(int32_t face, double normal[3]) {
  const int32_t c4 = face_field(face, 4) != 0 ? face_field(face, 4) : face_field(face, 3);
  const double* x1 = node_xyz(face_field(face, 1));
  const double* x2 = node_xyz(face_field(face, 2));
  const double* x3 = node_xyz(face_field(face, 3));
  const double* x4 = node_xyz(c4);
  const double d13[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double d24[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  cross3(d13, d24, normal);
  double length = 0.0;
  normalize3(normal, length);
  return length;
}

}  // namespace

bool face_point_distance(int32_t face, const double point[3], double& distance) {
  double normal[3];
  if (face_diagonal_normal(face, normal) == 0.0) return false;
  const int32_t c4 = face_field(face, 4) != 0 ? face_field(face, 4) : face_field(face, 3);
  const double* x1 = node_xyz(face_field(face, 1));
  const double* x2 = node_xyz(face_field(face, 2));
  const double* x3 = node_xyz(face_field(face, 3));
  const double* x4 = node_xyz(c4);
  distance = 1e10;
  double plane = 0.0;
  point_triangle_plane_distance(x1, x2, x3, point, plane, distance);
  const int32_t type = face_field(face, 5);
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
