// Material type 25 (*MAT_ORTHOTROPIC_2): an isotropic elastic-plastic matrix
// with one family of elastic fibres, mixed by the fibre volume fraction. The
// matrix hardens along a yield curve, gathers a ductile damage from the
// plastic work of its largest principal stress and loses its shear stresses
// at full damage; the fibre carries Ef (stretch - 1) and fails for good
// above its failure stress.
//
// Parameters: 2, 3 matrix E and nu; 4 fibre modulus Ef; 7-9 reference point;
// 10-12 fibre direction; 13 in-plane angle (degrees); 15 yield curve (record
// index); 16 fibre volume fraction; 18 Wc; 19 fibre failure stress; 20 erode;
// 43, 44 matrix G and K.
// History: 1 plastic strain, 2 damage, 3 fibre failed, 4-6 fibre direction,
// 7-12 matrix stress.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced; a fully damaged matrix
// point adds 1 to nfail when erode is not 0.
void mat_orthotropic_2(const double* eps, const double* deps, double* sig, double* his,
                       const double* fmat, int32_t& nfail, const double* prm);

// Set-up of one point: the fibre direction (from the largest face of a
// hexahedron, else the given direction) and the element's shear and bulk
// stiffness values.
void init_mat_orthotropic_2(const double* prm, double* his, double* stiffness,
                            const double* node_coord, int32_t elem, int32_t fam);
