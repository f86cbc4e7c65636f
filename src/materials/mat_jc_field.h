// Material type 29 (*MAT_JC_FIELD): Johnson-Cook plasticity whose parameters
// may each be a function of the position. At set-up every integration point
// evaluates its own parameter set into its history, so one part can carry
// graded properties; the update reads only the history. Failure is a
// plastic-work criterion on the largest principal stress.
//
// History: h1 density, h2 G, h3 K, h4..h8 A, B, n, C, m, h9 T0, h10 Tm,
// h11 eps0, h12 Cp, h13 k, h14..h16 Wc0, c1, c2, h17 plastic strain, h18
// damage (work fraction), h19 temperature, h20 filtered strain rate, h21
// current critical work, h22 yield stress without the rate factor.
#pragma once

#include <cstdint>

// The thermal softening factor with the point's T0, Tm and m: 1 below T0.
double jc_field_softening(const double* his, double t);

void mat_jc_field(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                  const double* prm);
// fcn: the material's 100 function references (record indices, 0 none);
// stiffness: the element's stiffness record, raised to the point's G and K.
void init_mat_jc_field(const double* prm, const int32_t* fcn, double* his, double* stiffness,
                       int32_t elem, int32_t ip, int32_t fam);
