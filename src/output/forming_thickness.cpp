/*
 * Measures the thickness of a sheet modelled with hexahedra and prisms and derives the thinning at
 * its nodes. element_thin_direction first picks the local direction that crosses the sheet in each
 * element; face_node_values then follows the node lines in that direction and measures them along
 * the sheet normal. node_values_from_ids clears and refills the initial thickness, so it has to
 * come before the face_node_values call that completes those values. The line tables depend only
 * on family and direction, and are built once and reused.
 */
#include "output/forming_thickness.h"

#include <algorithm>
#include <cmath>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "maths/solid_shape.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"
#include "output/result_output.h"
#include "report/input_errors.h"
#include "state/family_codes.h"
#include "state/step_state.h"

namespace {

constexpr int32_t sheet_families[6] = {2, 4, 6, 7, 8, 9};

// Gives the address of the family's segment offset. Null marks a family without sheet directions,
// which forming_node_lines uses as its check; the other callers dereference the result directly
// and so may pass only the families in sheet_families.
int64_t* direction_segment(int32_t family) {
  switch (family) {
    case family_hexl: return &ip_hexl_forming_dir;
    case family_hexq: return &ip_hexq_forming_dir;
    case family_hexc: return &ip_hexc_forming_dir;
    case family_pril: return &ip_pril_forming_dir;
    case family_priq: return &ip_priq_forming_dir;
    case family_pric: return &ip_pric_forming_dir;
    default: return nullptr;
  }
}

// Relies on the three prism families having the highest family codes.
bool is_prism(int32_t family) { return family >= family_pril; }

// The pair of local faces that direction d joins.
void face_pair(int32_t family, int32_t d, int32_t& a, int32_t& b) {
  // For a hexahedron, directions 1, 2 and 3 give the faces 1 and 2, 3 and 4, 5 and 6. A prism has
  // the single pair 4 and 5.
  a = is_prism(family) ? 4 : 2 * d - 1;
  b = is_prism(family) ? 5 : 2 * d;
}

// Local coordinates of every node of the family (hexahedra xi, eta, zeta;
// prisms three area coordinates and zeta), found as the grid point where
// the node's shape function is 1.
void node_locals(int32_t family, double (&pos)[64][4]) {
  const int order = family_degree(family);
  const int n = family_node_count(family);
  double line[4], values[64];
  // Evenly spaced grid positions: degree 3 gives -1, -1/3, 1/3 and 1.
  for (int i = 0; i <= order; ++i) line[i] = -1.0 + 2.0 * i / order;
  for (int i = 0; i <= order; ++i)
    for (int j = 0; j <= order; ++j)
      for (int k = 0; k <= order; ++k) {
        double local[4];
        if (is_prism(family)) {
          // Such a point lies outside the triangle, as its third area coordinate would be
          // negative.
          if (i + j > order) continue;
          const double m = order;
          local[0] = i / m;
          local[1] = j / m;
          local[2] = (order - i - j) / m;
          local[3] = line[k];
        } else {
          local[0] = line[i];
          local[1] = line[j];
          local[2] = line[k];
          local[3] = 0.0;
        }
        // A node's own shape function is 1 at the node and the others are 0, so the 0.5 threshold
        // finds the match in spite of rounding.
        element_shape(local, family, values);
        for (int a = 0; a < n; ++a)
          if (values[a] > 0.5) std::copy(local, local + 4, pos[a]);
      }
}

// A count of -1 means not built yet. The sizes fit the largest case, a cubic hexahedron with 4 x 4
// lines of 4 nodes each.
struct LineTable {
  int32_t count = -1;
  int32_t nodes[16][4] = {};
  int32_t length[16] = {};
};

// Built on first use: [family][direction].
LineTable line_tables[10][4];

const LineTable& lines_of(int32_t family, int32_t d) {
  LineTable& t = line_tables[family][d];
  if (t.count >= 0) return t;
  double pos[64][4] = {};
  node_locals(family, pos);
  const int n = family_node_count(family);
  // The coordinate along the line, and the two that pick the line.
  const int along = is_prism(family) ? 3 : d - 1;
  // For a hexahedron with d = 2 these are coordinates 0 and 2. For a prism the first two area
  // coordinates are enough, because the third follows from them.
  int other[2], o = 0;
  for (int c = 0; c < (is_prism(family) ? 2 : 3); ++c)
    if (c != along) other[o++] = c;
  int32_t face_a = 0, face_b = 0;
  face_pair(family, d, face_a, face_b);
  // Lines are sorted by distance from this coordinate, so the order comes out right whichever end
  // of the range the first face lies on.
  const double start = pos[local_face_corners(family, face_a)[0] - 1][along];
  t.count = 0;
  bool taken[64] = {};
  for (int a = 0; a < n; ++a) {
    if (taken[a]) continue;
    int32_t members[4];
    int m = 0;
    for (int b = a; b < n; ++b) {
      // Nodes with the same two cross coordinates form one line. Neighbouring grid positions are
      // at least 1/3 apart, so 1e-9 only absorbs rounding.
      if (taken[b] || std::fabs(pos[b][other[0]] - pos[a][other[0]]) > 1e-9 ||
          std::fabs(pos[b][other[1]] - pos[a][other[1]]) > 1e-9)
        continue;
      taken[b] = true;
      if (m < 4) members[m++] = b;
    }
    // From the end on the first face to the end on the second.
    for (int i = 1; i < m; ++i)
      for (int j = i; j > 0 && std::fabs(pos[members[j]][along] - start) <
                                   std::fabs(pos[members[j - 1]][along] - start);
           --j)
        std::swap(members[j], members[j - 1]);
    // The indices here count from 0, while local node numbers count from 1.
    for (int k = 0; k < m; ++k) t.nodes[t.count][k] = members[k] + 1;
    t.length[t.count] = m;
    ++t.count;
  }
  return t;
}

// 1: the face has one owner (outside of the sheet); -1: two owners of
// different parts; 0 otherwise.
int32_t face_class(int32_t face) {
  if (face == 0) return 0;
  // Consecutive entries bound the face's range in the owner list, so their difference is the
  // number of owners. Each owner is stored as a pair of element and family.
  const int32_t first = ia[ip_face_2 + face - 1], after = ia[ip_face_2 + face];
  if (after - first == 1) return 1;
  if (after - first != 2) return 0;
  const int32_t* owner = ia + ip_face_3 + 2 * int64_t{first - 1};
  return element_part(owner[0], owner[1]) != element_part(owner[2], owner[3]) ? -1 : 0;
}

void face_centroid(int32_t face, double c[3]) {
  const int64_t record = face_record(face);
  // A zero fourth node marks a triangular face.
  const int32_t corners = ia[record + 3] != 0 ? 4 : 3;
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    for (int k = 0; k < corners; ++k) sum += ra[ip_node_coord + 3 * int64_t{ia[record + k] - 1} + i];
    c[i] = sum / corners;
  }
}

// Centroid distance of the pair of local faces, 1e20 when the pair does not
// qualify (both on a sheet boundary, at least one on the outside).
double pair_distance(int32_t element, int32_t family, int32_t fa, int32_t fb) {
  const int32_t a = element_face(fa, element, family), b = element_face(fb, element, family);
  const int32_t ca = face_class(a), cb = face_class(b);
  // A face inside one part has class 0 and rules the pair out. Two part boundaries (-1 and -1) do
  // not qualify either, since one face has to be on the outside.
  if (ca == 0 || cb == 0 || (ca != 1 && cb != 1)) return 1e20;
  double pa[3], pb[3];
  face_centroid(a, pa);
  face_centroid(b, pb);
  const double d[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
  return std::sqrt(dot3(d, d));
}

// Unit normal of the face at the node's place in it; for the quadratic
// and cubic hexahedra the place is drawn towards the face centre.
void normal_at_node(int32_t face, int32_t node, bool shrink, double n[3]) {
  double local[3];
  face_node_local_coords(face, node, local);
  // A corner at (1, 1) is evaluated at (0.7, 0.7).
  if (shrink) {
    local[0] *= 0.7;
    local[1] *= 0.7;
  }
  face_normal_at_point(face, local, n);
  double length = 0.0;
  normalize3(n, length);
}

const double* node_normal(int32_t node) { return ra + ip_node_norm + 3 * int64_t{node - 1}; }

}  // namespace

int32_t forming_node_lines(int32_t family, int32_t d, int32_t lines[16][4], int32_t length[16]) {
  // Prisms accept only d = 1. On a refusal the output arrays are left untouched.
  if (direction_segment(family) == nullptr || d < 1 || d > (is_prism(family) ? 1 : 3)) return 0;
  const LineTable& t = lines_of(family, d);
  for (int l = 0; l < t.count; ++l) {
    length[l] = t.length[l];
    for (int k = 0; k < 4; ++k) lines[l][k] = t.nodes[l][k];
  }
  return t.count;
}

void element_thin_direction() {
  for (int32_t family : sheet_families) {
    const int32_t count = element_count[family];
    int32_t* direction = ia + *direction_segment(family);
    for (int32_t e = 1; e <= count; ++e) {
      // Prisms fill only the first entry; the others keep 1e20 and cannot win the minimum.
      double length[3] = {1e20, 1e20, 1e20};
      for (int32_t d = 1; d <= (is_prism(family) ? 1 : 3); ++d) {
        int32_t fa = 0, fb = 0;
        face_pair(family, d, fa, fb);
        length[d - 1] = pair_distance(e, family, fa, fb);
      }
      // For a lone brick of 10 x 10 x 1 with the short side along direction 3, the distances are
      // 10, 10 and 1 and direction 3 is stored. The exact comparison below works because t is a
      // copy of one of the three.
      const double t = std::min({length[0], length[1], length[2]});
      if (t >= 1e10) continue;
      // Ties go to the higher direction.
      for (int32_t d = 3; d >= 1; --d)
        if (length[d - 1] == t) {
          direction[e - 1] = d;
          break;
        }
    }
  }
}

void node_values_from_ids() {
  // The initial thickness is the second of the three arrays, after the current one.
  float* initial = sa + ip_forming_thick + n_nodes;
  std::fill(initial, initial + n_nodes, 0.0f);
  const int32_t entries = command_count[command_initial_thickness];
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t node = node_u2i(entry_int(command_initial_thickness, k, 1), 0);
    if (node == 0) {
      input_error(command_initial_thickness, k, 1, 0, message_invalid_node, 1);
      continue;
    }
    // If several entries name the same node, the last one stays.
    initial[node - 1] = static_cast<float>(entry_real(command_initial_thickness, k, 1));
  }
}

void face_node_values(int32_t first) {
  const int64_t n = n_nodes;
  float* current = sa + ip_forming_thick;
  float* initial = current + n;
  float* thinning = initial + n;
  // The initial array is not cleared here, because it holds the input values or those kept from an
  // earlier call.
  std::fill(current, current + n, 0.0f);
  std::fill(thinning, thinning + n, 0.0f);
  for (int32_t family : sheet_families) {
    const int32_t count = element_count[family];
    if (count == 0) continue;
    const int32_t* direction = ia + *direction_segment(family);
    const bool shrink = family == family_hexq || family == family_hexc;
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t d = direction[e - 1];
      // Elements without a sheet direction and failed elements add no thickness.
      if (d == 0 || element_fail_get(e, family) == 1) continue;
      int32_t fa = 0, fb = 0;
      face_pair(family, d, fa, fb);
      const int32_t face_a = element_face(fa, e, family), face_b = element_face(fb, e, family);
      const LineTable& t = lines_of(family, d);
      for (int l = 0; l < t.count; ++l) {
        const int32_t a = element_node(e, family, t.nodes[l][0]);
        const int32_t b = element_node(e, family, t.nodes[l][t.length[l] - 1]);
        const double* xa = ra + ip_node_coord + 3 * int64_t{a - 1};
        const double* xb = ra + ip_node_coord + 3 * int64_t{b - 1};
        const double v[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
        double na[3], nb[3];
        normal_at_node(face_a, a, shrink, na);
        normal_at_node(face_b, b, shrink, nb);
        // Measures how well the stored node normals agree with the face normals. It has to come
        // before nb is turned round below, or the sign of pb would change.
        const double pa = dot3(node_normal(a), na), pb = dot3(node_normal(b), nb);
        // The two normals should point away from each other, so that na - nb adds them up: (0, 0,
        // 1) - (0, 0, -1) = (0, 0, 2), which is then normalized.
        if (dot3(na, nb) > 0.0)
          for (double& c : nb) c = -c;
        double normal[3];
        // The stored node normals are used only if both agree with their faces; at an edge, for
        // example, one may lean too far, and then the face normals decide.
        for (int i = 0; i < 3; ++i)
          normal[i] = pa < 0.5 || pb < 0.5 ? na[i] - nb[i] : node_normal(a)[i] - node_normal(b)[i];
        double length = 0.0;
        normalize3(normal, length);
        // Only the part along the normal counts: a line (0.1, 0, 1) with normal (0, 0, 1) gives 1,
        // not its full length of about 1.005.
        const float h = static_cast<float>(std::fabs(dot3(v, normal)));
        // The end-to-end thickness goes to the interior nodes too. Where elements share a node,
        // the last line written wins; nothing is averaged.
        for (int k = 0; k < t.length[l]; ++k) current[element_node(e, family, t.nodes[l][k]) - 1] = h;
      }
    }
  }
  // Must come before the thinning loop, which divides by the initial value. A node filled here
  // starts with a thinning of 0.
  if (first == 1)
    for (int64_t i = 0; i < n; ++i)
      if (initial[i] == 0.0f) initial[i] = current[i];
  const int32_t* free_node = ia + ip_node_free;
  const int32_t* rigid_node = ia + ip_forming_rigid;
  for (int64_t i = 0; i < n; ++i) {
    if (rigid_node[i] != 0) {
      current[i] = initial[i] = thinning[i] = 0.0f;
    } else if (initial[i] == 0.0f) {
      // Avoids a division by zero; the thinning stays at the 0 set above.
      continue;
    } else if (free_node[i] != 0) {
      current[i] = initial[i] = thinning[i] = 0.0f;
    } else {
      // An initial 1.0 and a current 0.8 give 20 percent; a thickened sheet gives a negative
      // value.
      thinning[i] = static_cast<float>((1.0f - current[i] / initial[i]) * 100.0f);
    }
  }
}

void write_results_on_gpu_error() {
  // The request has to be set before the scheduler runs, as it is what asks for the output.
  output_request = 1;
  result_output_step(ResultOutput::step_end);
}
