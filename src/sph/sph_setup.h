// The SPH set-up driver: which SPH module the deck asks for, and for the
// three-dimensional fluid the whole sequence from the particle sets to the
// creation of the module on the device. The main program calls sph_setup
// once in a fresh run, after the model set-up and the hand-over to the
// GPU solver, before the time-history files open.
//
// In pre-processing mode ("m=") the set-up runs to its report and lists and
// calls no create entry, so an SPH deck can be checked in this build.
#pragma once

#include <cstdint>
#include <string_view>

// scratch_length: the current length of ip_scratch_1, which grows to 3
// entries per particle. Afterwards n_sph_particles is 0 (no SPH command, or
// no particle generated) or the module exists.
void sph_setup(int32_t scratch_length);

// Marks history value k (1 to 4) of the particles as labelled and stores the
// label, trimmed of trailing blanks (40 characters at most).
void register_sph_history_label(int32_t k, std::string_view label);

// Current length of ip_scratch_1.
int32_t sph_scratch_length();

// The particle segments and records for n particles (and n_prop_sets
// property rows), and the contact segments for n particles and the contact
// nodes and faces; every new entry is zero.
void sph_size_particle_segments(int64_t n);
void sph_size_contact_segments(int64_t n, int64_t nodes, int64_t faces);
