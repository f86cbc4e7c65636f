// Material type 52 (*MAT_TERVANE): dislocation-density plasticity for hot
// working and welding. The flow stress follows from two dislocation
// densities (unrecrystallized and recrystallized material) that grow with
// plastic strain and recover statically and dynamically with the help of two
// vacancy concentrations; recrystallized grains nucleate and grow; the
// temperature rises with plastic work; E, nu and the Burgers vector may be
// curves of the temperature.
#pragma once

#include <cstdint>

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

}  // namespace tervane

// The gas constant 8.3145 J/(mol K) (value_si) in the run's units.
double gas_constant_in_run_units(double value_si);

void mat_tervane(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_tervane(double* prm, double* his);
