// Material type 23 (*MAT_COMPOSITE_DAMAGE): an orthotropic elastic solid for
// fibre composites whose stiffness is reduced by damage variables driven by
// five failure functions of the total strain in material axes (fibre tension
// and shear, fibre compression, matrix tension and shear, matrix
// compression, through-thickness crush). No rate dependence. The axes come
// from the element geometry at set-up.
//
// Parameters: 2-4 e11, e22, e33; 5-7 nu21, nu31, nu32; 8-10 g12, g23, g13;
// 13-22 strengths xt, xc, yt, yc, zt, zc, sfs, s12, s23, s31; 23 sffc;
// 24 phic (degrees); 25 elim; 27 omax; 28, 29 ecrh, eexp; 32-35 am1..am4;
// 39 erode; 50-52 x0; 53-55 fibre direction; 56 alpha (degrees).
// History: 1-9 axes, 10 failure met while kept, 14, 15, 16, 18, 19 the
// thresholds, 21-26 damage w1, w2, w3, w12, w23, w31, 31-36 stiffness C11,
// C22, C33, C12, C23, C13 (set-up order C11, C22, C33, C12, C13, C23), 37-39
// damaged shear moduli, 54, 56, 57 the undamaged C11, C22, C33.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced; fail is set to 1 on
// element failure unless erode is 2 or more.
void mat_composite_damage(const double* eps, double* sig, int32_t& fail, double* his,
                          const double* prm, double vol, double vol0);

// Set-up of one point: strengths of 0 mean no limit; the axes (largest face
// of a hexahedron, else from the direction alone), the undamaged stiffness
// and the thresholds. A stiffness that is not positive stops the run.
void init_mat_composite_damage(double* prm, double* his, const double* node_coord, int32_t elem,
                               int32_t fam);
