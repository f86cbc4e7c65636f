// Material type 45 (*MAT_VISCOUS_FOAM): a porous foam on the principal
// stretches. Each principal direction carries a uniaxial stress that follows
// the crush curve while pores remain and turns linear once the porosity is
// used up; compaction beyond the solid limit meets a logarithmic-strain
// solid; tension is capped and softens with a damage value; a viscous stress
// follows a second curve through a relaxation filter; unloading from the most
// compacted state is scaled by a power of the volume ratio; an optional
// deviatoric elastic-plastic branch is added.
//
// Parameters: 2, 3 E and nu; 7 porosity eta; 8 crush curve; 9 viscous curve
// (0 none); 10 cdec; 11 sig_cap; 12 gamma; 13 softening stretch range; 14
// deviatoric limit; derived 31 crush curve value at eta; 43, 44 G and K.
// History: 1-6 viscous stress, 7 viscous dissipation, 8 smallest volume
// ratio, 9 1 - volume ratio, 10 tensile damage, 11 stretch at the cap, 12-17
// deviatoric branch stress.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced; k4 receives the viscous
// relaxation factor when there is a viscous curve.
void mat_viscous_foam(const double* deps, const double* umat, double* sig, double* his,
                      const double* prm, double vol, double& k4);

// Set-up of one point: sig_cap of 0 becomes 1e20, slot 31 the crush curve at
// eta, history 8 = 1; s1, s2 the shear and bulk moduli and, with a viscous
// curve, s3 its largest secant slope over sqrt(2 K density).
void init_mat_viscous_foam(double* prm, double* his, double& s1, double& s2, double& s3);
