/*
 * Finds the grid buckets each exterior face in the list may touch, in two passes over the faces.
 * The first writes each face's bucket range to facebuk and counts entries in ptr; the second reads
 * those ranges back to place the entries, so both passes agree. Between them the counts become
 * running sums, and a total above the room ends the call before fbuk is written.
 */
#include "particles/contact_face_buckets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t extra_face_nodes[7] = {0, 0, 0, 3, 5, 7, 12};
constexpr int32_t capacity = 40;

}  // namespace

bool build_contact_face_buckets(const ContactFaceTables& t, std::span<const int32_t> faces, int32_t first_position,
                                const FaceBucketGrid& g, double horizon, int32_t* ptr, int32_t* fbuk,
                                int32_t* facebuk, float& factor) {
  const int32_t nf = static_cast<int32_t>(faces.size());
  const int64_t buckets = int64_t{g.n[0]} * g.n[1] * g.n[2];
  std::fill(ptr, ptr + std::max<int64_t>(nf, buckets) + 1, 0);
  // Bucket numbers count from 1 with i running fastest: in a 4 x 3 x 2 grid, (2, 3, 1) is 2 + 4 *
  // 2 = 10.
  const auto bucket = [&](int32_t i, int32_t j, int32_t k) {
    return i + int64_t{g.n[0]} * ((j - 1) + int64_t{g.n[1]} * (k - 1));
  };
  // Counting pass: ptr[m - 1] counts bucket m.
  for (int32_t p = 1; p <= nf; ++p) {
    const int32_t f = faces[static_cast<size_t>(p - 1)];
    if (t.ext[f - 1] == 0) continue;
    int32_t* r = facebuk + 6 * static_cast<int64_t>(p - 1);
    const int32_t* corners = t.face1 + 6 * static_cast<int64_t>(f - 1);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    const auto add = [&](int32_t node) {
      const double* x = t.coord + 3 * static_cast<int64_t>(node - 1);
      const double* v = t.velo + 3 * static_cast<int64_t>(node - 1);
      for (int a = 0; a < 3; ++a) {
        // The minimum with 0 keeps the present position inside the box: x = 1, v = -2 and horizon
        // 0.1 span 0.8 to 1.
        lo[a] = std::min(lo[a], x[a] + std::min(0.0, horizon * v[a]));
        hi[a] = std::max(hi[a], x[a] + std::max(0.0, horizon * v[a]));
      }
    };
    for (int c = 0; c < 4; ++c) add(corners[c] != 0 ? corners[c] : corners[2]);
    const int32_t type = corners[4];
    const int32_t extra = type >= 1 && type <= 6 ? extra_face_nodes[type] : 0;
    for (int32_t k = 0; k < extra; ++k) add(t.face5[t.face4[f - 1] - 1 + k]);
    bool outside = false;
    for (int a = 0; a < 3; ++a) outside = outside || lo[a] > g.box[a + 3] || hi[a] < g.box[a];
    if (outside) {
      // The other five entries stay unset, so the filling pass must test this one first.
      r[0] = -1;
      continue;
    }
    const double w = 0.3 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (int a = 0; a < 3; ++a) {
      // The cast drops the fraction: 2.3 cells above the box's low side gives 2, hence bucket 3.
      const int32_t first = static_cast<int32_t>((lo[a] - w - g.box[a]) / g.cell[a]);
      r[a] = first < 0 ? 1 : first + 1;
      r[a + 3] = std::min(g.n[a], static_cast<int32_t>((hi[a] + w - g.box[a]) / g.cell[a]) + 1);
    }
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i) ++ptr[bucket(i, j, k) - 1];
  }
  // Running sums: ptr[m - 1] the entries of buckets 1..m, ptr[nb] the total.
  int64_t total = 0;
  for (int64_t m = 0; m < buckets; ++m) {
    total += ptr[m];
    ptr[m] = static_cast<int32_t>(total);
  }
  ptr[buckets] = static_cast<int32_t>(total);
  const double room = double{capacity} * nf;
  if (total > capacity * int64_t{nf}) {
    // With 100 faces and 5000 entries this is 0.99 * 4000 / 5000 = 0.792.
    factor = static_cast<float>(0.99 * room / static_cast<double>(total));
    return true;
  }
  factor = total > 0 ? static_cast<float>(room / static_cast<double>(total)) : 1.0f;
  // Filling pass: each entry at its bucket's running end, which moves down.
  for (int32_t p = 1; p <= nf; ++p) {
    const int32_t f = faces[static_cast<size_t>(p - 1)];
    const int32_t* r = facebuk + 6 * static_cast<int64_t>(p - 1);
    if (t.ext[f - 1] == 0 || r[0] == -1) continue;
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i) {
          int32_t& end = ptr[bucket(i, j, k) - 1];
          fbuk[end - 1] = first_position + p - 1;
          --end;
        }
  }
  // Filling left each end one below its bucket's first entry. Counts 2, 0, 1 gave sums 2, 2, 3, 3,
  // then 0, 2, 2, 3, and now starts 1, 3, 3, 4, with bucket 2 empty.
  for (int64_t m = 0; m <= buckets; ++m) ++ptr[m];
  return false;
}
