// Material type 3 (*MAT_METAL): elastic-plastic metal with a tabulated or
// analytic hardening curve over the effective plastic strain, von Mises or
// Tresca surface, mixed isotropic-kinematic hardening, a rate factor,
// thermal softening with adiabatic heating, damage softening, and damage and
// failure through its damage property.
//
// History: h1 plastic strain, h2 temperature, h3 damage, h4 second damage
// variable, h5 isotropic yield stress, h6 volumetric strain offset, h7
// plastic strain rate, h8 current yield stress, h9..h14 back stress, h15 its
// equivalent, h16..h24 material axes, h25 initial yield stress, h26 curve
// abscissa of the combined stress.
#pragma once

#include <cstdint>

void mat_metal(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
               const double* prm, const double* fld, double strain_contrast, int32_t elem,
               int32_t ip);
void init_mat_metal(const double* prm, double* sig, double* his, const double* fld, int32_t elem,
                    int32_t fam);

// Thermal softening factor of types 2 and 3: max(1 - x^m, limit) with the
// homologous temperature x capped at cap; 1 when m is 0 or T <= T0.
double metal_thermal_factor(double m, double t, double t0, double tm, double limit, double cap);

// Loads the point's field values into the calling thread's field row (the
// row the curve look-ups of field functions read).
void load_point_fields(const double* fld);
