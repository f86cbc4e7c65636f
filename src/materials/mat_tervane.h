// Material type 52 (*MAT_TERVANE): dislocation-density plasticity for hot
// working and welding. The flow stress follows from two dislocation
// densities (unrecrystallized and recrystallized material) that grow with
// plastic strain and recover statically and dynamically with the help of two
// vacancy concentrations; recrystallized grains nucleate and grow; the
// temperature rises with plastic work; E, nu and the Burgers vector may be
// curves of the temperature.
//
// History: h1 plastic strain, h2 temperature, h3 damage, h4 its auxiliary
// value, h5, h6 dislocation densities, h7 reference density of the
// recrystallization criterion, h8, h9 vacancy concentrations, h10 radius of
// the unrecrystallized grains, h11 radius of the recrystallized grains, h12
// mean free path, h13 recrystallized fraction, h15 number density of growing
// grains, h16 number density of new nuclei.
#pragma once

#include <cstdint>

// The gas constant 8.3145 J/(mol K) (value_si) in the run's units.
double gas_constant_in_run_units(double value_si);

void mat_tervane(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 int32_t& nfail, int32_t elem, int32_t ip);
void init_mat_tervane(double* prm, double* his);
