// The last two sections of a result state: the discrete particles of the
// particle sub-domains (blocks 1050, 1051, 1052) and the particles of the
// SPH module (blocks 1013, 1014, 1018), each block adding its range
// records per sub-domain or per SPH part slot. Particle values are single
// precision in the model database and written as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/result_state.h"

inline constexpr int32_t block_sph_numbers = 1011;
inline constexpr int32_t block_sph_parts = 1012;
inline constexpr int32_t block_sph_vector = 1013;
inline constexpr int32_t block_sph_scalar = 1014;
inline constexpr int32_t block_sph_failed = 1018;
inline constexpr int32_t block_domain_status = 1050;
inline constexpr int32_t block_domain_scalar = 1051;
inline constexpr int32_t block_domain_vector = 1052;

// Entity kinds and locations of the particle range records.
inline constexpr int32_t range_entity_sph = 4;
inline constexpr int32_t range_entity_subdomain = 32;
inline constexpr int32_t range_location_sph = 4;
inline constexpr int32_t range_location_subdomain = 7;

// Quantity codes.
inline constexpr int32_t particle_coordinates = 2000;
inline constexpr int32_t particle_velocities = 2001;
inline constexpr int32_t particle_displacements = 2003;
inline constexpr int32_t particle_scalar_code = 3996;
inline constexpr int32_t sph_scalar_code = 3997;
inline constexpr int32_t sph_mass_code = 3047;
inline constexpr int32_t sph_free_surface_code = 3046;

// Type codes above this one carry density and history.
inline constexpr int32_t subdomain_history_type = 4000;

// One sub-domain of the particle domains: its table words and where its
// particles and (for a type above 4000) its density and history start.
struct Subdomain {
  int32_t id = 0, type = 0, count = 0;
  int64_t offset = 0;          // particles of the sub-domains before it
  int64_t history_offset = 0;  // offset minus that of the first type above 4000
};
// The sub-domains in table order (particle_subdomain_count records of
// ip_pdomain_ipart).
std::vector<Subdomain> particle_subdomains();

// The SPH part groups: the distinct part numbers of the SPH particles in
// order of first appearance, and each particle's 0-based group.
struct SphPartGroups {
  std::vector<int32_t> parts;
  std::vector<int32_t> particle_group;
};
SphPartGroups sph_part_groups();

// Mesh blocks of the SPH particles (state word 0): the particle numbers 0
// to P - 1 (1011) and each particle's part number as ip_sph_part holds it
// (1012).
byte_vector sph_numbers_block();
byte_vector sph_parts_block();

// Entries of the array that are above 0.
int32_t count_positive_flags(const int32_t* flags, int64_t count);

// Discrete-particle blocks of sub-domain d (0-based slot).
byte_vector domain_status_block(int32_t state_index, const Subdomain& domain);
byte_vector domain_vector_block(int32_t state_index, const Subdomain& domain, int32_t code,
                                int32_t slot, RangeSlots& slots);
void add_domain_displacement_ranges(const Subdomain& domain, int32_t slot, RangeSlots& slots);
// values: the first of the sub-domain's floats in sa.
byte_vector domain_scalar_block(int32_t state_index, const Subdomain& domain,
                                const std::string& name, int64_t values, int32_t slot,
                                RangeSlots& slots);

// SPH blocks. A vector block reads 4 floats per particle from sa at start;
// code 2003 adds the displacement ranges against the writer's reference
// coordinates and writes no block (an empty body).
byte_vector sph_vector_block(const ResultWriter& writer, int32_t state_index, int32_t code,
                             const std::string& name, int64_t start, RangeSlots& slots);
// One float per particle from values (a float array of the SPH particle
// count).
byte_vector sph_scalar_block(const ResultWriter& writer, int32_t state_index, int32_t code,
                             const std::string& name, const float* values, RangeSlots& slots);
// Empty when no particle is failed or a ghost.
byte_vector sph_failed_block(int32_t state_index);

// Steps 4 and 5 of a state: the sub-domain blocks (particle output on,
// state output level below 2), the SPH blocks (SPH particles present).
void write_particle_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index);
void write_sph_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index);
