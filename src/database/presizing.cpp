// Pre-sizing of the work arrays ahead of the model-building stages. The rooms
// are estimates of what each stage's resizes take; they need not be exact.
#include "database/presizing.h"

#include "database/identifier_maps.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "state/contact_state.h"
#include "database/array_growth.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "state/particle_counts.h"
#include "state/sph_counts.h"

namespace {

struct Room {
  int64_t r = 0, s = 0, i = 0, c = 0;
};

// Grows each array that needs room, in the order "r", "s", "i", "c".
void grow_by(const Room& room) {
  if (room.r > 0) db_alloc(ra_used + room.r, "r");
  if (room.s > 0) db_alloc(sa_used + room.s, "s");
  if (room.i > 0) db_alloc(ia_used + room.i, "i");
  if (room.c > 0) db_alloc(ca_used + room.c, "c");
}

// Elements of the tetrahedral, hexahedral and prism families.
int64_t tetrahedra() {
  return int64_t{element_count[family_tetl]} + element_count[family_tetq] +
         element_count[family_tetc];
}
int64_t hexahedra() {
  return int64_t{element_count[family_hexl]} + element_count[family_hexq] +
         element_count[family_hexc];
}
int64_t prisms() {
  return int64_t{element_count[family_pril]} + element_count[family_priq] +
         element_count[family_pric];
}

// 1.2 times the sum, truncated: the sum plus a fifth of it, in 64-bit
// integers, so that no element count narrows or wraps the room. A room past
// the 64-bit range could never be held: the run stops with the database's
// out-of-memory message, as a growth that cannot be had does.
int64_t with_allowance(int64_t sum) {
  if (sum > INT64_MAX - sum / 5) db_fatal("Error, out of memory");
  return sum + sum / 5;
}

}  // namespace

void db_presize_mesh(int32_t mode) {
  const int64_t N = n_nodes;
  const int64_t T = tetrahedra(), H = hexahedra(), P = prisms(), S = n_shells;
  const int64_t C = n_elements_total, E = n_faces, D = n_sph_particles;
  Room room;
  if (mode == 1) {
    room.r = 3 * N;
    // The ID maps: direct ones span the largest IDs, sorted ones the counts.
    const int64_t node_map = direct_id_map(max_node_uid, N) ? max_node_uid : 0;
    const int64_t element_map = direct_id_map(max_element_uid, C) ? 5 * int64_t{max_element_uid} : 6 * C;
    room.i = 1 + 3 * N + 2 * node_map + element_map + 2 * (4 * (T + S) + 8 * H + 6 * P);
  } else if (mode == 2) {
    room.r = 38 * N + std::max(6 * N, E);
    room.s = N + E;
    room.i = 55 * N + E + 2 * C + std::max({3 * C, 3 * D, 3 * E, 6 * N}) + 14;
  }
  grow_by(room);
}

void db_presize_topology(int32_t mode, int32_t q, int32_t r) {
  const int64_t N = n_nodes, G = n_split_groups, C = n_elements_total, E = n_faces;
  Room room;
  switch (mode) {
    case 1:
      room.r = 15 * G + 5 * int64_t{q};
      room.i = 12 * N + 13 * int64_t{q} + 11 * G + 1;
      break;
    case 2:
      room.r = 2 * N;
      room.s = 10 * C;
      room.i = 3 * N + E + 2 * C + 12 * int64_t{q};
      break;
    case 3:
      room.r = 15 * int64_t{q};
      room.i = 11 * int64_t{q} + 12 * int64_t{r};
      break;
    case 4:
      room.i = int64_t{n_edges} + q + 1;
      break;
    default:
      break;
  }
  grow_by(room);
}

void db_presize_connections(int32_t a, int32_t c) {
  Room room;
  room.r = int64_t{a} + 3 * int64_t{c};
  room.i = int64_t{a} + 2 * int64_t{n_nodes} + c + 40000;
  grow_by(room);
}

void db_presize_contact(int32_t mode, int32_t q, int32_t f) {
  const int64_t N = n_nodes, E = n_faces, F = n_contact_faces, parts = n_parts;
  Room room;
  if (mode == 1) {
    room.r = 100 * int64_t{q} + 96 * E;
    room.s = 3 * N * (std::max(legacy_contact_count, contact_count) + 2) + parts;
    room.i = N + parts * parts;
  } else if (mode == 2) {
    room.s = (int64_t{contact_count} + 12) * N + 39 * F + 4 * E + 2 * int64_t{f};
    room.i = E + 17 * F + q + 1 + 40 * F;
  } else if (mode == 3) {
    const int64_t P = n_contact_points, K = max_contact_candidates;
    room.r = 10 * int64_t{q};
    room.s = 7 * int64_t{q} + 2 * P * K;
    room.i = N + P + P * K + q;
  }
  grow_by(room);
}

void db_presize_particles(int32_t p, int32_t q, int32_t r, int32_t s) {
  const int64_t M = n_domain_particles, Dm = n_particle_domains, L = particle_list_length;
  Room room;
  room.s = 69 * M + 6 * int64_t{n_nodes} + 7 * int64_t{q} + (particles_on_gpu != 0 ? 100 * Dm : 0);
  if (particles_active == 1) {
    if (r > 0) room.s += 33 * int64_t{r};
    if (s > 0) room.s += 4 * int64_t{s};
  }
  room.i = (int64_t{n_faces} + 100) * Dm + 35 * M + 49 * int64_t{q} + p + 2 +
           (particles_on_gpu == 0 ? 7 * M * L : 0);
  grow_by(room);
}

void db_presize_element_state(int32_t mode) {
  const int64_t T = tetrahedra(), H = hexahedra(), P = prisms(), S = n_shells;
  Room room;
  if (mode == 1) {
    // Per family (by family code): integration points and the reals, singles
    // and integers that one element keeps.
    struct PerElement {
      int64_t points, reals, singles, integers;
    };
    static constexpr PerElement per_element[10] = {
        {0, 0, 0, 0},          {1, 100, 12, 23},      {8, 670, 76, 38},
        {4, 364, 36, 39},      {27, 2209, 220, 57},   {10, 786, 94, 39},
        {64, 5206, 516, 94},   {6, 495, 52, 31},      {9, 802, 77, 43},
        {28, 2455, 228, 65}};
    int64_t largest = 0;
    for (int f = 1; f <= 9; ++f) {
      const int64_t n = element_count[f];
      const PerElement& e = per_element[f];
      room.r += n * (e.reals + e.points * n_fields);
      room.s += n * e.singles;
      room.i += n * e.integers;
      largest = std::max(largest, n);
    }
    room.r += 2 * S;
    room.i += 11 * S + 10 * largest;
  } else if (mode == 2) {
    const int64_t faces = 4 * T + 6 * H + 5 * P + S;
    const int64_t edges = 6 * T + 12 * H + 9 * P + 4 * S;
    int64_t history = 0;
    for (int f = 1; f <= 9; ++f) history += history_size[f];
    room.r = with_allowance(10 * faces + history + 4 * edges);
    room.s = with_allowance(6 * faces);
    room.i = with_allowance(18 * edges + 40 * faces + 3);
  }
  grow_by(room);
}

void db_presize_counts(int64_t r_count, int64_t s_count, int64_t i_count, int64_t c_count) {
  grow_by({r_count, s_count, i_count, c_count});
}
