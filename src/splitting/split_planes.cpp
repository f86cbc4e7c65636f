#include "splitting/split_planes.h"

#include <algorithm>

#include "database/face_queries.h"
#include "splitting/split_records.h"

using namespace split_records;

namespace {

// Octant pairs of the inner faces, plane by plane in examination order.
constexpr int32_t inner_pairs[12][2] = {{1, 2}, {5, 6}, {3, 4}, {7, 8}, {1, 3}, {5, 7},
                                        {2, 4}, {6, 8}, {1, 5}, {3, 7}, {2, 6}, {4, 8}};

int32_t bit(int32_t octant, int32_t m) { return ((octant - 1) >> m) & 1; }

// Plane of an octant pair: the bit in which they differ (0, 1, 2).
int32_t plane_of(const int32_t pair[2]) {
  const int32_t differ = (pair[0] - 1) ^ (pair[1] - 1);
  return differ == 1 ? 0 : differ == 2 ? 1 : 2;
}

// The two half-axes (1 to 6) an inner face touches: for each of the other
// two planes' bits, the axis of the third bit on the octants' side.
void touched_half_axes(const int32_t pair[2], int32_t axes[2]) {
  int32_t n = 0;
  const int32_t plane = plane_of(pair);
  for (int32_t m = 0; m < 3; ++m)
    if (m != plane) axes[n++] = 2 * m + 1 + bit(pair[0], m);
}

// Face of record a paired with a face of record b; 0 when none.
int32_t face_between(int64_t a, int64_t b) {
  for (int32_t i = 7; i <= 9; ++i) {
    const int32_t face = field(a, i);
    if (face == 0 || face_pair(face) == 0) continue;
    for (int32_t j = 7; j <= 9; ++j)
      if (field(b, j) != 0 && field(b, j) == face_pair(face)) return face;
  }
  return 0;
}

// The first inner face that is closed, touches a cracked half-axis and has
// different copies on its two sides (octants with copy 0 do not count);
// -1 when the assignment is consistent.
int32_t first_inconsistent(const int32_t copy[9], const int32_t faces[12], const bool cracked[7]) {
  for (int32_t i = 0; i < 12; ++i) {
    if (face_open(faces[i]) == 1) continue;
    int32_t axes[2];
    touched_half_axes(inner_pairs[i], axes);
    if (!cracked[axes[0]] && !cracked[axes[1]]) continue;
    const int32_t a = copy[inner_pairs[i][0]], b = copy[inner_pairs[i][1]];
    if (a != 0 && b != 0 && a != b) return i;
  }
  return -1;
}

// Higher-order node positions per face type (3 to 6) and corner.
struct CornerNodes {
  int32_t count;
  int32_t positions[8];
};
constexpr CornerNodes corner_nodes[4][4] = {
    {{2, {4, 6}}, {2, {4, 5}}, {2, {5, 6}}, {0, {}}},
    {{3, {5, 8, 9}}, {3, {5, 6, 9}}, {3, {6, 7, 9}}, {3, {7, 8, 9}}},
    {{5, {4, 5, 8, 9, 10}}, {5, {4, 5, 6, 7, 10}}, {5, {6, 7, 8, 9, 10}}, {0, {}}},
    {{8, {5, 6, 11, 12, 13, 14, 15, 16}}, {8, {5, 6, 7, 8, 13, 14, 15, 16}},
     {8, {7, 8, 9, 10, 13, 14, 15, 16}}, {8, {9, 10, 11, 12, 13, 14, 15, 16}}}};

}  // namespace

bool snap_split_to_hex_planes(int32_t g, int32_t c, int32_t c_new) {
  const int64_t r0 = first(g) - 1;
  if (last(g) - r0 != 8) return true;
  int32_t faces[12];
  for (int32_t i = 0; i < 12; ++i) {
    faces[i] = face_between(r0 + inner_pairs[i][0], r0 + inner_pairs[i][1]);
    if (faces[i] == 0) return true;
  }
  bool cracked[7] = {};
  for (int32_t axis = 1; axis <= 6; ++axis) {
    int32_t open = 0;
    for (int32_t i = 0; i < 12; ++i) {
      int32_t axes[2];
      touched_half_axes(inner_pairs[i], axes);
      if ((axes[0] == axis || axes[1] == axis) && face_open(faces[i]) == 1) ++open;
    }
    cracked[axis] = open >= 2;
  }
  int32_t made[9] = {};
  for (int32_t k = 1; k <= 8; ++k) made[k] = field(r0 + k, 2);
  int32_t trial[9];
  const auto write = [&] {
    for (int32_t k = 1; k <= 8; ++k) field(r0 + k, 2) = trial[k];
    return true;
  };
  std::copy(made, made + 9, trial);
  const int32_t inconsistent = first_inconsistent(trial, faces, cracked);
  if (inconsistent < 0) return true;
  const int32_t a = inner_pairs[inconsistent][0], b = inner_pairs[inconsistent][1];
  for (const int32_t value : {std::max(made[a], made[b]), std::min(made[a], made[b])}) {
    std::copy(made, made + 9, trial);
    trial[a] = trial[b] = value;
    if (first_inconsistent(trial, faces, cracked) < 0) return write();
  }
  for (int32_t m = 0; m < 3; ++m) {
    for (int32_t k = 1; k <= 8; ++k) trial[k] = made[k] == 0 ? 0 : 1 + bit(k, m);
    if (first_inconsistent(trial, faces, cracked) < 0) return write();
  }
  for (int32_t k = 1; k <= 8; ++k)
    if (field(r0 + k, 2) == c_new) field(r0 + k, 2) = c;
  return false;
}

void face_corner_extra_positions(int32_t type, int32_t k, int32_t positions[8], int32_t& count) {
  count = 0;
  if (type < 3 || type > 6 || k < 1 || k > 4) return;
  const CornerNodes& list = corner_nodes[type - 3][k - 1];
  count = list.count;
  std::copy(list.positions, list.positions + list.count, positions);
}

void split_face_extra_nodes(int64_t first_record, int64_t last_record, int32_t face, const int32_t* faces,
                            int32_t count) {
  const int32_t type = face_type(face);
  if (type <= 2) return;
  int32_t corner = 0;
  for (int64_t r = first_record; r <= last_record && corner == 0; ++r)
    for (int32_t k = 1; k <= 4 && corner == 0; ++k)
      if (face_corner(face, k) != 0 && face_corner(face, k) == field(r, 1)) corner = k;
  if (corner == 0) return;
  int32_t nodes[max_face_nodes], positions[8], n = 0;
  face_nodes(face, nodes);
  face_corner_extra_positions(type, corner, positions, n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t node = nodes[positions[i] - 1];
    const int32_t g = group_of(node);
    if (g == 0) continue;
    const int32_t w = group_field(g, 1) + 1;
    field(record_of(node), 2) = w;
    for (int64_t r = first(g); r <= last(g); ++r) {
      mark_external(field(r, 1));
      for (int32_t k = 7; k <= 9; ++k)
        if (field(r, k) != 0 && std::find(faces, faces + count, field(r, k)) != faces + count) field(r, 2) = w;
    }
  }
}
