// Counters of the particle-domain set-up.
#pragma once

#include <cstdint>

// Writer: the particle budget of the domain set-up; the restart reader.
inline int32_t n_domain_particles = 0;
// Collision-list entries kept per particle when the particle step runs on the host.
// Writer: the particle budget of the domain set-up; the restart reader.
inline int32_t particle_list_length = 0;
// 1 once the particle domain is built.
// Writers: the particle budget, once the domain is built; the restart reader.
inline int32_t particles_active = 0;
// Sub-domains of the particle domains (records of ip_pdomain_ipart).
// Writers: the particle set-up; the particle restart.
inline int32_t particle_subdomain_count = 0;
// Slots at the front of the air particles (particles 1 to this count) kept
// for the gas of *POWDER_BURN: parked, inactive, until the grains release
// them. Set by the powder-burn set-up before the domain is built.
// Writer: the late set-up phase (the powder-burn set-up).
inline int32_t powder_gas_slots = 0;
