// Shape functions and non-negative nodal weights of the nine solid element
// families (family codes 1 tetl, 2 hexl, 3 tetq, 4 hexq, 5 tetc, 6 hexc,
// 7 pril, 8 priq, 9 pric).
//
// Local coordinates are four doubles for every family:
//  - tetrahedra: volume coordinates (L1, L2, L3, L4), Li = 1 at corner i;
//  - hexahedra: (xi, eta, zeta) in [-1, 1]; the fourth value is ignored;
//  - prisms: (La, Lb, Lc, zeta), area coordinates of the triangular cross
//    section and the axial coordinate. The quadratic and cubic prisms read
//    all three area coordinates; the linear prism reads La and Lb and uses
//    1 - La - Lb, and its corners sit differently: node 1 at Lc = 1, node 2
//    at Lb = 1, node 5 at La = 1 (the higher prisms: node 1 at La = 1,
//    node 2 at Lb = 1, node 5 at Lc = 1).
// Values are written in the family's node order, the order of the model's
// element node lists. The Lagrange functions interpolate positions and
// fields; the weights (never negative, summing to one) spread or gather
// point quantities such as forces and masses.
#pragma once

#include <cstdint>

// Lagrange values at a local point; a code outside 1-9 leaves values alone.
void element_shape(const double local[4], int32_t family, double* values);

// Non-negative weights summing to one; a code outside 1-9 leaves them alone.
void element_weights(const double local[4], int32_t family, double* weights);

// The values of element_shape through the per-family routines below.
void element_shape_eval(int32_t family, const double local[4], double* values);

// Per-family Lagrange values (4, 8, 10, 27, 20, 64, 6, 18, 40 values).
void tetl_shape_values(const double local[4], double values[4]);
void hexl_shape_values(const double local[4], double values[8]);
void tetq_shape_values(const double local[4], double values[10]);
void hexq_shape_values(const double local[4], double values[27]);
void tetc_shape_values(const double local[4], double values[20]);
void hexc_shape_values(const double local[4], double values[64]);
void pril_shape_values(const double local[4], double values[6]);
void priq_shape_values(const double local[4], double values[18]);
void pric_shape_values(const double local[4], double values[40]);

// Weight of one node (1 to 40) of a cubic prism at (la, lb, lc, zeta), as
// element_weights gives it; 0 for any other node number.
double pric_weight_of_node(double la, double lb, double lc, double zeta, int32_t node);
