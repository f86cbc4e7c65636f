// Where a point lies relative to one element face: the local coordinates of
// the foot of the face normal through the point, the signed distance along
// that normal (positive on the side the normal points to) and how far the
// foot lies outside the face. Linear faces are exact at once; curved
// (quadratic, cubic) faces are solved by a Newton iteration on the face
// shifted along its normal until it passes through the point.
//
// Two variants of one algorithm:
//  - the general projection, for glue, spot weld and section points;
//  - the tied projection of the *MERGE search, which shifts the face along
//    the nodal normals of its nodes, refuses faces that do not face the
//    slave node and judges acceptance against the search tolerance.
//
// Local coordinates: area coordinates (L1, L2, L3) on a triangle, (xi, eta,
// 0) on a quadrilateral. Face node lists are as face_nodes gives them
// (corners first). Both variants are pure: they read the coordinates and
// write only their outputs. A face that cannot be projected on (the
// iteration leaves its bounds, the shifted face folds, a degenerate face or
// a singular Jacobian) is "not found": distance and outside measure hold
// projection_not_found.
#pragma once

#include <cstdint>

inline constexpr double projection_not_found = 1e10;

// General projection on face `face` of the face table, from the current
// node coordinates. outside: max(0, -L1, -L2, -L3) on a triangle,
// sqrt(max(0,|xi|-1)^2 + max(0,|eta|-1)^2) on a quadrilateral, 0 on the
// face, projection_not_found without a projection.
void project_point_to_face(const double point[3], int32_t face, double local[3], double& distance,
                           double& outside);

// The same for a face given by its node list and type over a coordinate
// array (three doubles per node, node k at 3 (k - 1)).
void project_point_to_tri_face(const double* coords, const double point[3], const int32_t* nodes,
                               int32_t face_type, double local[3], double& distance, double& outside);
void project_point_to_quad_face(const double* coords, const double point[3], const int32_t* nodes,
                                int32_t face_type, double local[3], double& distance, double& outside);

// What the tied projection needs besides the face's nodes: nodal normals
// (three per node, as coords), the slave node, the search tolerance and the
// face's stored unit normal and area (read for quadrilaterals only).
struct TiedProjectionInput {
  const double* coords;
  const double* node_normals;
  int32_t slave;
  double tolerance;
  const double* face_normal;
  double face_area;
};

// Tied projection of point onto the face (node list, type). The caller
// clears local, distance and accept; the routine only ever raises accept to
// 1. Outputs: local coordinates, distance, face_normal (unit normal at the
// foot) and outside_distance, in length units (projection_not_found for a
// face that does not face the slave node or has no projection).
void merge_project_node_to_face(const TiedProjectionInput& in, const double point[3], const int32_t* nodes,
                                int32_t face_type, double local[3], double& distance,
                                double face_normal[3], int32_t& accept, double& outside_distance);

// Rebar variants, for a rebar node near an exterior face: the face is
// shifted along the nodal normals of its nodes until it passes through the
// point; no facing decision, wider bounds, and the face shape values at the
// last local coordinates are returned. foot_distance is |point - sum N x|
// on the unshifted face. A failure leaves projection_not_found in distance
// and foot_distance, and the local coordinates and shape values as last
// computed.
//
// Triangle (types 1, 3, 5): a linear estimate too far off for the iteration
// is returned as it is; at most 99 Newton iterations.
void project_rebar_point_to_tri(const double* coords, const double point[3],
                                const double* node_normals, const int32_t* nodes, int32_t face_type,
                                double local[3], double& distance, double shape_values[10],
                                double& foot_distance);

// Quadrilateral (types 2, 4, 6): starts from the local coordinates and
// distance given, takes exactly 50 steps of at most 0.5 and fails when xi or
// eta leaves [-2.5, 2.5]. face_normal_flag non-zero shifts every node along
// face_normal instead (no fold test).
void project_rebar_point_to_quad(const double* coords, const double point[3],
                                 const double* node_normals, const double face_normal[3],
                                 const int32_t* nodes, int32_t face_type, double local[3],
                                 double& distance, double shape_values[16],
                                 int32_t face_normal_flag, double& foot_distance);
