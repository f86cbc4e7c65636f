// *SPH_FLUID (command 47) with *SPH_EMITTER (95) and the detonation points
// (85) of its equation-of-state type 4 sets: the checks of the cards, one
// property row per particle set, the particles of every set, the set-up's
// stable time step and the run-report section "[ SMOOTHED PARTICLE
// HYDRODYNAMICS (SPH) ]".
//
// Run twice by sph_setup: pass 1 counts particles and sets without writing
// anything, pass 2 (after the segments are sized) writes the rows, the
// particles and the report. Both passes advance the counters alike.
#pragma once

#include <cstdint>

#include "database/command_codes.h"
#include "sph/sph_prop_slots.h"

// Fields of ip_sph_idata and ip_sph_rdata (1-based).
enum SphIdataField : int32_t {
  sph_idata_particle_count = 1,
  sph_idata_contact_node_count = 2,
  sph_idata_contact_face_count = 3,
  sph_idata_contact_mode = 4,
  sph_idata_cell_count = 5,
  sph_idata_dimension = 6,
  sph_idata_formulation = 7,
  sph_idata_symmetry_plane = 8,
};
enum SphRdataField : int32_t {
  sph_rdata_smoothing_length = 1,
  sph_rdata_contact_time_scale = 45,
  sph_rdata_contact_stiffness_cap = 46,
};

// Card-1 fields of *SPH_FLUID: integers 1 contact entity type, 2 its ID,
// 3 contact mode; reals 1 formulation, 2 speed limit, 3 domain geometry, 4
// contact time scale. A set k has integers 3 + 2k - 1 (part) and 3 + 2k
// (geometry) and reals 4 + 6 (k - 1) + 1 .. 6.
int32_t sph_fluid_int(int32_t n);
double sph_fluid_real(int32_t n);

// The formulation code of card 1 (truncated, 0 meaning 1); 24 selects the
// two-dimensional module.
int32_t sph_card_formulation();

struct SphFluidPassResult {
  float max_smoothing_length = 0.0f;
  int32_t dimension = 3;
  int32_t formulation = 1;
};

// One pass (1 counting, 2 filling). Updates n_prop_sets, n_sph_particles,
// n_sph_ghosts (pass 2) and lowers sph_time_step by each set's estimate.
// two_d: the sets of a formulation-24 fluid, one layer in the plane z = 0
// (boxes and spheres only, masses per unit thickness, no emitter, the
// Classic formulation, the contact mode left 0).
SphFluidPassResult sph_fluid_setup(int32_t pass, bool two_d = false);

// The lattice-point estimate of a part geometry's surface (the product of
// its box's extents over dx, each rounded up).
int32_t sph_part_fill_estimate(int32_t geometry_index, double dx);

// The density at which the state law of property row `set` (slots counted
// from 0) gives pressure p at zero internal energy: the linear laws rho0 +
// p / c0^2, the polynomial law its root mu >= 0 of rho0 c0^2 mu + a mu^2 =
// p, the Tait law rho0 (1 + gamma p / (rho0 c0^2))^(1 / gamma); gamma 0
// (no pressure term) leaves rho0.
float sph_hydrostatic_density(const float* set, float p);

// When gravity acts at time 0, every active particle of a fluid set (and
// its mirror) starts at the density of its hydrostatic pressure rho0 g d,
// d its depth below the highest active fluid particle, rho0 its set's:
// the water starts at rest under its own weight instead of compressing and
// ringing from a start at p = 0. Masses stay rho0 times the volumes.
void sph_hydrostatic_start();
