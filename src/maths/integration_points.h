// Local coordinates of the integration points of the nine solid families, in
// each family's point order (the order of the per-point values in every
// per-point segment). Four doubles per point, as solid_shape.h describes:
// volume coordinates for tetrahedra, (xi, eta, zeta, 0) for hexahedra,
// (La, Lb, Lc, zeta) for prisms.
//
// The table is filled once by fill_integration_point_coords (model set-up
// and restart set-up); a family never filled holds zeros.
#pragma once

#include <cstdint>

struct IntegrationPointCoords {
  double tetl[1][4] = {};
  double hexl[8][4] = {};
  double tetq[4][4] = {};
  double hexq[27][4] = {};
  double tetc[10][4] = {};
  double hexc[64][4] = {};
  double pril[6][4] = {};
  double priq[9][4] = {};
  double pric[28][4] = {};
};

inline IntegrationPointCoords integration_point_coords;

// Fills the coordinates of every family.
void fill_integration_point_coords();

// The four local coordinates of point `point` (1-based) of the family; null
// for a family code outside 1-9 or a point outside the family's rule.
const double* integration_point_local(int32_t family, int32_t point);
