// Material type 30 (*MAT_TISSUE_DISPERSED): hyperelastic soft tissue. A
// nearly incompressible neo-Hookean ground matrix with one or two families of
// collagen fibres dispersed about the fibre axis through a structure tensor;
// the fibres follow an exponential law or a crimped-fibre law that
// straightens at a given stretch. The stress is a total quantity from the
// deformation gradient.
//
// Parameters: 2 mu; 7 zeta; 8 f; 9 kappa; 15 fibre law (1 crimped); 16, 17
// k1, k2 (crimped: v, w0); 18 Ef; 19 number of fibre families (2: two, else
// one); 20 theta; 21 stiffness calculation (1: from the fibre laws);
// 23 texture (1: weights from the initial direction lengths).
// History: 1-9 orthonormal axes a, b, c; 10, 11 lengths of the initial a and
// b; 12 1 minus both.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced; k1 and k2 are raised to the
// point's shear and bulk stiffness estimates.
void mat_tissue_dispersed(double* sig, const double* fmat, const double* umat, const double* his,
                          const double* prm, double& k1, double& k2);

// Set-up of one point: orthonormal axes from the initial directions (global
// axes when one is missing) and the texture weights. Two families without a
// separation angle is a fatal input error of the material command.
void init_mat_tissue_dispersed(double* his, const double* prm);

// The fibre factor g and stiffness Ff of one family at the isochoric fibre
// invariant i4b (exposed for the tests of the crimped law).
void tissue_fibre_law(const double* prm, double i4b, double& g, double& ff);
