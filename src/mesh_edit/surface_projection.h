// Projection of points onto faces of the exterior surface in the current
// configuration, for mesh trimming: the face is shifted along its
// interpolated node normals (or along one fixed direction) by a normal
// distance U until it passes through the point; the foot point is the
// unshifted face at the same local coordinates. Faces are the linear,
// quadratic and cubic triangles and quadrilaterals of face types 1 to 6
// with their node lists as face_nodes gives them.
//
// Coordinates and normals are passed as the start of three reals per node
// (node k at 3 (k - 1)). Nothing here allocates, keeps state or writes the
// model database.
#pragma once

#include <cstdint>

// The value of the normal distance and of the distance after a failure.
inline constexpr double projection_failed = 1e10;

struct FaceProjection {
  // Triangle: area coordinates L1, L2, L3; quadrilateral: xi, eta, 0.
  double local[3] = {0.0, 0.0, 0.0};
  double normal_distance = 0.0;    // U
  double shape[16] = {};           // Lagrange values at local
  double distance = 0.0;           // |P - foot point|
  int32_t passes = 0;              // Newton passes made
  bool failed() const { return distance == projection_failed; }
};

// Triangle types 1, 3, 5, shifted along the interpolated node normals.
// Converges when |residual|^2 <= 1e-7 times the corner area, within 99
// passes. A point outside the capture region (an area coordinate above 1.5
// or below -0.5, |U| above the larger of two corner heights) fails at once
// with all shape values 0; a singular Newton matrix fails too.
void normal_project_tri_face(const double* coords, const double point[3], const double* normals,
                             const int32_t* nodes, int32_t face_type, FaceProjection& out);

// Quadrilateral types 2, 4, 6; out.local and out.normal_distance hold the
// start. Mode 1 shifts every node along v (as given), mode 0 along its node
// normal. Fifty Newton passes; xi or eta leaving -2.5..2.5, a shifted face
// turned over (mode 0) or a singular Newton matrix fail.
void normal_project_quad_face(const double* coords, const double point[3], const double* normals,
                              const double v[3], const int32_t* nodes, int32_t face_type,
                              FaceProjection& out, int32_t mode);

// By face type: triangles to the triangle routine, others to the
// quadrilateral one.
void normal_project_face(const double* coords, const double point[3], const double* normals,
                         const double v[3], const int32_t* nodes, int32_t face_type,
                         FaceProjection& out, int32_t mode);

// The foot point of a projection: shape values times the face's nodes.
void projection_foot_point(const double* coords, const int32_t* nodes, int32_t face_type,
                           const FaceProjection& projection, double foot[3]);

// Moves the point onto the first acceptable face of the list (the exterior
// faces around node `node`), projecting along the trim direction n:
// faces turned away from the node normal (dot below 0.2) or from n (|cos|
// below 0.4) are not tried; a foot point inside a face (|local| < 1.001)
// ends the search unless the move is nearly across n (|cos| below 0.3),
// when the point is set back and the search goes on; otherwise the nearest
// near-miss foot point stands. A face whose projection gave no foot point
// is passed over. face_table is ip_face_1 (six integers per face),
// face_normals three reals per face.
void project_to_node_faces(double point[3], const double* coords, const double* normals,
                           const int32_t* faces, int32_t face_count, const int32_t* face_table,
                           const double* face_normals, const double n[3], int32_t node);
