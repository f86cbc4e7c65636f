// The particle-structure contact surface: the contact parts named by the
// *PARTICLE_DOMAIN entry, the part table at the head of
// "particle_contact.out", the faces that border an element of a contact
// part with their nodes, and the signed distance grid of that surface.
#pragma once

#include <cstdint>
#include <span>

struct ContactSurfaceCounts {
  int32_t faces = 0, nodes = 0;
  int64_t grid_points = 0;
  int32_t grid[3] = {0, 0, 0};
  double cell = 0.0;
};

// One pass of the contact surface (1 counts and writes the file header, 2
// stores the lists, the grid size and the grid). The particle count sizes
// the default grid cell.
ContactSurfaceCounts particle_contact_surface(int32_t pass, int64_t particles);

// The signed distance of every grid point over the box to the nearest of
// the listed exterior faces within reach (cap), positive on the side the
// face normal points to; cap where no face is in reach.
void build_structure_distance_grid(const double box[6], const int32_t counts[3], std::span<const int32_t> faces,
                                   float* values, double cap);
