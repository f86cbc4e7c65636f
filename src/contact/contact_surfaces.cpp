/*
 * Cuts exterior faces into contact triangles, places quadrature points on the faces and gives each
 * point to a triangle that contains it. The constant tables hold the triangles, local node
 * coordinates and triangle point rules by face type, while quadrilateral rules are products of
 * Gauss-Legendre rules built on first use. The set-up pass walks the contact faces in order,
 * rebuilds the point list when the exterior face changes, and tests the points against each
 * triangle in the face's local coordinates. It runs twice through the same tests, first to count
 * and then to store, so pass 2 needs segments that hold the count of pass 1. Nodes, faces, edges
 * and contact faces are numbered from 1, hence the "- 1" in the segment offsets.
 */
#include "contact/contact_surfaces.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "contact/contact_definitions.h"
#include "state/contact_state.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"

namespace {

// Material types whose elements fail by themselves.
constexpr int32_t self_failing_types[] = {20, 21, 26, 29, 31, 34, 36, 44};
// Material parameter of the damage model (counted from 1).
constexpr int32_t damage_type_word = 80;

// ---- triangles of each face type ---------------------------------------------

struct Triangles {
  // Rows of slots in use; the remaining rows are zero and must not be read as corners.
  int32_t count;
  // Positions in the face's node list, counted from 1, so slot_coords is read at the slot minus 1.
  int32_t slots[max_face_triangles][3];
};

// Indexed by the face type code, with an empty entry for 0. The corners run counterclockwise in
// local coordinates, which the inside test of prepare_contact_surfaces depends on.
constexpr Triangles face_triangles[7] = {
    {0, {}},
    {1, {{1, 2, 3}}},
    {2, {{2, 3, 1}, {4, 1, 3}}},
    {4, {{1, 4, 6}, {4, 2, 5}, {4, 5, 6}, {6, 5, 3}}},
    {8, {{1, 5, 8}, {9, 8, 5}, {2, 6, 5}, {9, 5, 6}, {9, 7, 8}, {4, 8, 7}, {9, 6, 7}, {3, 7, 6}}},
    {9,
     {{1, 4, 9}, {4, 5, 10}, {5, 2, 6}, {4, 10, 9}, {5, 6, 10}, {9, 10, 8}, {10, 6, 7}, {10, 7, 8},
      {8, 7, 3}}},
    {18,
     {{1, 5, 12}, {5, 13, 12}, {6, 14, 5}, {13, 5, 14}, {2, 7, 6}, {7, 14, 6}, {13, 16, 12},
      {11, 12, 16}, {14, 15, 13}, {16, 13, 15}, {7, 8, 14}, {15, 14, 8}, {11, 16, 10}, {4, 11, 10},
      {15, 9, 16}, {10, 16, 9}, {15, 8, 9}, {3, 9, 8}}},
};

// The reversed triangles a shell face adds.
constexpr int32_t shell_triangles[3][2][3] = {
    {}, {{3, 2, 1}, {}}, {{1, 3, 2}, {3, 1, 4}}};

constexpr double third = 1.0 / 3.0;
// Local coordinates of the node slots of each face type: area coordinates
// (L1, L2) on triangles, (s, t) on quadrilaterals.
constexpr double slot_coords[7][16][2] = {
    {},
    {{1, 0}, {0, 1}, {0, 0}},
    {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}},
    {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}},
    {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}},
    {{1, 0}, {0, 1}, {0, 0}, {2 * third, third}, {third, 2 * third}, {0, 2 * third}, {0, third},
     {third, 0}, {2 * third, 0}, {third, third}},
    {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-third, -1}, {third, -1}, {1, -third}, {1, third},
     {third, 1}, {-third, 1}, {-1, third}, {-1, -third}, {-third, -third}, {third, -third},
     {third, third}, {-third, third}},
};

// Reciprocal of the triangles per face type, as stored single values.
constexpr float triangle_share[7] = {0.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.11111111f, 0.055555555f};

// ---- point rules ---------------------------------------------------------------

struct TrianglePoint {
  float l1, l2, l3;
  float weight;
  // Face edges assigned to the point, 0 for none; build_face_points later swaps them for mesh edge
  // indices.
  int32_t e1, e2;
};

// Degree-6 rule of 12 points; L3 is given.
constexpr TrianglePoint rule12[12] = {
    {0.8738220f, 0.0630890f, 0.0630890f, 0.05084490f, 1, 3},
    {0.0630890f, 0.8738220f, 0.0630890f, 0.05084490f, 2, 1},
    {0.0630890f, 0.0630890f, 0.8738220f, 0.05084490f, 3, 2},
    {0.5014265f, 0.2492868f, 0.2492868f, 0.1167863f, 0, 0},
    {0.2492868f, 0.5014265f, 0.2492868f, 0.1167863f, 0, 0},
    {0.2492868f, 0.2492868f, 0.5014265f, 0.1167863f, 0, 0},
    {0.0531451f, 0.6365025f, 0.3103524f, 0.08285110f, 2, 0},
    {0.0531451f, 0.3103524f, 0.6365025f, 0.08285110f, 2, 0},
    {0.3103524f, 0.0531451f, 0.6365025f, 0.08285110f, 3, 0},
    {0.6365025f, 0.0531451f, 0.3103524f, 0.08285110f, 3, 0},
    {0.6365025f, 0.3103524f, 0.0531451f, 0.08285110f, 1, 0},
    {0.3103524f, 0.6365025f, 0.0531451f, 0.08285110f, 1, 0},
};

// 19-point rule; L3 = 1 - L1 - L2 (third field unused).
constexpr TrianglePoint rule19[19] = {
    {0.3333333f, 0.3333333f, 0, 0.09713580f, 0, 0}, {0.7974270f, 0.1012865f, 0, 0.03133470f, 2, 0},
    {0.1012865f, 0.7974270f, 0, 0.03133470f, 0, 0}, {0.1012865f, 0.1012865f, 0, 0.03133470f, 0, 0},
    {0.0597159f, 0.4701421f, 0, 0.07782754f, 2, 0}, {0.4701421f, 0.0597159f, 0, 0.07782754f, 3, 0},
    {0.4701421f, 0.4701421f, 0, 0.07782754f, 1, 0}, {0.5357953f, 0.2321023f, 0, 0.07964774f, 0, 0},
    {0.2321023f, 0.5357953f, 0, 0.07964774f, 0, 0}, {0.2321023f, 0.2321023f, 0, 0.07964774f, 0, 0},
    {0.9410383f, 0.0294809f, 0, 0.02557768f, 3, 1}, {0.0294809f, 0.9410383f, 0, 0.02557768f, 1, 2},
    {0.0294809f, 0.0294809f, 0, 0.02557768f, 2, 3}, {0.7384168f, 0.2321023f, 0, 0.04328354f, 1, 0},
    {0.7384168f, 0.0294809f, 0, 0.04328354f, 3, 0}, {0.2321023f, 0.7384168f, 0, 0.04328354f, 1, 0},
    {0.0294809f, 0.7384168f, 0, 0.04328354f, 2, 0}, {0.2321023f, 0.0294809f, 0, 0.04328354f, 3, 0},
    {0.0294809f, 0.2321023f, 0, 0.04328354f, 2, 0},
};

// Gauss-Legendre points (ascending) and weights on [-1, 1], as single values.
struct GaussRule {
  // Stays 0 for an order that was not built, so loops over such a rule form no points.
  int32_t order = 0;
  float x[48] = {};
  float w[48] = {};
};

GaussRule make_gauss_rule(int32_t order) {
  GaussRule rule;
  rule.order = order;
  for (int32_t i = 1; i <= order; ++i) {
    // Newton's method on the Legendre polynomial from the Chebyshev guess.
    double x = -std::cos(M_PI * (i - 0.25) / (order + 0.5));
    double derivative = 1.0;
    for (int32_t iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0, p1 = x;
      // Three-term recurrence: on exit p1 is the polynomial of the full order at x and p0 the one
      // below it. Order 1 skips the loop and keeps p1 = x.
      for (int32_t k = 2; k <= order; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // The derivative follows from the last two polynomials. The division by x * x - 1 holds
      // because the roots lie strictly inside (-1, 1).
      derivative = order * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1e-16) break;
    }
    rule.x[i - 1] = static_cast<float>(x);
    rule.w[i - 1] = static_cast<float>(2.0 / ((1.0 - x * x) * derivative * derivative));
  }
  return rule;
}

// The table is built once, at the first call, and initialization of a local static is thread-safe.
// Valid orders are those listed below, which must include every value quad_order can return for
// its callers.
const GaussRule& gauss_rule(int32_t order) {
  static const std::array<GaussRule, 49> rules = [] {
    std::array<GaussRule, 49> all{};
    for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 24, 48}) all[n] = make_gauss_rule(n);
    return all;
  }();
  return rules[order];
}

// Order of the quadrilateral rule along one direction.
int32_t quad_order(int32_t n) {
  // Rounds up to an order that gauss_rule has built: 15 becomes 18 and 20 becomes 24. Anything
  // above 24 gets 48, which is also the size of the rule's arrays.
  if (n <= 12) return n;
  if (n <= 18) return 18;
  if (n <= 24) return 24;
  return 48;
}

int64_t area_at(int32_t f) { return ip_csup_area + f - 1; }

const double* node_xyz(int32_t n) { return &ra[ip_node_coord + 3 * int64_t{n - 1}]; }

// Corner nodes of face edge k (1 to 4): corner k to corner k + 1, the last
// edge closing back to corner 1.
void face_edge_corners(const int32_t corners[4], int32_t corner_count, int32_t k, int32_t& a,
                       int32_t& b) {
  a = corners[k - 1];
  // The remainder closes the loop: on a triangle, edge 3 gives 3 % 3 = 0, which is corner 1; on a
  // quadrilateral, edge 4 does the same.
  b = corners[k % corner_count];
}

// Index of the mesh edge between nodes a and b among the edges of the
// face's first element; 0 when that element has no such edge.
int32_t element_edge_between(int32_t face, int32_t a, int32_t b) {
  const int32_t first = ia[ip_face_2 + face - 1];
  // ip_face_3 holds pairs of element number and family, and ip_face_2 gives the face's first pair.
  const int32_t element = ia[ip_face_3 + 2 * int64_t{first - 1}];
  const int32_t family = ia[ip_face_3 + 2 * int64_t{first - 1} + 1];
  // A family not named below keeps 0 edges, so the search returns 0 and the caller keeps its face
  // edge number.
  int32_t edges = 0;
  if (family == family_tetl || family == family_tetq || family == family_tetc) edges = 6;
  else if (family == family_hexl || family == family_hexq || family == family_hexc) edges = 12;
  else if (family >= family_pril && family <= family_pric) edges = 9;
  else if (family == family_shell) edges = 4;
  for (int32_t k = 1; k <= edges; ++k) {
    const int32_t edge = element_edge(k, element, family);
    if (edge <= 0) continue;
    const int32_t p = ia[edge_record(edge)], q = ia[edge_record(edge) + 1];
    // The mesh edge may run in either direction relative to the face.
    if ((p == a && q == b) || (p == b && q == a)) return edge;
  }
  return 0;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The points of exterior face e, with their face edge numbers replaced by
// the mesh edges of the face's first element where it has them.
void build_face_points(int32_t e, int32_t rule_level, std::vector<FacePoint>& points,
                       double& half_height) {
  const int64_t record = face_record(e);
  const int32_t type = ia[record + 4];
  int32_t corners[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
  const bool triangle = type == 1 || type == 3 || type == 5;
  // On triangles the rule level itself picks the rule: 1 gives 12 points, anything else 19.
  int32_t n_s = rule_level, n_t = rule_level;
  if (!triangle) {
    n_s = n_t = 1;
    // Level 2 adds points along the longer direction so that their spacing stays similar both
    // ways. A face of 4 by 1 gets n_s = 4 and n_t = 1, which makes 12 by 3 points for type 2.
    if (rule_level == 2) {
      double a = 0.0, b = 0.0;
      for (int32_t c = 0; c < 3; ++c) {
        // Difference of the summed corners of opposite sides, so a and b are twice the mean side
        // lengths; the factor cancels in the ratios below.
        const double u = node_xyz(corners[1])[c] + node_xyz(corners[2])[c] - node_xyz(corners[3])[c] -
                         node_xyz(corners[0])[c];
        const double v = node_xyz(corners[2])[c] + node_xyz(corners[3])[c] - node_xyz(corners[1])[c] -
                         node_xyz(corners[0])[c];
        a += u * u;
        b += v * v;
      }
      a = std::sqrt(a);
      b = std::sqrt(b);
      const double shorter = std::min(a, b);
      // A face collapsed in one direction keeps the multipliers 1, 1 instead of dividing by zero.
      if (shorter > 0.0) {
        n_s = static_cast<int32_t>(std::lround(a / shorter));
        n_t = static_cast<int32_t>(std::lround(b / shorter));
      }
    }
  }
  face_point_rule(type, n_s, n_t, points, half_height);
  const int32_t corner_count = triangle ? 3 : 4;
  for (FacePoint& point : points) {
    // Counts the replaced entries, because a mesh edge index and a leftover face edge number
    // cannot be told apart by value. The caller needs 2 here before it may look up both edges'
    // nodes.
    point.mesh_edges = 0;
    for (int32_t& edge : point.edges) {
      if (edge == 0) continue;
      int32_t a = 0, b = 0;
      face_edge_corners(corners, corner_count, edge, a, b);
      const int32_t found = element_edge_between(e, a, b);
      if (found != 0) {
        edge = found;
        ++point.mesh_edges;
      }
    }
  }
}

// A corner point of exterior face e whose neighbouring exterior face folds
// back (normals below -0.1 where the node normal already differs from the
// face normal) is marked as a sharp corner.
bool sharp_corner(int32_t e, int32_t edge1, int32_t edge2) {
  const int32_t a1 = ia[edge_record(edge1)], b1 = ia[edge_record(edge1) + 1];
  const int32_t a2 = ia[edge_record(edge2)], b2 = ia[edge_record(edge2) + 1];
  // The corner is the node the two edges share, so both arguments must be valid mesh edge indices
  // with a common node.
  const int32_t k = (a1 == a2 || a1 == b2) ? a1 : b1;
  const double* face_normal = &ra[ip_face_norm + 3 * int64_t{e - 1}];
  // With unit normals, 0.9 is an angle of about 26 degrees. This cheap test comes first and spares
  // most flat regions the face search below.
  if (dot(&ra[ip_node_norm + 3 * int64_t{k - 1}], face_normal) >= 0.9) return false;
  // Room for all faces of the mesh, since the number meeting at the node is not known before the
  // call.
  std::vector<int32_t> faces(static_cast<size_t>(n_faces) + 1);
  int32_t count = 0;
  node_faces(k, faces.data(), count);
  // Face e itself cannot lower this. Faces at right angles give 0, so a plain cube corner is not
  // marked; -0.1 needs normals about 96 degrees apart.
  double smallest = 1.0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t other = faces[static_cast<size_t>(i)];
    if (ia[ip_face_ext + other - 1] == 0) continue;
    smallest = std::min(smallest, dot(&ra[ip_face_norm + 3 * int64_t{other - 1}], face_normal));
  }
  return smallest < -0.1;
}

}  // namespace

int32_t split_face_into_contact_faces(int32_t face_type, int32_t family,
                                      int32_t slots[max_face_triangles][3],
                                      double local[max_face_triangles][3][2],
                                      double pair[max_face_triangles][2]) {
  // Also keeps the type within the bounds of the tables indexed below.
  if (face_type < 1 || face_type > 6) return 0;
  int32_t count = 0;
  const auto add = [&](const int32_t* corners) {
    for (int32_t c = 0; c < 3; ++c) {
      slots[count][c] = corners[c];
      local[count][c][0] = slot_coords[face_type][corners[c] - 1][0];
      local[count][c][1] = slot_coords[face_type][corners[c] - 1][1];
    }
    pair[count][0] = 1.0;
    pair[count][1] = 0.0;
    ++count;
  };
  const Triangles& table = face_triangles[face_type];
  for (int32_t t = 0; t < table.count; ++t) add(table.slots[t]);
  // The type code doubles as the number of reversed triangles: 1 for a three-node shell face, 2
  // for a four-node one. Their opposite corner order gives the opposite normal, so the shell has a
  // contact face on each side.
  if (family == family_shell && face_type <= 2)
    for (int32_t t = 0; t < face_type; ++t) add(shell_triangles[face_type][t]);
  return count;
}

int32_t part_can_erode(int32_t part) {
  const int32_t type = part_material_type(part);
  // A rigid part skips the damage and erosion settings, but its type is still compared with the
  // self-failing list.
  if (type != material_type_rigid) {
    const int64_t material = part_material(part);
    const double damage = ra[ip_mat_parm + (material - 1) * mat_parm_width + damage_type_word - 1];
    // The slots count from 1, hence the final - 1. The erosion step must be positive to count,
    // while the other two settings count at any non-zero value.
    const int64_t row = ip_part_rdata + int64_t{part - 1} * part_rdata_width - 1;
    if (std::lround(damage) != 0 || ra[row + part_slot_erosion_step] > 0.0 ||
        ra[row + part_slot_erosion_strain] != 0.0 || ra[row + part_slot_volumetric_erosion] != 0.0)
      return 1;
  }
  for (const int32_t t : self_failing_types)
    if (type == t) return 1;
  return 0;
}

void face_point_rule(int32_t face_type, int32_t n_s, int32_t n_t, std::vector<FacePoint>& points,
                     double& half_height) {
  // Clearing first means that an unknown face type returns an empty list and a half height of 0.
  points.clear();
  // For example 4 * 0.5 = 2 for type 2 and 4 * 0.125 = 0.5 for type 4.
  half_height = face_type >= 1 && face_type <= 6 ? 4.0 * triangle_share[face_type] : 0.0;
  if (face_type == 1 || face_type == 3 || face_type == 5) {
    if (n_s == 1) {
      for (const TrianglePoint& p : rule12) {
        FacePoint point;
        point.xi[0] = p.l1;
        point.xi[1] = p.l2;
        point.xi[2] = p.l3;
        point.weight = p.weight;
        point.edges[0] = p.e1;
        point.edges[1] = p.e2;
        points.push_back(point);
      }
    } else {
      for (const TrianglePoint& p : rule19) {
        FacePoint point;
        point.xi[0] = p.l1;
        point.xi[1] = p.l2;
        // Formed in double precision so that the three coordinates add up to 1 more closely than
        // rounded table values would.
        point.xi[2] = 1.0 - double{p.l1} - double{p.l2};
        point.weight = p.weight;
        point.edges[0] = p.e1;
        point.edges[1] = p.e2;
        points.push_back(point);
      }
    }
    return;
  }
  if (face_type != 2 && face_type != 4 && face_type != 6) return;
  // Base number of points per direction, multiplied by n_s or n_t. Type 2 with n_s = 5 and n_t = 1
  // asks for 15 and 3, which become orders 18 and 3, or 54 points.
  const int32_t g = face_type == 6 ? 4 : 3;
  const GaussRule& along_s = gauss_rule(quad_order(n_s * g));
  const GaussRule& along_t = gauss_rule(quad_order(n_t * g));
  const int32_t h = along_s.order, m = along_t.order;
  for (int32_t i = 1; i <= h; ++i) {
    for (int32_t j = 1; j <= m; ++j) {
      FacePoint point;
      point.xi[0] = along_s.x[i - 1];
      point.xi[1] = along_t.x[j - 1];
      // The weights of each direction add up to 2, so the products add up to 4 and the factor 0.25
      // brings the face total to 1.
      point.weight = 0.25 * double{along_s.w[i - 1]} * double{along_t.w[j - 1]};
      // The outermost rows of points stand for the edges: s = -1 is edge 4, s = 1 edge 2, t = -1
      // edge 1 and t = 1 edge 3. With at least 3 points per direction no point is in both the
      // first and last row, so two entries suffice.
      int32_t edge_count = 0;
      if (i == 1) point.edges[edge_count++] = 4;
      if (i == h) point.edges[edge_count++] = 2;
      if (j == 1) point.edges[edge_count++] = 1;
      if (j == m && edge_count < 2) point.edges[edge_count++] = 3;
      points.push_back(point);
    }
  }
}

// The node order sets the direction: (1,0,0), (0,1,0), (0,0,0) gives the normal (0,0,1) and area
// 0.5, and swapping two nodes flips the normal. Nodes on one line give a zero normal and zero
// area.
void contact_face_area_normal(int32_t n1, int32_t n2, int32_t n3, double normal[3], double& area) {
  const double* x1 = node_xyz(n1);
  const double* x2 = node_xyz(n2);
  const double* x3 = node_xyz(n3);
  const double a[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
  const double b[3] = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
  normal[0] = a[1] * b[2] - a[2] * b[1];
  normal[1] = a[2] * b[0] - a[0] * b[2];
  normal[2] = a[0] * b[1] - a[1] * b[0];
  const double length = std::sqrt(dot(normal, normal));
  if (length > 0.0)
    for (int32_t c = 0; c < 3; ++c) normal[c] /= length;
  area = 0.5 * length;
}

void prepare_contact_surfaces(int32_t pass, int64_t& point_count) {
  // Start of a running pointer table counted from 1: the points of contact face f are ptr[f - 1]
  // up to ptr[f] - 1, counting the table's entries from 0.
  if (pass == 2) ia[ip_csup_ptr_pene] = 1;
  if (pass == 1) check_duplicate_contact_ids();
  const int32_t rule_level = analysis_type == analysis_ballistic || analysis_type == analysis_accurate ||
                                   analysis_type == analysis_test
                               ? 2
                               : 1;
  for (int32_t f = 1; f <= n_contact_faces; ++f) {
    const int64_t conn = ip_csup_conn + 3 * int64_t{f - 1};
    double normal[3], area = 0.0;
    contact_face_area_normal(ia[conn], ia[conn + 1], ia[conn + 2], normal, area);
    if (pass == 2) sa[area_at(f)] = static_cast<float>(area);
  }
  int64_t p_count = 0;
  std::vector<FacePoint> points;
  std::vector<char> given_out;
  double half_height = 0.0;
  int32_t previous_face = 0;
  for (int32_t f = 1; f <= n_contact_faces; ++f) {
    const int32_t e = ia[ip_csup_face + f - 1];
    // The flags in given_out last while e stays the same, so the contact faces of one exterior
    // face must follow each other; otherwise its points would be handed out again.
    if (e != previous_face) {
      build_face_points(e, rule_level, points, half_height);
      given_out.assign(points.size(), 0);
      previous_face = e;
    }
    const float* parloc = &sa[ip_csup_parloc + 6 * int64_t{f - 1}];
    const double corner[3][2] = {{parloc[0], parloc[1]}, {parloc[2], parloc[3]}, {parloc[4], parloc[5]}};
    const double height = 2.0 * half_height;
    // Inward edge normals of the triangle in the face's local coordinates,
    // scaled by the face type's height: B -> C, C -> A, A -> B.
    double edge_normal[3][2];
    const int32_t from[3] = {1, 2, 0}, to[3] = {2, 0, 1};
    for (int32_t k = 0; k < 3; ++k) {
      const double* u = corner[from[k]];
      const double* v = corner[to[k]];
      const double length2 = (v[0] - u[0]) * (v[0] - u[0]) + (v[1] - u[1]) * (v[1] - u[1]);
      // A zero-length edge gets a zero normal and so excludes no point.
      const double scale = length2 > 0.0 ? height / length2 : 0.0;
      // This is the left-hand normal of u -> v, inward for counterclockwise corners. Clockwise
      // corners turn all three outward, so a reversed triangle takes no points.
      edge_normal[k][0] = scale * (u[1] - v[1]);
      edge_normal[k][1] = scale * (v[0] - u[0]);
    }
    for (size_t q = 0; q < points.size(); ++q) {
      // A point on a side shared by two triangles passes both tests; the first triangle keeps it,
      // so its weight counts once.
      if (given_out[q] != 0) continue;
      const FacePoint& point = points[q];
      bool inside = true;
      for (int32_t k = 0; k < 3 && inside; ++k) {
        const double* base = corner[from[k]];
        const double d = (point.xi[0] - base[0]) * edge_normal[k][0] + (point.xi[1] - base[1]) * edge_normal[k][1];
        // The tolerance keeps rounding from losing points on a shared side. For corners (1,-1),
        // (1,1), (-1,-1) with height 4, edge B -> C has the normal (1,-1), so d = s - t and points
        // on the diagonal are accepted.
        inside = d >= -1e-4;
      }
      if (!inside) continue;
      given_out[q] = 1;
      ++p_count;
      // Pass 1 stops here, after the same tests and flags as pass 2, which keeps the two counts
      // equal.
      if (pass != 2) continue;
      const int64_t p = p_count - 1;
      for (int32_t c = 0; c < 3; ++c) ra[ip_csup_xi + 3 * p + c] = point.xi[c];
      ra[ip_csup_qw + p] = point.weight;
      ia[ip_csup_p2e + 2 * p] = point.edges[0];
      ia[ip_csup_p2e + 2 * p + 1] = point.edges[1];
      // Only edges found in the edge table name their nodes; a face edge
      // number kept in their place is not an edge index.
      if (ia[ip_face_ext + e - 1] != 0 && point.mesh_edges == 2 &&
          sharp_corner(e, point.edges[0], point.edges[1])) {
        // The pair (-1, 0) replaces the edge indices at a sharp corner, so readers of ip_csup_p2e
        // must check the sign before using an entry as an edge.
        ia[ip_csup_p2e + 2 * p] = -1;
        ia[ip_csup_p2e + 2 * p + 1] = 0;
      }
    }
    // Written for a contact face without points too, which then has an empty range.
    if (pass == 2) ia[ip_csup_ptr_pene + f] = static_cast<int32_t>(p_count + 1);
  }
  point_count = p_count;
}
