// Surface regions grown from seeds: a patch of the exterior surface that
// starts at one or more seed faces and spreads over neighbouring exterior
// faces while the surface folds by less than a feature angle. Each
// candidate is compared with the face that reached it, so a smoothly
// curved surface is followed as far as it stays smooth.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int32_t region_output_nodes = 12;
inline constexpr int32_t region_output_faces = 13;

// seeds: mode 0, two user node IDs (the second 0 for none): the seed faces
// are every face whose nodes hold both seeds and that has a neighbour;
// none stops the run with message 33 under *GEOMETRY_SEED_NODE. Mode 1:
// seeds[0] is the seed face. feature_angle in degrees, 0 for 45.
// output_kind 12 sets the output flag of every node of the region to 1
// (node k at output[k - 1]) and leaves the others; 13 writes 1 or 0 per
// face into output[0 .. n_faces - 1]. The face flags work in the tail of
// output after its first max(n_nodes, n_faces) entries when it is that
// long, else in a work array of their own.
void grow_surface_region(const int32_t seeds[2], int32_t output_kind, std::span<int32_t> output,
                         double feature_angle, int32_t mode);
