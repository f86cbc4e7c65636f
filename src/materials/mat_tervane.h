// Material type 52 (*MAT_TERVANE): dislocation-density plasticity for hot
// working and welding. The flow stress follows from two dislocation
// densities (unrecrystallized and recrystallized material) that grow with
// plastic strain and recover statically and dynamically with the help of two
// vacancy concentrations; recrystallized grains nucleate and grow; the
// temperature rises with plastic work; E, nu and the Burgers vector may be
// curves of the temperature.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace tervane {

// Parameter slots (1 to 3 and 5: density, E, nu and the thermal property).
enum : int32_t {
  sig0 = 7,  // lattice friction stress
  alpha,     // dislocation interaction constant
  m,         // Taylor factor
  rp,        // particle radius
  fp,        // particle volume fraction
  r0,        // initial grain radius
  l0,        // particle spacing factor
  l1,        // grain size factor of the mean free path
  l2,        // dislocation factor of the mean free path
  ohm,       // dynamic recovery coefficient
  k,         // particle pinning factor of static recovery
  kv1,       // vacancy production coefficient
  kv2,       // vacancy annihilation coefficient
  m0,        // climb mobility factor
  dm0,       // vacancy diffusion factor
  qm0,       // activation energy of vacancy migration
  qv,        // vacancy formation energy
  qmd,       // activation energy taken off in the climb and grain-boundary mobilities
  rho0,      // initial dislocation density
  rho_rec0,  // dislocation density of fresh recrystallized grains
  burgers,   // Burgers vector curve (record index after the report)
  gamma_gb,  // grain boundary energy
  kg,        // grain growth factor
  mg0,       // grain boundary mobility factor
  cd,        // factor of the stored-energy driving force
  cm,        // exponent of the recrystallization criterion
  qn,        // activation energy of nucleation
  kn,        // nucleation factor
  kr         // growth factor of recrystallized grains
};
// Record indices of the curves of E and nu over the temperature.
inline constexpr int32_t e_curve = 38, nu_curve = 39;

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& temperature;  // temperature
  double& damage;       // damage
  double& aux;          // the damage model's auxiliary value
  double& rho1;         // dislocation density of the unrecrystallized material
  double& rho2;         // dislocation density of the recrystallized material
  double& rho_ref;      // reference density of the recrystallization criterion
  double& cv1;          // vacancy concentrations
  double& cv2;
  double& r_un;  // radius of the unrecrystallized grains
  double& rg;    // radius of the recrystallized grains
  double& l;     // mean free path
  double& x;     // recrystallized fraction
  double& ng;    // number density of growing grains
  double& nn;    // number density of new nuclei
  explicit History(double* his)
      : ep(his[0]),
        temperature(his[1]),
        damage(his[2]),
        aux(his[3]),
        rho1(his[4]),
        rho2(his[5]),
        rho_ref(his[6]),
        cv1(his[7]),
        cv2(his[8]),
        r_un(his[9]),
        rg(his[10]),
        l(his[11]),
        x(his[12]),
        ng(his[14]),
        nn(his[15]) {}
};

// The fields of *MAT_TERVANE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus (the curve of field 40 over the temperature when given)", ""},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio (the curve of field 41 when given)", ""},
    {slot_thermal_property, 1, 6, "thermal", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*PROP_THERMAL` ID", "thermal property", ""},
    {sig0, 2, 9, "sig0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "lattice friction stress", "sig0"},
    {alpha, 2, 10, "alpha", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "dislocation interaction constant", "alpha"},
    {m, 2, 11, "m", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Taylor factor", "m"},
    {rp, 2, 12, "rp", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "particle radius", "rp"},
    {fp, 2, 13, "fp", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "particle volume fraction", "fp"},
    {r0, 2, 14, "r0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "initial grain radius", "r0"},
    {l0, 2, 15, "L0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "particle spacing factor", "L0"},
    {l1, 2, 16, "L1", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "grain size factor of the mean free path", "L1"},
    {l2, 3, 17, "L2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "dislocation factor of the mean free path", "L2"},
    {ohm, 3, 18, "ohm", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "dynamic recovery coefficient", "ohm"},
    {k, 3, 19, "k", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "particle pinning factor of static recovery", "k"},
    {kv1, 3, 20, "kv1", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "vacancy production coefficient", "kv1"},
    {kv2, 3, 21, "kv2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "vacancy annihilation coefficient", "kv2"},
    {m0, 3, 22, "M0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "climb mobility factor", "M0"},
    {dm0, 3, 23, "Dm0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "vacancy diffusion factor", "Dm0"},
    {qm0, 3, 24, "Qm0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "activation energy of vacancy migration", "Qm0"},
    {qv, 4, 25, "Qv", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "vacancy formation energy", "Qv"},
    {qmd, 4, 26, "Qmd", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "activation energy taken off in the climb and grain-boundary mobilities", "Qmd"},
    {rho0, 4, 27, "rho0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "initial dislocation density", "rho0"},
    {rho_rec0, 4, 28, "rho_rec0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "", "dislocation density of fresh recrystallized grains", "rho_rec0"},
    {burgers, 4, 29, "Burgers", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` ID (required)", "Burgers vector over the temperature", ""},
    {gamma_gb, 4, 30, "gamma_gb", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "", "grain boundary energy", "gamma_gb"},
    {kg, 4, 31, "kg", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "grain growth factor", "kg"},
    {mg0, 4, 32, "Mg0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "grain boundary mobility factor", "Mg0"},
    {cd, 5, 33, "cd", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "factor of the stored-energy driving force", "cd"},
    {cm, 5, 34, "cm", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponent of the recrystallization criterion", "cm"},
    {qn, 5, 35, "QN", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "activation energy of nucleation", "QN"},
    {kn, 5, 36, "kN", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "nucleation factor", "kN"},
    {kr, 5, 37, "kr", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "growth factor of recrystallized grains", "kr"},
    {e_curve, 5, 40, "E curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "Young's modulus over the temperature", ""},
    {nu_curve, 6, 41, "nu curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)",
     FieldCheck::none, "a `*CURVE` ID", "Poisson's ratio over the temperature", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace tervane

// The gas constant 8.3145 J/(mol K) (value_si) in the run's units.
double gas_constant_in_run_units(double value_si);

void mat_tervane(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_tervane(double* prm, double* his);
