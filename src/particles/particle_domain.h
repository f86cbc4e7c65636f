// The particle domain: one axis-aligned box filled with air, high-explosive,
// soil and SPH-type particles.
//
// Set-up runs in three calls from the model set-up driver: the budget
// (place_domain_particles, twice: pass 1 counts, the driver sizes the
// particle segments, pass 2 repeats and stores), then particle_domain_setup
// which places the particles and writes the "[ PARTICLE DOMAIN ]" and
// "[ PARTICLE SUB-DOMAINS ]" sections of the run report.
//
// Particle order: one index space 1..n_domain_particles holding the air,
// high-explosive, soil and SPH particles in this order; within a kind the
// sub-domains follow in ascending sub-domain ID, and the slots reserved for
// parts with discrete particles follow the sub-domains of their kind.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "database/command_codes.h"
#include "particles/particle_contact_surface.h"
#include "state/energy_terms.h"

struct ParticleArrays;

// Kinds of sub-domain (the keyword's type) and the command codes of the
// records.
inline constexpr int32_t particle_air = 1, particle_he = 2, particle_soil = 3, particle_sph = 4;
// Errors about a sub-domain entry name it by 7000 plus its type.
inline constexpr int32_t subdomain_error_code(int32_t type) { return 7000 + type; }

// The per-sub-domain work tables of the budget, one row per sub-domain in
// ascending sub-domain ID, plus one row (counts and volumes) for the
// reserve of the parts with discrete particles. Sized from the entries.
struct ParticleSetupTables {
  std::vector<int32_t> entry;        // the command-133 entry of the row
  std::vector<int32_t> id;           // sub-domain ID
  std::vector<int32_t> geometry;     // geometry ID, 0 the whole box
  std::vector<int32_t> code;         // subdomain_code = 1000 type + kind, 0 none
  std::vector<int32_t> count;        // particles of the row
  std::vector<double> volume;        // sub-domain volume
  std::vector<double> parameters;    // 14 reals per row; real 11 = -curve ID for a curve
  int32_t reserve_count = 0;         // particles reserved for the eroding parts
  double reserve_volume = 0.0;       // mean element volume of those parts
  double parameter(int32_t row, int32_t k) const { return parameters[14 * static_cast<size_t>(row) + k - 1]; }
};
inline ParticleSetupTables particle_tables;

// Results of a budget pass: the counts of the four kinds (reserved slots
// included) and of the SPH sub-domains.
struct ParticleBudget {
  int32_t kind_count[5] = {};  // index 1..4
  int32_t sph_subdomains = 0;
  int64_t sph_history_length = 0;
  int32_t distance_grid = 0;
  ContactSurfaceCounts surface;
  int32_t total() const { return kind_count[1] + kind_count[2] + kind_count[3] + kind_count[4]; }
};

// Number of sub-domain rows and of parts with a positive "Discrete
// particles" value.
inline int32_t n_particle_subdomains = 0;
inline int32_t n_erosion_reservations = 0;
// Ratio of smoothing length to lattice spacing of the SPH particles.
inline double sph_kernel_ratio = 0.0;
// The particles' energies (internal and kinetic energy, the flux across the
// boundary and the work of the particle-structure contact) are the ledger's
// (state/energy_terms.h): the particle update books them there.

// A particle state named by *INCLUDE_BINARY (a file of kind 11) in place of
// the sub-domains. The reader belongs to the restart files; the model
// set-up driver installs it. probe: whether such a file is included, and
// its counts (air, high explosive, soil, sub-domain records, further
// records); apply: reads it into the sized particle segments.
struct ParticleStateSource {
  bool (*probe)(int32_t counts[5]) = nullptr;
  void (*apply)() = nullptr;
};
inline ParticleStateSource particle_state_source;
// 1 when the budget found such a file: the particles come from it.
inline int32_t particles_from_state = 0;

// One budget pass (1 counts, 2 stores into the sized segments).
ParticleBudget place_domain_particles(int32_t pass);

// Places the particles and writes the report sections; the segments exist.
void particle_domain_setup();

// The particle counts per row from the weighted masses: all rows carry the
// same weighted mass per particle, rounded half away from zero, and scaled
// down (truncating) until the sum is at most total. All weights 0 give 0.
std::vector<int32_t> counts_from_weights(std::span<const double> weights, int64_t total);

// Empties the slots first..first+n-1 before a lattice pass. A slot that an
// earlier pass filled and this one leaves empty keeps no motion and no
// detonation state, and counts as booked (internal energy -1): the first
// update would otherwise carry its stale energy into the flux, energy the
// set-up never counted. The view needs leak, clamp, velo, edet and eint.
void empty_particle_slots(const ParticleArrays& a, int32_t first, int32_t n);

// Thermal velocity of a gas particle at temperature T: each component
// sqrt(R T / M) times 1.4494 times the tabulated inverse error function at
// |1 - 2u| (u from the particle's own random stream), signed by 1 - 2u.
void sample_thermal_velocity(double gas_constant, double temperature, double molar_mass, int64_t seed, int32_t particle,
                             double v[3]);

// Names of the material kinds of each type (index = kind - 1).
std::span<const char* const> particle_kind_names(int32_t type);
