// Material type 50 (*MAT_HSS): a metal for high-rate events with
// temperature: elastic constants and hardening optionally curves of the
// temperature, a triaxiality term in the yield stress, a von Mises or
// Hosford yield surface, a viscous overstress from a filtered strain rate,
// adiabatic heating, a size-regularised softening past a localisation
// strain, and an attached damage model.
//
// History: h1 plastic strain, h2 temperature, h3 and h4 the two damage
// values, h5 damage, h6 yield stress of the last step, h7 localisation
// measure, h8 relative loss of strength, h9..h14 filtered deviatoric strain
// rate, h15..h20 elastic deviatoric strain (tensor shears), h21
// regularisation ratio.
#pragma once

#include <cstdint>

// The even Hosford exponent of the deck value (twice the nearest integer to
// half of it, halves away from zero); 0 selects von Mises.
int32_t hss_hosford_exponent(double hosford);

void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_hss(double* prm, double* his, double vol);
