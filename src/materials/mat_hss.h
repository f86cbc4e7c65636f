// Material type 50 (*MAT_HSS): a metal for high-rate events with
// temperature: elastic constants and hardening optionally curves of the
// temperature, a triaxiality term in the yield stress, a von Mises or
// Hosford yield surface, a viscous overstress from a filtered strain rate,
// adiabatic heating, a size-regularised softening past a localisation
// strain, and an attached damage model.
#pragma once

#include <cstdint>

namespace hss {

// Parameter slots (1 to 5: density, E, nu, damage and thermal property; 78
// the heat capacity curve of the thermal property).
inline constexpr int32_t a = 7;                // yield stress, constant term
inline constexpr int32_t b = 8;                // hardening coefficient
inline constexpr int32_t n = 9;                // hardening exponent
inline constexpr int32_t c = 10;               // viscous coefficient
inline constexpr int32_t cdec = 11;            // decay time of the strain-rate filter
inline constexpr int32_t triax = 12;           // pressure factor of the yield stress
inline constexpr int32_t hosford = 13;         // Hosford exponent (0 von Mises)
inline constexpr int32_t edot_soft = 15;       // reference rate of the localisation measure
inline constexpr int32_t eps0_soft = 16;       // localisation strain at which softening starts
inline constexpr int32_t c_soft = 17;          // softening rate
inline constexpr int32_t eta_soft = 18;        // largest relative loss of strength
inline constexpr int32_t tmax_soft = 19;       // temperature above which the measure stops growing
inline constexpr int32_t lref_soft = 20;       // reference length of the softening regularisation
inline constexpr int32_t damage_heating = 21;  // temperature rise of the damage evaluation
// Record indices of the curves over the temperature of E, nu, A, B, n and of
// the viscous stress over the strain rate, as the report stores them.
inline constexpr int32_t e_curve = 31, nu_curve = 32, a_curve = 33, b_curve = 34, n_curve = 35,
                         viscous_curve = 36;

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& temperature;  // temperature
  double& damage1;      // the two damage values of the damage model
  double& damage2;
  double& damage;        // damage
  double& yield;         // yield stress of the last step
  double& localisation;  // localisation measure
  double& softening;     // relative loss of strength
  double* rate;          // 6 words: filtered deviatoric strain rate
  double* elastic;       // 6 words: elastic deviatoric strain (tensor shears)
  double& length_ratio;  // regularisation ratio
  explicit History(double* his)
      : ep(his[0]),
        temperature(his[1]),
        damage1(his[2]),
        damage2(his[3]),
        damage(his[4]),
        yield(his[5]),
        localisation(his[6]),
        softening(his[7]),
        rate(his + 8),
        elastic(his + 14),
        length_ratio(his[20]) {}
};

}  // namespace hss

// The even Hosford exponent of the deck value (twice the nearest integer to
// half of it, halves away from zero); 0 selects von Mises.
int32_t hss_hosford_exponent(double hosford);

void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_hss(double* prm, double* his, double vol);
