/*
 * Finds which faces bound the live mesh after elements fail, and from that the surface elements,
 * surface nodes and free nodes. A rebuild clears the element marks, classifies each face from its
 * attached elements, updates the edge records and renews the free-node flags last. The edge pass
 * therefore sees the flags of the previous rebuild, and moving it after the renewal would change
 * its result. All results go into the shared work arrays, whose face, node and edge numbers count
 * from 1. The area quadrature stands apart: it reads coordinates and changes no shared state.
 */
#include "geometry_update/exterior_surface.h"

#include <cmath>

#include "database/element_families.h"
#include "database/face_queries.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "maths/face_shape.h"
#include "state/mesh_counts.h"

namespace {

// Nodes beyond the corners, by face type: type 4 has 9 nodes less 4 corners, so 5; type 5 has 10
// less 3, so 7.
constexpr int32_t extra_nodes_of_type[7] = {0, 0, 0, 3, 5, 7, 12};

bool any_symmetry_plane() {
  return symmetry_plane_flags[0] != 0 || symmetry_plane_flags[1] != 0 || symmetry_plane_flags[2] != 0;
}

// Step 2 for one face.
void classify_face(int32_t face, bool symmetry) {
  int32_t& ext = ia[ip_face_ext + face - 1];
  // With split groups, an interior face that has a split neighbour stays interior, even if one of
  // its elements has failed.
  if (n_split_groups > 0 && ext == 0 && ia[ip_split_face_neigh + face - 1] != 0) return;
  // Reset before the early returns, so a face that has lost its last live element does not keep an
  // old orientation.
  ext = 0;
  if (symmetry && ia[ip_symm_plane_face + face - 1] != 0) return;
  int32_t* record = ia + face_record(face);
  const bool triangle = record[4] % 2 == 1;
  int32_t k = ia[ip_face_2 + face] - ia[ip_face_2 + face - 1];
  int32_t owner = 0, owner_family = 0, type = 0;
  bool first = true;
  for (int32_t p = ia[ip_face_2 + face - 1]; p < ia[ip_face_2 + face]; ++p) {
    const int32_t element = ia[ip_face_3 + 2 * (p - 1)];
    const int32_t family = ia[ip_face_3 + 2 * (p - 1) + 1];
    if (element_fail_get(element, family) == 1) {
      // For a face between two elements k starts at 2. If the first failed it becomes 1, if the
      // second failed 2 - 3 = -1, if both failed -2, and with both alive it stays 2. Only 1 and -1
      // are exterior, and the sign tells which side survived, so the order of the element list
      // matters.
      k -= first ? 1 : 3;
    } else {
      owner = element;
      owner_family = family;
      const int32_t order = family_order(family);
      // Odd types are triangles and even ones quadrilaterals. Rewriting the type from the
      // surviving owner keeps this parity, which the next rebuild reads back from the record.
      type = triangle ? 2 * order - 1 : 2 * order;
    }
    first = false;
  }
  if (k != 1 && k != -1) return;
  element_ext_mark(owner, owner_family);
  ext = k;
  record[4] = type;
  for (int c = 0; c < 4; ++c)
    if (record[c] != 0) ia[ip_node_ext + record[c] - 1] = 1;
  const int32_t start = ia[ip_face_4 + face - 1];
  for (int32_t j = 0; j < extra_nodes_of_type[type]; ++j) {
    const int32_t node = ia[ip_face_5 + start + j - 1];
    if (node != 0) ia[ip_node_ext + node - 1] = 1;
  }
}

void hold(int32_t node) {
  // Empty slots hold 0 and are skipped; without the test they would write before the array.
  if (node > 0) ia[ip_node_free + node - 1] = 0;
}

void mark_free_nodes() {
  for (int32_t i = 0; i < n_nodes; ++i) ia[ip_node_free + i] = 1;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t nodes = nodes_per_element[family];
    const int32_t* fail = ia + *family_segments[family].fail;
    const int32_t* list = ia + *family_segments[family].node;
    for (int32_t e = 0; e < element_count[family]; ++e)
      if (fail[e] != 1)
        for (int32_t a = 0; a < nodes; ++a) hold(list[int64_t{e} * nodes + a]);
  }
  for (int32_t s = 0; s < 4 * n_shells; ++s) hold(ia[ip_shell_node + s]);
  if (spring_count > 0)
    for (int32_t s = 0; s < spring_count; ++s) {
      // The pointers count from 1: values 1 and 4 give entries 1 to 3, read at offsets 0 to 2.
      for (int32_t k = ia[ip_spring_ptr_sn + s]; k < ia[ip_spring_ptr_sn + s + 1]; ++k) hold(ia[ip_spring_sn + k - 1]);
      for (int32_t k = ia[ip_spring_ptr_mn + s]; k < ia[ip_spring_ptr_mn + s + 1]; ++k) hold(ia[ip_spring_mn + k - 1]);
    }
  // A rebar truss holds its end nodes until it fails (damage, real word 8,
  // reaching 1 or the failed flag, integer word 9, set); the model node of
  // a rebar node is word 2 of its record.
  for (int32_t t = 0; t < rebar_truss_count; ++t) {
    // The negated comparison also drops a truss whose damage is not a number.
    if (!(ra[ip_rebar_rtruss + 100 * int64_t{t} + 7] < 1.0) || ia[ip_rebar_itruss + 100 * int64_t{t} + 8] != 0) continue;
    for (int end = 0; end < 2; ++end) {
      const int32_t rebar_node = ia[ip_rebar_itruss + 100 * int64_t{t} + end];
      hold(ia[ip_rebar_inode + 100 * int64_t{rebar_node - 1} + 1]);
    }
  }
}

}  // namespace

int32_t family_order(int32_t family) {
  switch (family) {
    // Shells are four-node (or three-node) linear faces.
    case family_tetl: case family_hexl: case family_pril: case family_shell: return 1;
    case family_tetq: case family_hexq: case family_priq: return 2;
    default: return 3;
  }
}

void rebuild_exterior_surface() {
  element_ext_clear();
  const bool symmetry = any_symmetry_plane();
  for (int32_t face = 1; face <= n_faces; ++face) classify_face(face, symmetry);
  // Edges whose inner node became free: the free flags of the previous
  // rebuild, renewed just below.
  for (int32_t edge = 1; edge <= n_edges; ++edge) {
    int32_t* record = ia + edge_record(edge);
    if (record[4] <= 1) continue;
    // The node in word 2 takes precedence when both are free. The count never rises: 3 can become
    // 2 or 1, and 2 can still become 1 in a later rebuild.
    if (record[2] != 0 && ia[ip_node_free + record[2] - 1] == 1)
      record[4] = 1;
    else if (record[3] != 0 && ia[ip_node_free + record[3] - 1] == 1)
      record[4] = 2;
  }
  mark_free_nodes();
}

void face_area_quadrature(int32_t face, double& area) {
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  // Unused slots stay at zero coordinates, so the sum over all 16 rows gets nothing from them.
  double x[max_face_nodes][3] = {};
  for (int32_t a = 0; a < max_face_nodes; ++a)
    if (nodes[a] > 0)
      for (int d = 0; d < 3; ++d) x[a][d] = ra[ip_node_coord + 3 * int64_t{nodes[a] - 1} + d];
  auto measure = [&](const double* derivs, int32_t stride) {
    double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
    for (int32_t a = 0; a < max_face_nodes; ++a)
      for (int d = 0; d < 3; ++d) {
        t1[d] += derivs[a] * x[a][d];
        t2[d] += derivs[stride + a] * x[a][d];
      }
    const double c0 = t1[1] * t2[2] - t1[2] * t2[1];
    const double c1 = t1[2] * t2[0] - t1[0] * t2[2];
    const double c2 = t1[0] * t2[1] - t1[1] * t2[0];
    return std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
  };
  area = 0.0;
  double values[16];
  if (type % 2 == 0) {
    constexpr float points[4] = {-0.8611f, -0.34f, 0.34f, 0.8611f};
    constexpr float weights[16] = {0.12069f, 0.22666f, 0.22666f, 0.12069f, 0.22666f, 0.42598f,
                                   0.42598f, 0.22666f, 0.22666f, 0.42598f, 0.42598f, 0.22666f,
                                   0.12069f, 0.22666f, 0.22666f, 0.12069f};
    double derivs[32] = {};
    int q = 0;
    for (float eta : points)
      for (float xi : points) {
        const double local[2] = {xi, eta};
        face_shape_derivs_quad(values, derivs, local, type);
        // The weights sum to about 4, the area of the reference square, so a flat 2 x 2 face with
        // unit tangents gives 4.
        area += measure(derivs, 16) * weights[q++];
      }
  } else {
    // |t1 x t2| in area coordinates is twice the area: the triangle rule's
    // weights are halved so that the sum is the face's area.
    constexpr float points[6][3] = {{0.108104f, 0.445948f, 0.445948f}, {0.445948f, 0.108104f, 0.445948f},
                                    {0.445948f, 0.445948f, 0.108104f}, {0.816848f, 0.091576f, 0.091576f},
                                    {0.091576f, 0.816848f, 0.091576f}, {0.091576f, 0.091576f, 0.816848f}};
    double derivs[20] = {};
    for (int q = 0; q < 6; ++q) {
      double local[3] = {points[q][0], points[q][1], points[q][2]};
      face_shape_derivs_tri(values, derivs, local, type);
      // Triangle derivatives fill 10 rows; the 16-row sum reads zeros past them.
      double padded[32] = {};
      for (int a = 0; a < 10; ++a) {
        padded[a] = derivs[a];
        // The second direction starts at row 10 in the triangle's array but at row 16 where the
        // sum expects it.
        padded[16 + a] = derivs[10 + a];
      }
      // The first three points share one weight and the last three the other, so the order of the
      // point table matters. The halved weights sum to 0.5, the area of a right triangle with unit
      // legs.
      area += measure(padded, 16) * 0.5 * (q < 3 ? 0.2233815f : 0.1099517f);
    }
  }
}
