// The contact face bucket grid of the particle-structure contact: the faces
// of the contact face list are sorted into the buckets that their boxes,
// swept by the node velocities over a time horizon and widened by 0.3 of
// their largest edge, touch. A counting sort into one compressed list,
// room for 40 entries a face; more asks the caller for fewer buckets.
#pragma once

#include <cstdint>
#include <span>

// The face and node tables the builder reads, as the model database holds
// them (entries counted from 1): face f's corners at face1[6 (f - 1) + 0..3]
// (a triangle's fourth 0) and its face type at face1[6 (f - 1) + 4]; its
// higher-order nodes from face5[face4[f - 1] - 1] on (0, 0, 3, 5, 7, 12 for
// face types 1 to 6); exterior flag ext[f - 1]; node n's coordinates and
// velocity at coord[3 (n - 1)], velo[3 (n - 1)].
struct ContactFaceTables {
  const int32_t* face1 = nullptr;
  const int32_t* face4 = nullptr;
  const int32_t* face5 = nullptr;
  const int32_t* ext = nullptr;
  const double* coord = nullptr;
  const double* velo = nullptr;
};

struct FaceBucketGrid {
  double box[6] = {};
  double cell[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
};

// Sorts faces (face numbers) into the grid. ptr: bucket starts, room for
// the larger of n_f and the bucket count, plus 1 (callers keep the bucket
// target at most n_f); bucket m holds fbuk entries ptr[m - 1] to
// ptr[m] - 1 (1-based). fbuk: 40 n_f list positions (first_position + p - 1 for list position p, in
// decreasing position within a bucket), facebuk: six bucket ranges a
// position (i_lo = -1: outside the grid; exterior flag 0: left as it was).
// Returns true on overflow (nothing filled); factor is the next bucket
// target's factor, 0.99 (40 n_f) / X on overflow, else (40 n_f) / X.
bool build_contact_face_buckets(const ContactFaceTables& t, std::span<const int32_t> faces, int32_t first_position,
                                const FaceBucketGrid& grid, double horizon, int32_t* ptr, int32_t* fbuk,
                                int32_t* facebuk, float& factor);
