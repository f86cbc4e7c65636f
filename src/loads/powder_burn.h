// *POWDER_BURN: grains of propellant (connected regions of material type
// 39) that burn at their outer surface and feed gas particles into the
// particle domain. Set-up finds the grains and gives each a share of the P
// gas particles; every step phase 1 estimates the gas temperature at each
// grain, recedes the burning surface and releases the particles of the mass
// lost, and phase 2 moves each grain as a rigid body and takes the work of
// the gas on the grains out of the gas.
//
// Grain records: ip_sburn_igrain (100 integers: 1 material, 2 first and 3
// last particle, 4 particles released, 5 ignited), ip_sburn_rgrain (100
// reals: 1 solid mass not yet released, 3 particle mass, 4 surface
// pressure, 5 previous and 6 cumulative impulse, 7 e0, 8 grain mass, 9
// ignition-point temperature, 10 gas temperature, 11-13 velocity, 14-16
// angular velocity, 17-19 centre of mass).
#pragma once

#include <cstdint>
#include <vector>

#include "database/command_codes.h"
#include "state/material_type_codes.h"

inline constexpr int32_t slowburn_unit = 126;
inline constexpr int32_t slowburn_table_entry = 45;
inline constexpr int32_t grain_record_width = 100;

// Chemical energy still stored in the grains.
inline double powder_chemical_energy = 0.0;

// Counts of the first pass: grains, grain elements and grain nodes.
struct PowderBurnCounts {
  int32_t grains = 0, elements = 0, nodes = 0;
};

// Pass 1 finds the grains and returns the counts; pass 2 (after the
// segments are sized) fills the records, lists and particle shares, writes
// "[ POWDER BURN ]" and marks the grains reached by an ignition point.
// The first pass opens "slowburn.out" when output is enabled.
void init_powder_burn(int32_t pass, PowderBurnCounts& counts);

// The grain search, lists, particle shares and report of init_powder_burn
// for a given number of particles (no ignition points).
void powder_burn_setup(int32_t pass, int32_t particles, PowderBurnCounts& counts);

// burning: gas temperature, then burning and gas release; grain_motion:
// rigid grain motion, then the gas work. Nothing without powder burn.
enum class PowderBurnPhase : int32_t { burning = 1, grain_motion = 2 };
void powder_burn_step(PowderBurnPhase phase);

// The particle ranges of the grains by their masses: grain k takes the
// floor of its share of the particles, at least one, and the last grain
// ends at the last particle. first and last are 1-based particle numbers.
void powder_particle_shares(const std::vector<double>& masses, int32_t particles, std::vector<int32_t>& first,
                            std::vector<int32_t>& last);

void powder_gas_temperature();
void powder_grain_burn();
void powder_grain_motion();
void powder_gas_work();
