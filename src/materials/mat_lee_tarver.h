// Material type 46 (*MAT_LEE_TARVER): a solid explosive that reacts under
// shock by the ignition-and-growth law. Each point is a mixture of unreacted
// explosive (elastic-plastic, with its own equation of state) and reaction
// products (an equation of state of the same form) in pressure equilibrium;
// the burn fraction F grows by an ignition term and two growth terms.
//
// Parameters: 7..9 A, B, n of the yield stress; 10..14 A, B, R1, R2, ohm of
// the unreacted explosive; 15..19 the same of the products; 20 E0 (chemical
// energy per unit volume); 23..37 the burn constants (a_burn, b_burn, c_burn,
// d_burn, e_burn, g_burn, I_burn, x_burn, y_burn, z_burn, F1..F3, G1, G2);
// 38 L, the bulk-viscosity length (0: cube root of the element volume); 39
// E_ur0. History: h1 plastic strain, h2 F, h4 ignition switch, h5/h6 energy
// of the unreacted phase / products per unit initial volume, h7/h8 their
// pressures, h9/h10 their relative volumes, h11 volume at set-up, h12 energy
// total, h13 bulk-viscosity length, h14 bulk-viscosity pressure, h15 volume
// closure residual.
#pragma once

#include <cstdint>
#include <string>

// The parameter and history slots that the energy sums outside the
// material read.
inline constexpr int32_t lee_tarver_chemical_energy_parameter = 20;  // E0
inline constexpr int32_t lee_tarver_unreacted_energy_parameter = 39;  // E_ur0
inline constexpr int32_t lee_tarver_burn_fraction_history = 2;  // F
inline constexpr int32_t lee_tarver_setup_volume_history = 11;  // V0
inline constexpr int32_t lee_tarver_total_energy_history = 12;

// Chemical energy point ip of element e (family f) still holds:
// (1 - F) E0 V0, with e0 the material's E0.
double lee_tarver_unburned_energy(int32_t e, int32_t f, int32_t ip, double e0);

// Iterations of the pressure equilibrium: diagnostics from the first, the
// stop of the run after the last.
inline constexpr int32_t lee_tarver_diagnostic_pass = 51;
inline constexpr int32_t lee_tarver_max_passes = 100;

// Output unit and file name (in the output folder) of the diagnostics.
inline constexpr int32_t lee_tarver_diag_unit = 345;
inline constexpr const char* lee_tarver_diag_name = "lee_tarver.diag";

// Pressure A e^(-R1 V) + B e^(-R2 V) + ohm e of one phase; returns it.
double lee_tarver_phase_pressure(double a, double b, double r1, double r2, double ohm, double v,
                                 double e);

// Bulk stiffness A R1 e^(-R1 V) + B R2 e^(-R2 V) + ohm (p + e) of one phase.
double lee_tarver_jwl_pressure(double a, double b, double r1, double r2, double ohm, double v,
                               double e, double p);

// The energy density at which the unreacted pressure is 0 at V = 1.
double lee_tarver_zero_pressure_energy(const double* prm);

// k2 is raised to the larger phase stiffness. fam is the element's family
// code (it names the element in the messages).
void mat_lee_tarver(const double* deps, double* sig, double* his, const double* prm, double& k2,
                    int32_t elem, int32_t ip, int32_t fam);

// s1 = G, s2 = K; element_volume serves the bulk-viscosity length when L = 0.
void init_mat_lee_tarver(double* prm, double* his, double vol, double element_volume, double& s1,
                         double& s2);

// An equilibrium that did not converge. Inside the parallel material loop
// the routine records it (the first in element order) and the dispatcher
// stops the run after the loop.
struct LeeTarverStop {
  bool requested = false;
  int32_t element = 0, point = 0, family = 0;
  double burn_fraction = 0.0, residual = 0.0;
};
inline LeeTarverStop lee_tarver_stop;

// The "Error:" line of a stop.
std::string lee_tarver_stop_text(const LeeTarverStop& stop);

// Stops the run (exit code 1) when the recorded stop belongs to element e.
void lee_tarver_stop_if_due(int32_t element);
