/*
 * Decides which nodes and elements survive a trim. trim_kept_nodes spreads from the seed through
 * element corners, with projected nodes as the barrier, and uses keep both as its result and as
 * the marker of the next front. trim_removes_element reads the finished keep flags, so the fill
 * has to run first.
 */
#include "mesh_edit/trim_fill.h"

#include "state/family_codes.h"

namespace {

// Marks the unprojected, unreached corners of one element as reached.
void reach_corners(const int32_t* corners, int32_t count, const TrimFillArrays& a) {
  for (int32_t c = 0; c < count; ++c) {
    const int32_t node = corners[c];
    if (node <= 0 || node > a.node_count) continue;
    // Taking only corners still at 0 puts each node into a front at most once, which is what ends
    // the fill.
    if (a.projected[node - 1] == 0 && a.keep[node - 1] == 0) a.keep[node - 1] = -1;
  }
}

}  // namespace

void trim_kept_nodes(int32_t seed, const TrimFillArrays& a) {
  if (seed <= 0 || seed > a.node_count) {
    for (int32_t k = 0; k < a.node_count; ++k) a.keep[k] = 1;
    return;
  }
  for (int32_t k = 0; k < a.node_count; ++k) a.keep[k] = 0;
  a.keep[seed - 1] = -1;
  a.front[0] = seed;
  int32_t front_size = 1;
  while (front_size > 0) {
    for (int32_t i = 0; i < front_size; ++i) {
      const int32_t node = a.front[i];
      for (int32_t p = a.ccon1[node - 1]; p < a.ccon1[node]; ++p) {
        const int32_t element = a.ccon2[2 * int64_t{p - 1}];
        const int32_t family = a.ccon2[2 * int64_t{p - 1} + 1];
        if (element <= 0) continue;
        if (family == family_hexc) {
          if (a.closed_hexc == nullptr || a.closed_hexc[element - 1] == 0)
            reach_corners(a.hexc_node + 64 * int64_t{element - 1}, 8, a);
        } else if (family == family_pric) {
          if (a.closed_pric == nullptr || a.closed_pric[element - 1] == 0)
            reach_corners(a.pric_node + 40 * int64_t{element - 1}, 6, a);
        }
      }
      // The flag must leave -1 before the rescan below, which would otherwise collect this node
      // again without end.
      a.keep[node - 1] = 1;
    }
    front_size = 0;
    for (int32_t k = 1; k <= a.node_count; ++k)
      if (a.keep[k - 1] == -1) a.front[front_size++] = k;
  }
  // The fill does not mark projected corners. Left at 0, they would make trim_removes_element drop
  // elements on the kept side that touch the surface.
  for (int32_t k = 0; k < a.node_count; ++k)
    if (a.projected[k] == 1) a.keep[k] = 1;
}

bool trim_removes_element(const int32_t* corners, int32_t corner_count, const int32_t* keep,
                          const int32_t* projected) {
  bool flat = corner_count > 0;
  for (int32_t c = 0; c < corner_count; ++c) {
    const int32_t node = corners[c];
    if (node <= 0) continue;
    if (keep[node - 1] == 0) return true;
    if (projected[node - 1] != 1) flat = false;
  }
  return flat;
}
