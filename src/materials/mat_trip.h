// Material type 48 (*MAT_TRIP): two-phase steel that turns from austenite
// into martensite on cooling: phase fractions with a plastic strain each,
// phase properties mixed by fraction and varying with temperature through
// curves, transformation with latent heat, mixture plasticity and
// transformation plasticity. No damage and no failure.
//
// History: h1, h2 plastic strain of austenite and martensite, h3, h4 their
// increments of the last step, h5 temperature, h6 temperature after the
// transformation, h7, h8 austenite and martensite fraction, h9..h13 mixed
// heat capacity, expansion coefficient, third and fourth phase property and
// reference temperature, h14..h19 elastic deviatoric strain, h20 mixed
// yield stress, h21 effective plastic strain, h22 lowest temperature.
#pragma once

#include <cstdint>

// Bounds of the martensite fraction.
inline constexpr double trip_fraction_min = 1e-4;
inline constexpr double trip_fraction_max = 0.9999;

void mat_trip(const double* eps, const double* deps, double* sig, double* his, const double* prm,
              double& k1, double& k2);
void init_mat_trip(double* prm, double* sig, double* his, double& k1, double& k2);
