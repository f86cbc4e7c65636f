// Input checks of *PARTICLE_DOMAIN and the sub-domain keywords: each bad
// value stops the run with an error at its card and field.
#pragma once

#include <cstdint>
#include <string>

// A value in a message: four significant digits.
std::string four_digits(double v);

// The deck line offset of card `card` of a sub-domain entry (a title line
// stands before the cards of an entry that has one).
int32_t subdomain_line(int32_t entry, int32_t card);

// The cards of the domain: the number of particles, the end time, the box
// and the boundary codes.
void check_particle_domain_input();

// The "USER" material values of a sub-domain entry of the given type and
// material kind (other kinds take theirs from the tables).
void check_subdomain_material(int32_t entry, int32_t type, int32_t kind);

// A domain that holds no particle slot at all (no sub-domain, no reserve of
// an eroding part, no particle erosion) is noted in the attention file.
void check_particles_placed(int64_t particles);
