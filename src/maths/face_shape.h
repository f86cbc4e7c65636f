// Nodal functions over the nodes of one element face, by face type code
// (1/2 linear triangle/quadrilateral with 3/4 nodes, 3/4 quadratic with 6/9,
// 5/6 cubic with 10/16; odd codes are triangles):
//  - Lagrange shape functions, to interpolate positions and fields;
//  - the same with their two local derivatives, for normals and projections;
//  - non-negative weights summing to one, to spread a point quantity (a
//    force, a mass) over the nodes; unlike the higher-order Lagrange
//    functions they are never negative inside the face;
//  - the inside test of local face coordinates.
//
// Local coordinates: area coordinates (L1, L2, L3) for triangles, used as
// supplied; (xi, eta) in [-1, 1] x [-1, 1] for quadrilaterals. Node order:
// corners in circuit order, edge nodes edge by edge around the same circuit
// (cubic edges in the direction of travel), then interior nodes. Codes other
// than the linear and quadratic ones are treated as cubic.
#pragma once

#include <cstdint>

// Lagrange values; odd codes as triangles, even codes as quadrilaterals.
void face_shape_values(const double* local, int32_t face_type, double* values);
void face_shape_values_tri(double* values, const double local[3], int32_t face_type);
void face_shape_values_quad(double* values, const double local[2], int32_t face_type);

// Non-negative weights summing to one.
void face_weights(const double* local, int32_t face_type, double* weights);
void face_weights_tri(double* weights, const double local[3], int32_t face_type);
void face_weights_quad(double* weights, const double local[2], int32_t face_type);

// Values and derivatives with respect to L1 and L2 (L3 = 1 - L1 - L2 is
// written back into local[2]). derivs has 10 rows and 2 columns, column
// order: derivs[node] = dN/dL1, derivs[10 + node] = dN/dL2. The quadratic
// triangle's derivatives are taken at the point projected onto the triangle.
void face_shape_derivs_tri(double* values, double derivs[20], double local[3], int32_t face_type);

// Values and derivatives with respect to xi and eta; derivs has 16 rows and 2
// columns. The bilinear face's derivatives are taken at the point clamped to
// the square.
void face_shape_derivs_quad(double* values, double derivs[32], const double local[2],
                            int32_t face_type);

// 1 when the point (three coordinates; for quadrilaterals the third is
// included in the test) lies in the face widened by tol, else 0.
int32_t point_in_reference_face(const double local[3], int32_t face_type, double tol);
