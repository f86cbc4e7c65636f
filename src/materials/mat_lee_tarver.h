// Material type 46 (*MAT_LEE_TARVER): a solid explosive that reacts under
// shock by the ignition-and-growth law. Each point is a mixture of unreacted
// explosive (elastic-plastic, with its own equation of state) and reaction
// products (an equation of state of the same form) in pressure equilibrium;
// the burn fraction F grows by an ignition term and two growth terms.

#pragma once

#include <cstdint>
#include <string>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_lee_tarver_point.h"

namespace lee_tarver {

// The history words of a point.
struct History {
  double& ep;                // plastic strain
  double& f;                 // burn fraction
  double& ignition;          // ignition switch
  double& energy_unreacted;  // energy of the unreacted phase per unit initial volume
  double& energy_products;   // of the products
  double& p_unreacted;       // their pressures
  double& p_products;
  double& v_unreacted;  // their relative volumes
  double& v_products;
  double& initial_volume;  // volume at set-up
  double& energy_total;    // energy total
  double& length;          // bulk-viscosity length
  double& bulk_pressure;   // bulk-viscosity pressure
  double& closure;         // volume closure residual
  explicit History(double* his)
      : ep(his[0]),
        f(his[1]),
        ignition(his[3]),
        energy_unreacted(his[4]),
        energy_products(his[5]),
        p_unreacted(his[6]),
        p_products(his[7]),
        v_unreacted(his[8]),
        v_products(his[9]),
        initial_volume(his[10]),
        energy_total(his[11]),
        length(his[12]),
        bulk_pressure(his[13]),
        closure(his[14]) {}
};

// The fields of *MAT_LEE_TARVER (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density of the unreacted explosive", ""},
    {shear_modulus, 1, 3, "G", unit_kind::as_written(unit_kind::stress), FieldDefault::none, 0.0,
     "", FieldCheck::none, "more than 0", "shear modulus", ""},
    {a, 2, 9, "A", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "yield stress of the unreacted explosive, constant term", "A"},
    {b, 2, 10, "B", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its hardening coefficient", "B"},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its hardening exponent", "n"},
    {a_ur, 2, 12, "A_ur", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL A of the unreacted explosive", "A_ur"},
    {b_ur, 2, 13, "B_ur", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL B of the unreacted explosive", "B_ur"},
    {r1_ur, 2, 14, "R1_ur", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL R1 of the unreacted explosive", "R1_ur"},
    {r2_ur, 2, 15, "R2_ur", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL R2 of the unreacted explosive", "R2_ur"},
    {ohm_ur, 2, 16, "ohm_ur", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL omega of the unreacted explosive", "ohm_ur"},
    {a_jwl, 3, 17, "A_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL A of the products", "A_jwl"},
    {b_jwl, 3, 18, "B_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL B of the products", "B_jwl"},
    {r1_jwl, 3, 19, "R1_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL R1 of the products", "R1_jwl"},
    {r2_jwl, 3, 20, "R2_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL R2 of the products", "R2_jwl"},
    {ohm_jwl, 3, 21, "ohm_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "JWL omega of the products", "ohm_jwl"},
    {e0, 3, 22, "E0_jwl", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "chemical energy per volume released at full reaction", "E0_jwl"},
    {a_burn, 4, 25, "a_burn", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "ignition threshold of the compression", "a_burn"},
    {b_burn, 4, 26, "b_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of (1 - F) in the ignition term", "b_burn"},
    {c_burn, 4, 27, "c_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of (1 - F) in growth 1", "c_burn"},
    {d_burn, 4, 28, "d_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of F in growth 1", "d_burn"},
    {e_burn, 4, 29, "e_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of (1 - F) in growth 2", "e_burn"},
    {g_burn, 4, 30, "g_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of F in growth 2", "g_burn"},
    {i_burn, 4, 31, "I_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "ignition coefficient", "I_burn"},
    {x_burn, 4, 32, "x_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of the compression in the ignition term", "x_burn"},
    {y_burn, 5, 33, "y_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "pressure exponent of growth 1", "y_burn"},
    {z_burn, 5, 34, "z_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "pressure exponent of growth 2", "z_burn"},
    {f1, 5, 35, "F1_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "ignition acts while F is below it", "F1_burn"},
    {f2, 5, 36, "F2_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "growth 1 acts while F is below it", "F2_burn"},
    {f3, 5, 37, "F3_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "growth 2 acts once F reaches it", "F3_burn"},
    {g1, 5, 38, "G1_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "coefficient of growth 1", "G1_burn"},
    {g2, 5, 39, "G2_burn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "coefficient of growth 2", "G2_burn"},
    {length, 5, 40, "L", unit_kind::as_written(unit_kind::length), FieldDefault::none, 0.0,
     "0: the cube root of the element volume", FieldCheck::none, "", "length of the bulk viscosity",
     "L"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace lee_tarver

// The parameter and history slots that the energy sums outside the
// material read.
inline constexpr int32_t lee_tarver_chemical_energy_parameter = 20;   // E0
inline constexpr int32_t lee_tarver_unreacted_energy_parameter = 39;  // E_ur0
inline constexpr int32_t lee_tarver_burn_fraction_history = 2;        // F
inline constexpr int32_t lee_tarver_setup_volume_history = 11;        // V0
inline constexpr int32_t lee_tarver_total_energy_history = 12;

// Chemical energy point ip of element e (family f) still holds:
// (1 - F) E0 V0, with e0 the material's E0.
double lee_tarver_unburned_energy(int32_t e, int32_t f, int32_t ip, double e0);

// Iterations of the pressure equilibrium: diagnostics from the first, the
// stop of the run after the last.
inline constexpr int32_t lee_tarver_diagnostic_pass = lee_tarver::diagnostic_pass;
inline constexpr int32_t lee_tarver_max_passes = lee_tarver::max_passes;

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

// Stops the run (exit code 1) for element e of family f, whose stresses a
// device updated and flagged with lee_tarver::stop_flag: the message names
// its first point that left a residual in its history (the history as the
// device left it, fetched by the caller).
[[noreturn]] void lee_tarver_stop_from_history(int32_t element, int32_t family);
