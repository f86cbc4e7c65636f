/*
 * Links the sides of master faces to the master faces beyond them. For every interface a table
 * from face number to master position is built first. Then each side is matched to an edge of the
 * element that owns the face, and the elements around that edge are searched for another face in
 * the table. Nodes are compared by their split-group root, so faces stay linked where the nodes
 * between them have been split apart.
 */
#include "contact/legacy_master_neighbours.h"

#include <cstdint>
#include <vector>

#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "database/split_services.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// Corners of face f through their split-group roots; a triangle's fourth
// corner becomes its first. Returns the number of sides.
int32_t face_corners(int32_t f, int32_t c[4]) {
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t node = ia[face_record(f) + k];
    c[k] = node != 0 ? split_group_root_node(node) : 0;
  }
  // A triangle is stored with 0 or a repeat of its third corner in fourth place. Writing the first
  // corner there leaves no zero for the callers that scan all four entries.
  if (c[3] == 0 || c[3] == c[2]) {
    c[3] = c[0];
    return 3;
  }
  return 4;
}

// Whether a -> b runs forward along a side of the face with corners c.
bool forward_edge(const int32_t c[4], int32_t sides, int32_t a, int32_t b) {
  for (int32_t k = 0; k < sides; ++k)
    if (c[k] == a && c[(k + 1) % sides] == b) return true;
  return false;
}

// The master position of a face of the edge's owners holding both ends
// (0 when none).
int32_t neighbour_across(int32_t edge, int32_t u, int32_t a, int32_t b, const std::vector<int32_t>& position,
                         int32_t& face) {
  for (int32_t p = ia[ip_edge_2 + edge - 1]; p < ia[ip_edge_2 + edge]; ++p) {
    const int32_t element = ia[ip_edge_3 + 2 * int64_t{p - 1}];
    const int32_t family = ia[ip_edge_3 + 2 * int64_t{p - 1} + 1];
    for (int32_t m = 1; m <= family_face_count(family); ++m) {
      const int32_t o = element_face(m, element, family);
      // Only faces of this interface's table count, and the face the search started from is no
      // neighbour of itself.
      if (o <= 0 || o == u || position[static_cast<size_t>(o - 1)] == 0) continue;
      int32_t c[4];
      face_corners(o, c);
      bool has_a = false, has_b = false;
      for (const int32_t node : c) {
        has_a = has_a || node == a;
        has_b = has_b || node == b;
      }
      if (has_a && has_b) {
        face = o;
        return position[static_cast<size_t>(o - 1)];
      }
    }
  }
  return 0;
}

}  // namespace

void check_contact_face_orientation() {
  if (legacy_contact_count == 0) return;
  std::vector<int32_t> position(static_cast<size_t>(n_faces), 0);
  bool warned = false;
  for (int32_t i = 1; i <= legacy_contact_count; ++i) {
    const int32_t first = ia[ip_cont_ptr_mf + i - 1], end = ia[ip_cont_ptr_mf + i];
    // The table is shared by all interfaces; an entry left from the last one would link to a
    // master position of the wrong interface.
    std::fill(position.begin(), position.end(), 0);
    for (int32_t j = first; j < end; ++j) {
      const int32_t u = ia[ip_cont_mface + j - 1];
      // A face whose ip_face_ext entry is 0 stays out of the table, so no link can lead to it. Of
      // a face listed twice the last position counts.
      if (ia[ip_face_ext + u - 1] != 0) position[static_cast<size_t>(u - 1)] = j;
    }
    for (int32_t j = first; j < end; ++j) {
      const int32_t u = ia[ip_cont_mface + j - 1];
      if (ia[ip_face_ext + u - 1] == 0) continue;
      int32_t c[4];
      const int32_t sides = face_corners(u, c);
      // The first element in the face's owner list supplies the candidate edges.
      const int64_t owner = ip_face_3 + 2 * int64_t{ia[ip_face_2 + u - 1] - 1};
      const int32_t element = ia[owner], family = ia[owner + 1];
      for (int32_t k = 0; k < sides; ++k) {
        const int32_t a = c[k], b = c[(k + 1) % sides];
        int32_t edge = 0;
        for (int32_t e = 1; e <= family_edge_count(family) && edge == 0; ++e) {
          const int32_t candidate = element_edge(e, element, family);
          if (candidate == 0) continue;
          const int32_t p = split_group_root_node(ia[edge_record(candidate)]);
          const int32_t q = split_group_root_node(ia[edge_record(candidate) + 1]);
          // The element may store the edge in either direction, so both are accepted.
          if ((p == a && q == b) || (p == b && q == a)) edge = candidate;
        }
        if (edge == 0) continue;
        int32_t face = 0;
        int32_t found = neighbour_across(edge, u, a, b, position, face);
        if (found == 0 && n_split_groups != 0) {
          // With split groups the neighbour's element may hang on another edge; the edges listed
          // for this one are tried until one gives a face.
          for (int32_t p = ia[ip_split_edge_ptr + edge - 1]; p < ia[ip_split_edge_ptr + edge] && found == 0; ++p)
            found = neighbour_across(ia[ip_split_edge_neigh + p - 1], u, a, b, position, face);
        }
        if (found == 0) continue;
        ia[ip_cont_neigh + 4 * int64_t{j - 1} + k] = found;
        // The link is already stored here, so this skips only the orientation check.
        if (sim_time != 0.0 || warned) continue;
        int32_t o[4];
        const int32_t other_sides = face_corners(face, o);
        // Faces oriented alike run along a shared side in opposite directions. If this face goes
        // from 2 to 3, a neighbour 3-2-7-8 passes, while 2-3-8-7 also goes from 2 to 3 and is
        // reported.
        if (!forward_edge(o, other_sides, a, b)) continue;
        warned = true;
        attention_int("Potential problem in contact. Element face normals are not consistently oriented.", 0, 81, 0);
        const std::string line = "  nodes shared by two element faces with different orientation: " +
                                 pad_left(integer_text(node_i2u(a), 10), 10) +
                                 pad_left(integer_text(node_i2u(b), 10), 10);
        attention_int(line, 0, static_cast<int32_t>(line.size()), 0);
        attention_blank_line();
      }
    }
  }
}
