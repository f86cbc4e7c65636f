/*
 * Turns the displacements of extra nodes into interpolation coefficients by solving one small
 * linear system per node group. The entry points only pick groups out of the edge, face and
 * hexahedron tables; solve_group builds the system, solves it and writes the result into disp. It
 * also reads disp for listed nodes outside the group, so the results of earlier groups feed later
 * ones and the order of the calls matters. Its return value is not used here, so a refused group
 * simply keeps its values.
 */
#include "mesh_edit/trim_displacements.h"

#include <cmath>
#include <utility>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"

namespace {

// The largest group: the eight interior nodes of a cubic hexahedron.
constexpr int max_group = 8;

// Rewrites the values of the group's nodes so that each node's list gives
// back its displacement u (see the header). Returns false, leaving the
// values as they are, for a node 0, a node not in its own list or a
// singular system.
bool solve_group(const int32_t* group, int count, const TrimDisplacementArrays& a) {
  double m[max_group][max_group] = {};
  double rhs[max_group][3] = {};
  for (int j = 0; j < count; ++j) {
    const int32_t node = group[j];
    if (node <= 0) return false;
    const int64_t q = 3 * int64_t{node - 1};
    for (int d = 0; d < 3; ++d) rhs[j][d] = a.coord[q + d] - a.ini_coord[q + d];
    bool own = false;
    for (int32_t p = a.icon1[node - 1]; p < a.icon1[node]; ++p) {
      const int32_t listed = a.icon2[p - 1];
      const double w = a.rcon2[p - 1];
      // Weights of group members multiply unknowns and go into the matrix; the other listed nodes
      // have known values, which move to the right side. With own weight 0.5, two ends of weight
      // 0.25 with values 1 and 3, and u = 2.5, the right side is 2.5 - 0.25 - 0.75 = 1.5 and the
      // coefficient 3.
      int member = -1;
      for (int i = 0; i < count; ++i)
        if (group[i] == listed) member = i;
      if (member >= 0) {
        m[j][member] += w;
        own = own || member == j;
      } else if (listed > 0) {
        const double* value = a.disp + 3 * int64_t{listed - 1};
        for (int d = 0; d < 3; ++d) rhs[j][d] -= w * value[d];
      }
    }
    if (!own) return false;
  }
  // Gaussian elimination with partial pivoting; the systems are small and
  // diagonally heavy (each node weighs most in its own list).
  for (int c = 0; c < count; ++c) {
    int pivot = c;
    for (int r = c + 1; r < count; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    // The negated test also refuses a NaN pivot, which a plain <= would let through.
    if (!(std::fabs(m[pivot][c]) > 1e-12)) return false;
    if (pivot != c) {
      for (int i = 0; i < count; ++i) std::swap(m[c][i], m[pivot][i]);
      for (int d = 0; d < 3; ++d) std::swap(rhs[c][d], rhs[pivot][d]);
    }
    for (int r = c + 1; r < count; ++r) {
      const double f = m[r][c] / m[c][c];
      if (f == 0.0) continue;
      for (int i = c; i < count; ++i) m[r][i] -= f * m[c][i];
      for (int d = 0; d < 3; ++d) rhs[r][d] -= f * rhs[c][d];
    }
  }
  double x[max_group][3];
  for (int r = count - 1; r >= 0; --r)
    for (int d = 0; d < 3; ++d) {
      double s = rhs[r][d];
      for (int i = r + 1; i < count; ++i) s -= m[r][i] * x[i][d];
      x[r][d] = s / m[r][r];
    }
  // Writing starts only after every unknown is solved, so each earlier return leaves disp
  // untouched.
  for (int j = 0; j < count; ++j)
    for (int d = 0; d < 3; ++d) a.disp[3 * int64_t{group[j] - 1} + d] = x[j][d];
  return true;
}

}  // namespace

void edge_node_disp_from_coords(const int32_t* edge_table, int32_t edge_count,
                                const TrimDisplacementArrays& a) {
  for (int32_t e = 0; e < edge_count; ++e) {
    const int32_t* record = edge_table + 6 * int64_t{e};
    if (record[4] == 2) {
      solve_group(record + 2, 1, a);
    } else if (record[4] == 3) {
      solve_group(record + 2, 2, a);
    }
  }
}

void face_node_disp_from_coords(const int32_t* face_table, const int32_t* face_4,
                                const int32_t* face_5, int32_t face_count,
                                const TrimDisplacementArrays& a) {
  for (int32_t f = 0; f < face_count; ++f) {
    const int32_t type = face_table[6 * int64_t{f} + 4];
    // The starts in face_4 are 1-based, hence the - 1. The count comes from the next face's start,
    // which is why the table needs one entry past the last face.
    const int32_t* extras = face_5 + face_4[f] - 1;
    const int32_t extra_count = face_4[f + 1] - face_4[f];
    if (type == 4 && extra_count >= 5) {
      solve_group(extras + 4, 1, a);
    } else if (type == 5 && extra_count >= 7) {
      solve_group(extras + 6, 1, a);
    } else if (type == 6 && extra_count >= 12) {
      solve_group(extras + 8, 4, a);
    }
  }
}

void hexc_interior_disp_from_coords(const int32_t* hexc_nodes, int32_t element_count,
                                    const TrimDisplacementArrays& a) {
  for (int32_t e = 0; e < element_count; ++e) solve_group(hexc_nodes + 64 * int64_t{e} + 56, 8, a);
}

void higher_order_disp_from_coords() {
  // All three calls share one disp array, so the faces read the edge coefficients just written.
  const TrimDisplacementArrays a{ra + ip_node_coord, ra + ip_node_ini_coord, ra + ip_node_disp,
                                 ia + ip_icon1,      ia + ip_icon2,          ra + ip_rcon2};
  edge_node_disp_from_coords(ia + ip_edge_1, n_edges, a);
  face_node_disp_from_coords(ia + ip_face_1, ia + ip_face_4, ia + ip_face_5, n_faces, a);
  hexc_interior_disp_from_coords(ia + ip_hexc_node, element_count[family_hexc], a);
}
