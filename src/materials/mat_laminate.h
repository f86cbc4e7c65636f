// Material type 43 (*MAT_HYBRIX): a glued stack of thin sheets, from the
// total strain in material axes whose third axis is the stacking direction.
// The sheets are isotropic, their shear stiffness rising with stretching and
// falling with a tensile damage; the glue adds a compressive through-
// thickness stress, a power law up to the gap strain and linear beyond,
// reduced by its own compaction damage.
//
// Parameters: 2, 3 sheet E and nu; 7 glue stiffness Kg; 8 eps_gap; 9 beta;
// 10 p_buckling; 11, 12 t_0, t_max; 13 s_0; 14 s_max; derived 15
// g = -ln(1 - eps_gap); 43, 44 sheet G and K.
// History: 1-9 axis matrix, 10 energy released by damage, 12 tensile damage
// D, 13 glue compaction damage w.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced.
void mat_hybrix(const double* eps, double* sig, double* his, double vol, const double* prm);

// Set-up of one point: g, the limits of 0 made 1e20, the axes completed
// (global axes when none were given), and the element's shear and bulk
// stiffness values s1 = Kg + (1 + p_buckling) G, s2 = K + Kg.
void init_mat_hybrix(double* prm, double* his, double& s1, double& s2);
