// Material types 36 (*MAT_COMPOSITE, unidirectional) and 37
// (*MAT_COMPOSITE_WOVEN, two fibre directions a and b): orthotropic elastic
// composites in material axes whose moduli and strengths grow with the
// logarithm of the strain rate, whose stiffness is degraded by damage
// variables driven by failure functions of the effective strains, and whose
// elements fail by a strain limit on fully damaged fibres or by relative
// volume limits.
//
// Parameters: 2-4 Ea, Eb, Ec; 7-9 nuba, nuca, nucb; 10-12 Gab, Gbc, Gca;
// 13-20 strengths Sat, Sac, Sbt, Sbc, Sfc, Sfs, S_ab, Sffc; 21 elim;
// 22 omax; 23, 24 erch, eexp; 25 cral; 26 eref; 27-30 am1..am4; 31-33 cra2,
// cra3, cra4; 34 phic (degrees, type 36); 35 erode.
// History: 1-9 axes, 10 failure met while kept, 14-19 thresholds, 21-26
// damage w_a, w_b, w_c, w_ab, w_bc, w_ca, 31-36 stiffness C11, C22, C33,
// C12, C23, C13, 37-39 damaged shear moduli.
#pragma once

#include <cstdint>

// One integration point of type 36 or 37: the stress is replaced; fail is
// set to 1 on element failure unless erode is 2 or more.
void mat_composite(const double* eps, const double* deps, double* sig, int32_t& fail,
                   double* his, const double* prm, double vol, double vol0);
void mat_composite_woven(const double* eps, const double* deps, double* sig, int32_t& fail,
                         double* his, const double* prm, double vol, double vol0);

// Set-up of one point (both types): the element's shear and bulk stiffness
// s1, s2, the thresholds and the undamaged stiffness; strengths of 0 mean no
// limit. A stiffness that is not positive stops the run.
void init_mat_composite(double* prm, double* his, double& s1, double& s2);
