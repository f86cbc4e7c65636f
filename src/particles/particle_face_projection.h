// Where a particle centre lies relative to one exterior face: the local
// coordinates of its projection, the offset along the normal, the unit
// normal, the face's sizes and the shape values at the projection point.
//
// Two families, both Newton iterations on two local coordinates and one
// offset coordinate:
//  - face-normal (`particle_face_project_tri`, `particle_face_project_quad`):
//    the face is moved along one unit normal; the penalty contact uses them;
//  - node-normal (`particle_face_project_tri_nodal`,
//    `particle_face_project_quad_nodal`): each node moves along its own node
//    normal; the binning and collision face tests use them.
//
// Node lists hold the corners followed by the further nodes (3, 4, 6, 9, 10
// or 16 entries for face types 1 to 6), 1-based node numbers into `coords`
// (and `node_normals`), 3 doubles per node. A projection that gives up
// returns its current values, which fail the callers' distance tests; a
// failed projection returns zeta = `particle_face_failed`. Nothing is
// allocated and nothing is written but the result.
#pragma once

#include <cstdint>

inline constexpr double particle_face_failed = 1.0e10;

struct ParticleFaceProjection {
  // Triangles: L1, L2, L3. Quadrilaterals: xi, eta, 0. The quadrilateral
  // projections start from local[0..1] and zeta as given.
  double local[3] = {0.0, 0.0, 0.0};
  double zeta = 0.0;
  double shape[16] = {};
  double normal[3] = {0.0, 0.0, 0.0};
  // Triangles: heights h1, h2, h3 of the corners over the opposite edges.
  // Quadrilaterals: mid-edge lengths a1, a2 and 0.
  double size[3] = {0.0, 0.0, 0.0};
  double size_max = 0.0;
  // Node-normal family: how well the offset direction lines up with the
  // normal (1 when the projection gave up or failed).
  double cosine = 1.0;
};

// Node count of a face type (1 to 6); 0 otherwise.
int32_t particle_face_node_count(int32_t face_type);

// Face types 1, 3, 5. Gives up once the projection lies more than `reach`
// outside the face or off its plane.
void particle_face_project_tri(const double* coords, const double x[3], const int32_t* nodes,
                               int32_t face_type, double reach, ParticleFaceProjection& p);
// Face types 2, 4, 6; fails when not converged within 50 iterations.
void particle_face_project_quad(const double* coords, const double x[3], const int32_t* nodes,
                                int32_t face_type, ParticleFaceProjection& p);
// Either of the two by the face type (`reach` serves a triangle only).
void particle_face_project(const double* coords, const double x[3], const int32_t* nodes, int32_t face_type,
                           double reach, ParticleFaceProjection& p);
// reversed = 1: a shell face seen from its back, the nodes move against
// their normals. zeta is the offset parameter along the node normals.
void particle_face_project_tri_nodal(const double* coords, const double x[3],
                                     const double* node_normals, const int32_t* nodes,
                                     int32_t face_type, double reach, int32_t reversed,
                                     ParticleFaceProjection& p);
// zeta on convergence is the signed distance from the face point to x.
void particle_face_project_quad_nodal(const double* coords, const double x[3],
                                      const double* node_normals, const int32_t* nodes,
                                      int32_t face_type, int32_t reversed,
                                      ParticleFaceProjection& p);

// How far the projection lies outside the face's edges, as a length.
double particle_face_excess(const ParticleFaceProjection& p, int32_t face_type);
// Inside measure in local coordinates: 0 inside, growing outside.
double particle_face_inside_measure(const ParticleFaceProjection& p, int32_t face_type);
// The inside test of the node-normal callers (0.003 for triangles, 0.001
// for quadrilaterals).
bool particle_face_inside(const ParticleFaceProjection& p, int32_t face_type);
