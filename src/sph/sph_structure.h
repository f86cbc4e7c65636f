// What the SPH set-up takes from the structure: the triangulated surface of
// a part geometry object, the contact face and node lists of the parts that
// *SPH_FLUID names for contact, the removal of particles that lie inside
// that structure, and the particles of one part.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sph/sph_inside_surface.h"

// The structure's node coordinates (three per node).
std::span<const double> sph_node_coordinates();

// The surface of the part geometry object at entry geometry_entry: its
// filed faces, each a triangle of its first three corners (a quadrilateral
// gives two, 1 2 3 and 1 3 4), with the face normal.
SphSurface sph_part_geometry_surface(int32_t geometry_entry);

// The contact face and node lists (pass 1 counts, pass 2 fills
// ip_sph_cont_face and ip_sph_cont_node and the counts of ip_sph_idata).
// Sets sph_contact_part_count and the contact time scale of ip_sph_rdata
// (pass 2).
void sph_contact_lists(int32_t pass, int32_t& node_count, int32_t& face_count);

// The same for the parts flagged in listed (by internal index, n_parts + 1
// entries), parts of them, with the contact time scale given.
void sph_contact_lists_of_parts(int32_t pass, const std::vector<char>& listed, int32_t parts, float time_scale,
                                int32_t& node_count, int32_t& face_count);

// Drops every particle inside the contact structure (as any of the three
// viewing axes sees it) and every ghost whose parent is dropped; the kept
// particles move down in order and ghosts are relinked to their parents'
// new indices. Lowers n_sph_particles.
void sph_remove_particles_inside_structure();

// The user ID of particle k's part; 0 for a part of no card (the basin of
// the water-entry lab, which lies past the model's parts).
int32_t sph_particle_part_id(int32_t k);

// flags[k - 1] = 1 for every particle k of the part with that user ID.
void sph_flag_part_particles(int32_t part_id, std::span<int32_t> flags);
