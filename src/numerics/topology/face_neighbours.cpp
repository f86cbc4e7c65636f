/*
 * Finds the face across each side of a face. The roots of the side's two corners pick an edge
 * among the local edges of the face's first owner, and the owners of that edge are then searched
 * for another qualifying face that carries both roots. Both public functions run this same pass
 * and differ in which faces qualify and in whether the first or the last hit is kept. The face and
 * edge tables and the element-to-face and element-to-edge maps must be filled beforehand.
 */
#include "numerics/topology/face_neighbours.h"

#include <cstdint>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "database/split_services.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"

namespace {

void face_roots(int32_t face, int32_t roots[4]) {
  for (int32_t c = 0; c < 4; ++c) roots[c] = split_group_root_node(ia[face_record(face) + c]);
}

// Whether a face may be a neighbour in the table being built.
enum class Table { single_owner, exterior };

// The single_owner flags lie in ip_scratch_1 and hold only once build_face_edge_neighbours has
// written them, so the scratch array must stay untouched during that pass.
bool qualifies(int32_t face, Table table) {
  return table == Table::single_owner ? ia[ip_scratch_1 + face - 1] == 1
                                      : ia[ip_face_ext + face - 1] != 0;
}

// The first qualifying face g != face among each owner's faces of the edge
// whose corners carry both roots. first_only: stop at the first found;
// otherwise the last found wins.
int32_t search_edge(int32_t edge, int32_t face, const int32_t ends[2], Table table, bool first_only) {
  int32_t found = 0;
  for (int32_t p = ia[ip_edge_2 + edge - 1]; p < ia[ip_edge_2 + edge]; ++p) {
    const int32_t element = ia[ip_edge_3 + 2 * int64_t{p - 1}];
    const int32_t family = ia[ip_edge_3 + 2 * int64_t{p - 1} + 1];
    for (int32_t k = 1; k <= family_face_count(family); ++k) {
      const int32_t g = element_face(k, element, family);
      if (g == face || g == 0 || !qualifies(g, table)) continue;
      int32_t roots[4];
      face_roots(g, roots);
      bool has[2] = {false, false};
      for (int32_t r : roots)
        for (int32_t i = 0; i < 2; ++i) has[i] = has[i] || r == ends[i];
      if (has[0] && has[1]) {
        found = g;
        if (first_only) return found;
        break;  // this owner contributes its first qualifying face
      }
    }
  }
  return found;
}

void build_neighbours(int64_t table_start, Table table, bool first_only) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (!qualifies(face, table)) continue;
    int32_t roots[4];
    face_roots(face, roots);
    // A fourth root that is 0 or repeats the third means a triangle; its last side, w = 2, then
    // closes from roots[2] to roots[0].
    const int32_t sides = roots[3] == 0 || roots[3] == roots[2] ? 3 : 4;

    // The edge of each face side, among the first owner's local edges.
    const int32_t owner = ia[ip_face_3 + 2 * int64_t{ia[ip_face_2 + face - 1] - 1}];
    const int32_t family = ia[ip_face_3 + 2 * int64_t{ia[ip_face_2 + face - 1] - 1} + 1];
    for (int32_t w = 0; w < sides; ++w) {
      const int32_t ends[2] = {roots[w], roots[(w + 1) % sides]};
      int32_t edge = 0;
      // The loop does not stop at a match, so the last matching local edge is kept.
      for (int32_t k = 1; k <= family_edge_count(family); ++k) {
        const int32_t candidate = element_edge(k, owner, family);
        if (candidate == 0) continue;
        const int64_t record = edge_record(candidate);
        const int32_t a = split_group_root_node(ia[record]);
        const int32_t b = split_group_root_node(ia[record + 1]);
        if ((a == ends[0] || a == ends[1]) && (b == ends[0] || b == ends[1])) edge = candidate;
      }
      // Without an edge the entry keeps the 0 that the caller cleared it to.
      if (edge == 0) continue;

      int32_t found = search_edge(edge, face, ends, table, first_only);
      // Coinciding split edges are a fallback when the first hit counts, but are searched
      // regardless when the last one does.
      if (n_split_groups != 0 && (found == 0 || !first_only)) {
        for (int32_t p = ia[ip_split_edge_ptr + edge - 1]; p < ia[ip_split_edge_ptr + edge]; ++p) {
          const int32_t other = search_edge(ia[ip_split_edge_neigh + p - 1], face, ends, table, first_only);
          if (other != 0) found = other;
          if (first_only && found != 0) break;
        }
      }
      ia[table_start + 4 * int64_t{face - 1} + w] = found;
    }
  }
}

}  // namespace

void build_face_edge_neighbours() {
  // The difference of neighbouring ip_face_2 entries is the face's owner count.
  for (int32_t face = 1; face <= n_faces; ++face)
    ia[ip_scratch_1 + face - 1] =
        ia[ip_face_2 + face] - ia[ip_face_2 + face - 1] == 1 && split_face_neighbor(face) == 0;
  build_neighbours(ip_face_6, Table::single_owner, true);
}

void build_face_neighbours() { build_neighbours(ip_face_neigh, Table::exterior, false); }
