/*
 * Moves the edge, face and interior nodes of 64-node hexahedra and 40-node prisms after a trim has
 * moved some of their corners. Both reshape functions work on a local copy of the trial positions:
 * they place nodes straight between the corners, pull flagged exterior nodes onto nearby exterior
 * faces, space the inner nodes evenly again and write the result back. A local flag of 1 marks a
 * node that may move; flags start at the projected corners and spread to the nodes that depend on
 * them. The corners must therefore be moved and marked as projected first. Elements share the
 * trial array, so each one starts from what earlier ones left on common nodes.
 */
#include "mesh_edit/trim_reshape.h"

#include <bit>
#include <cmath>

#include "database/face_queries.h"
#include "maths/vector_routines.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/surface_projection.h"

namespace {

// Corner k (0-based) as three bits: x, y and z on the upper side.
constexpr int32_t corner_bits[8] = {0b000, 0b001, 0b011, 0b010, 0b100, 0b101, 0b111, 0b110};

// Weighted sum of the rows of x named by the 1-based numbers in corners. The weights are not
// normalised here, so callers pass sets that add up to 1.
void mix(double* out, const double (*x)[3], const int32_t* corners, const double* weights,
         int32_t count) {
  for (int i = 0; i < 3; ++i) {
    double s = 0.0;
    for (int32_t k = 0; k < count; ++k) s += weights[k] * x[corners[k] - 1][i];
    out[i] = s;
  }
}

// Per axis, the sixteen lines of nodes along it: end node, end node, inner
// node a third from the first end, inner node a third from the second.
constexpr int32_t axis_lines[3][16][4] = {{{1, 2, 9, 10},
                                           {16, 11, 49, 52},
                                           {15, 12, 50, 51},
                                           {4, 3, 14, 13},
                                           {25, 27, 41, 42},
                                           {33, 37, 57, 58},
                                           {36, 38, 60, 59},
                                           {31, 29, 45, 48},
                                           {26, 28, 44, 43},
                                           {34, 40, 61, 62},
                                           {35, 39, 64, 63},
                                           {32, 30, 46, 47},
                                           {5, 6, 17, 18},
                                           {24, 19, 53, 54},
                                           {23, 20, 56, 55},
                                           {8, 7, 22, 21}},
                                          {{1, 4, 16, 15},
                                           {9, 14, 49, 50},
                                           {10, 13, 52, 51},
                                           {2, 3, 11, 12},
                                           {25, 31, 33, 36},
                                           {41, 45, 57, 60},
                                           {42, 48, 58, 59},
                                           {27, 29, 37, 38},
                                           {26, 32, 34, 35},
                                           {44, 46, 61, 64},
                                           {43, 47, 62, 63},
                                           {28, 30, 40, 39},
                                           {5, 8, 24, 23},
                                           {17, 22, 53, 56},
                                           {18, 21, 54, 55},
                                           {6, 7, 19, 20}},
                                          {{1, 5, 25, 26},
                                           {9, 17, 41, 44},
                                           {10, 18, 42, 43},
                                           {2, 6, 27, 28},
                                           {16, 24, 33, 34},
                                           {49, 53, 57, 61},
                                           {52, 54, 58, 62},
                                           {11, 19, 37, 40},
                                           {15, 23, 36, 35},
                                           {50, 56, 60, 64},
                                           {51, 55, 59, 63},
                                           {12, 20, 38, 39},
                                           {4, 8, 31, 32},
                                           {14, 22, 45, 46},
                                           {13, 21, 48, 47},
                                           {3, 7, 29, 30}}};

}  // namespace

// Puts the flagged inner nodes of the sixteen lines along one axis back at the thirds between
// their line's ends. Within one axis no end node is also an inner node, so the order of the lines
// does not matter. With ends at 0 and 3 the inner nodes land on 1 and 2.
void hexc_straighten_lines(double (*x)[3], const int32_t* flags, int32_t axis) {
  // The table has rows for axes 1 to 3 only; any other value leaves x as it is.
  if (axis < 1 || axis > 3) return;
  for (const auto& line : axis_lines[axis - 1]) {
    const double* a = x[line[0] - 1];
    const double* b = x[line[1] - 1];
    if (flags[line[2] - 1] == 1)
      for (int i = 0; i < 3; ++i) x[line[2] - 1][i] = (2.0 * a[i] + b[i]) / 3.0;
    if (flags[line[3] - 1] == 1)
      for (int i = 0; i < 3; ++i) x[line[3] - 1][i] = (a[i] + 2.0 * b[i]) / 3.0;
  }
}

// Places nodes from the eight corners alone, reading corner flags and setting those of the nodes
// it moves. Edge k owns nodes 2k+7 and 2k+8 (edge 1: 9 and 10, edge 12: 31 and 32), face j owns
// 4j+29 to 4j+32 (33 to 56 in all), and 57 to 64 lie inside.
void hexc_place_straight_nodes(double (*x)[3], int32_t* flags) {
  for (int32_t k = 1; k <= 12; ++k) {
    const int32_t* ends = hex_edge_corners[k - 1];
    // An edge with neither corner flagged keeps its nodes, so a curved edge away from the cut is
    // not flattened.
    if (flags[ends[0] - 1] == 0 && flags[ends[1] - 1] == 0) continue;
    const double near_first[2] = {2.0 / 3.0, 1.0 / 3.0}, near_second[2] = {1.0 / 3.0, 2.0 / 3.0};
    mix(x[2 * k + 6], x, ends, near_first, 2);
    mix(x[2 * k + 7], x, ends, near_second, 2);
    flags[2 * k + 6] = flags[2 * k + 7] = 1;
  }
  for (int32_t j = 1; j <= 6; ++j) {
    const int32_t* c = hex_face_corners[j - 1];
    if (flags[c[0] - 1] == 0 && flags[c[1] - 1] == 0 && flags[c[2] - 1] == 0 &&
        flags[c[3] - 1] == 0)
      continue;
    for (int32_t m = 0; m < 4; ++m) {
      // Nearest corner first, then its two neighbours around the face, then the opposite one, to
      // match the bilinear weights 4/9, 2/9, 2/9 and 1/9. This relies on the face's corners being
      // listed in ring order.
      const int32_t corners[4] = {c[m], c[(m + 1) % 4], c[(m + 3) % 4], c[(m + 2) % 4]};
      const double weights[4] = {4.0 / 9.0, 2.0 / 9.0, 2.0 / 9.0, 1.0 / 9.0};
      const int32_t node = 4 * j + 28 + m + 1;
      mix(x[node - 1], x, corners, weights, 4);
      flags[node - 1] = 1;
    }
  }
  const int32_t all[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Trilinear weights at the third points: the number of differing bits counts the axes on which
  // two corners differ, and each halves the weight. One corner gets 8/27, three get 4/27, three
  // 2/27 and one 1/27, which add up to 1. The interior nodes are placed and flagged without a test
  // of the corner flags.
  for (int32_t k = 0; k < 8; ++k) {
    double weights[8];
    for (int32_t l = 0; l < 8; ++l)
      weights[l] =
          (8 >> std::popcount(static_cast<unsigned>(corner_bits[k] ^ corner_bits[l]))) / 27.0;
    mix(x[56 + k], x, all, weights, 8);
    flags[56 + k] = 1;
  }
}

// Chooses the axis whose lines are straightened at the end. An axis whose two faces are both
// exterior wins, as in a sheet one element thick; if several qualify, the highest number is taken.
// Otherwise it is the axis best aligned with n.
int32_t hexc_trim_axis(const int32_t face_exterior[6], const double (*x)[3], const double n[3]) {
  int32_t axis = 0;
  for (int32_t b = 1; b <= 3; ++b)
    if (face_exterior[2 * b - 2] == 1 && face_exterior[2 * b - 1] == 1) axis = b;
  if (axis != 0) return axis;
  // Corners on the lower side of each axis minus those on the upper side.
  double best = -1.0;
  for (int32_t b = 1; b <= 3; ++b) {
    double a[3] = {0.0, 0.0, 0.0}, len = 0.0;
    for (int32_t k = 0; k < 8; ++k) {
      const double sign = (corner_bits[k] >> (b - 1) & 1) != 0 ? -1.0 : 1.0;
      for (int i = 0; i < 3; ++i) a[i] += sign * x[k][i];
    }
    // The summed difference is four times the mean edge along the axis, so it is scaled to unit
    // length to compare directions and not edge lengths. For a unit cube and axis 1 it goes from
    // (-4, 0, 0) to (-1, 0, 0). The length of n scales all three values alike and needs no such
    // step.
    normalize3(a, len);
    const double along = std::fabs(dot3(a, n));
    // With equal alignment the later axis replaces the earlier one.
    if (along >= best) {
      best = along;
      axis = b;
    }
  }
  return axis;
}

namespace {

// The exterior faces around the element's corners not yet taken by this
// element, each marked with the element's index as it is taken.
int32_t candidate_faces(int32_t element, const int32_t* nodes, int32_t corners,
                        const TrimReshapeArrays& a, int32_t* faces, int32_t room) {
  int32_t count = 0;
  for (int32_t c = 0; c < corners; ++c) {
    const int32_t node = nodes[c];
    for (int32_t p = a.node_face_ptr[node - 1]; p < a.node_face_ptr[node]; ++p) {
      const int32_t f = a.node_face_list[p - 1];
      // A face met again from another corner already carries this element's index and is passed
      // over. Since the mark is an index and not a yes/no flag, an element with a different index
      // can take the face without the array being cleared in between.
      if (a.face_ext[f - 1] == 0 || a.marks[f - 1] == element) continue;
      a.marks[f - 1] = element;
      // Faces beyond the room are marked but not stored, so the count returned never exceeds room.
      if (count < room) faces[count++] = f;
    }
  }
  return count;
}

// The three reals of 1-based item k; the offset is multiplied in 64 bits so that large meshes do
// not overflow it.
const double* at3(const double* v, int32_t k) { return v + 3 * int64_t{k - 1}; }

bool any_projected(const int32_t* nodes, int32_t corners, const int32_t* projected) {
  for (int32_t c = 0; c < corners; ++c)
    if (projected[nodes[c] - 1] != 0) return true;
  return false;
}

// Normalises a copy, because normalize3 works in place and n must stay as the caller gave it.
void unit_direction(const double n[3], double u[3]) {
  double len = 0.0;
  u[0] = n[0];
  u[1] = n[1];
  u[2] = n[2];
  normalize3(u, len);
}

// Room for the candidate faces of one element: the faces around its corners.
constexpr int32_t candidate_room = 256;

void third(double* out, const double* a, const double* b) {
  for (int i = 0; i < 3; ++i) out[i] = (2.0 * a[i] + b[i]) / 3.0;
}

// Projects point p onto candidate face f along the node normals unless the
// face turns away from the node normal (dot below min_node) or lies nearly
// along the unit trim direction (|cos| below min_axis); false when skipped.
// nodes: the face's node list (written).
bool project_on_candidate(const TrimReshapeArrays& a, int32_t node, int32_t f, const double p[3],
                          const double n[3], const double axis_n[3], double min_node, double min_axis,
                          int32_t nodes[max_face_nodes], FaceProjection& pr) {
  const double* normal = at3(a.face_norm, f);
  // Tested before the projection to spare its cost; pr is left unset when this returns false. For
  // unit normals, a min_axis of 0.1 rejects faces whose normal is more than about 84 degrees off
  // the trim axis, 0.5 those more than 60 degrees off.
  if (dot3(at3(a.node_norm, node), normal) < min_node || std::fabs(dot3(axis_n, normal)) < min_axis)
    return false;
  face_nodes(f, nodes);
  normal_project_face(a.coord, p, a.node_norm, n, nodes, a.face_table[6 * int64_t{f - 1} + 4], pr, 0);
  return true;
}

}  // namespace

// Works only on an element with a projected corner. Exterior nodes go to the nearest acceptable
// foot point among the candidate faces, and a node that finds none keeps its straight position.
void trim_reshape_hexc(int32_t element, const int32_t nodes[64], const int32_t faces[6],
                       const double n[3], const TrimReshapeArrays& a) {
  if (!any_projected(nodes, 8, a.projected)) return;
  int32_t exterior[6];
  double corners[8][3];
  for (int32_t j = 0; j < 6; ++j) exterior[j] = a.face_ext[faces[j] - 1];
  // The axis is judged on the shape before the move, from a.coord, while the nodes below start
  // from the trial positions in a.x.
  for (int32_t c = 0; c < 8; ++c)
    for (int i = 0; i < 3; ++i) corners[c][i] = at3(a.coord, nodes[c])[i];
  const int32_t axis = hexc_trim_axis(exterior, corners, n);
  double x[64][3];
  for (int32_t k = 0; k < 64; ++k)
    for (int i = 0; i < 3; ++i) x[k][i] = at3(a.x, nodes[k])[i];
  int32_t candidates[candidate_room];
  const int32_t count = candidate_faces(element, nodes, 8, a, candidates, candidate_room);
  int32_t flags[64] = {};
  for (int32_t c = 0; c < 8; ++c) flags[c] = a.projected[nodes[c] - 1] == 1 ? 1 : 0;
  hexc_place_straight_nodes(x, flags);
  double axis_n[3];
  unit_direction(n, axis_n);
  // Stops before the eight interior nodes, which are left to the straightening. Without candidates
  // the search is skipped, but the lines are still straightened.
  for (int32_t k = 0; k < 56 && count > 0; ++k) {
    const int32_t node = nodes[k];
    if (a.node_ext[node - 1] == 0 || flags[k] == 0) continue;
    // A fixed copy of the start point: x[k] is overwritten by each better foot point, and the
    // remaining faces must still be measured from the same place.
    const double p[3] = {x[k][0], x[k][1], x[k][2]};
    double best = 1e9;
    for (int32_t j = 0; j < count; ++j) {
      const int32_t f = candidates[j];
      const int32_t type = a.face_table[6 * int64_t{f - 1} + 4];
      int32_t face_node_list[max_face_nodes];
      FaceProjection pr;
      if (!project_on_candidate(a, node, f, p, n, axis_n, 0.0, 0.1, face_node_list, pr)) continue;
      // Triangles are tested on three local coordinates between 0 and 1, other faces on two
      // between -1 and 1. The small margins keep a foot point that falls just past an edge.
      const bool triangle = type == 1 || type == 3 || type == 5;
      const bool inside =
          triangle ? std::fmin(pr.local[0], std::fmin(pr.local[1], pr.local[2])) > -0.01 &&
                         std::fmax(pr.local[0], std::fmax(pr.local[1], pr.local[2])) < 1.01
                   : std::fabs(pr.local[0]) < 1.001 && std::fabs(pr.local[1]) < 1.001;
      // Written as a negated comparison so that a distance that is not a number is rejected too.
      if (!inside || pr.failed() || !(pr.distance < best)) continue;
      best = pr.distance;
      projection_foot_point(a.coord, face_node_list, type, pr, x[k]);
    }
  }
  // Must follow the projection: the line ends now lie on the surface, and the flagged nodes
  // between them are spaced anew, which replaces any foot point those inner nodes were given.
  hexc_straighten_lines(x, flags, axis);
  for (int32_t k = 0; k < 64; ++k)
    for (int i = 0; i < 3; ++i) a.x[3 * int64_t{nodes[k] - 1} + i] = x[k][i];
}

namespace {

// Prism corners 1-6 (0-based here): the edges placed from the corners of the
// two triangles, as (corner, corner, node a third from the first, node a
// third from the second).
constexpr int32_t prism_corner_edges[6][4] = {{1, 2, 7, 8},   {1, 5, 17, 18}, {2, 5, 19, 20},
                                              {3, 4, 11, 12}, {3, 6, 21, 22}, {4, 6, 23, 24}};
// The ten lines from triangle (1, 2, 5) to triangle (4, 3, 6).
constexpr int32_t prism_lines[10][4] = {{1, 4, 14, 13},   {17, 23, 36, 35}, {18, 24, 33, 34},
                                        {5, 6, 15, 16},   {20, 22, 32, 31}, {19, 21, 29, 30},
                                        {2, 3, 9, 10},    {8, 11, 28, 27},  {7, 12, 25, 26},
                                        {37, 38, 39, 40}};

}  // namespace

// Prism counterpart of trim_reshape_hexc, with lines that always run from triangle (1, 2, 5) to
// triangle (4, 3, 6). Stricter limits apply to a candidate face, and the first acceptable one is
// used, not the nearest.
void trim_reshape_pric(int32_t element, const int32_t nodes[40], const double n[3],
                       const TrimReshapeArrays& a) {
  if (!any_projected(nodes, 6, a.projected)) return;
  double x[40][3];
  for (int32_t k = 0; k < 40; ++k)
    for (int i = 0; i < 3; ++i) x[k][i] = at3(a.x, nodes[k])[i];
  int32_t candidates[candidate_room];
  const int32_t count = candidate_faces(element, nodes, 6, a, candidates, candidate_room);
  int32_t flags[40] = {};
  for (int32_t c = 0; c < 6; ++c) flags[c] = a.projected[nodes[c] - 1] == 1 ? 1 : 0;
  for (const auto& e : prism_corner_edges) {
    if (flags[e[0] - 1] == 0 && flags[e[1] - 1] == 0) continue;
    third(x[e[2] - 1], x[e[0] - 1], x[e[1] - 1]);
    third(x[e[3] - 1], x[e[1] - 1], x[e[0] - 1]);
    flags[e[2] - 1] = flags[e[3] - 1] = 1;
  }
  bool any_corner = false;
  for (int32_t c = 0; c < 6; ++c) any_corner = any_corner || flags[c] != 0;
  // One flagged corner is enough to reset the centre nodes of both triangles, 37 and 38, to the
  // mean of their three corners.
  if (any_corner) {
    for (int i = 0; i < 3; ++i) {
      x[36][i] = (x[0][i] + x[1][i] + x[4][i]) / 3.0;
      x[37][i] = (x[2][i] + x[3][i] + x[5][i]) / 3.0;
    }
    flags[36] = flags[37] = 1;
  }
  // Comes after the triangle edges and centres because those nodes are the ends of most of these
  // lines, and their flags decide which inner nodes are placed.
  for (const auto& line : prism_lines) {
    if (flags[line[0] - 1] == 0 && flags[line[1] - 1] == 0) continue;
    third(x[line[2] - 1], x[line[0] - 1], x[line[1] - 1]);
    third(x[line[3] - 1], x[line[1] - 1], x[line[0] - 1]);
    flags[line[2] - 1] = flags[line[3] - 1] = 1;
  }
  double axis_n[3];
  unit_direction(n, axis_n);
  // Covers nodes 1 to 38; the last two, 39 and 40, lie on the line between the triangle centres
  // and are spaced from it below.
  for (int32_t k = 0; k < 38 && count > 0; ++k) {
    const int32_t node = nodes[k];
    if (a.node_ext[node - 1] == 0 || flags[k] == 0) continue;
    for (int32_t j = 0; j < count; ++j) {
      const int32_t f = candidates[j];
      const int32_t type = a.face_table[6 * int64_t{f - 1} + 4];
      int32_t face_node_list[max_face_nodes];
      FaceProjection pr;
      if (!project_on_candidate(a, node, f, x[k], n, axis_n, 0.2, 0.5, face_node_list, pr)) continue;
      // Besides the local coordinates, the normal distance is limited by the size of the face:
      // with an area of 4 the foot point must be closer than 0.6 x 2 = 1.2. This keeps a node from
      // jumping to a distant face.
      if (pr.failed() || !(std::fabs(pr.local[0]) < 1.001 && std::fabs(pr.local[1]) < 1.001 &&
                           std::fabs(pr.normal_distance) < 0.6 * std::sqrt(a.face_area[f - 1])))
        continue;
      double y[3], move[3], len = 0.0;
      projection_foot_point(a.coord, face_node_list, type, pr, y);
      for (int i = 0; i < 3; ++i) move[i] = y[i] - x[k][i];
      normalize3(move, len);
      // Accepts only a move within 60 degrees of the trim axis, in either sense, so that a node
      // does not slide sideways; otherwise the next face is tried.
      if (std::fabs(dot3(axis_n, move)) <= 0.5) continue;
      for (int i = 0; i < 3; ++i) x[k][i] = y[i];
      break;
    }
  }
  // Spaces the flagged inner nodes again, since the projection may have moved the triangle nodes
  // at the ends of their lines.
  for (const auto& line : prism_lines) {
    if (flags[line[2] - 1] == 1) third(x[line[2] - 1], x[line[0] - 1], x[line[1] - 1]);
    if (flags[line[3] - 1] == 1) third(x[line[3] - 1], x[line[1] - 1], x[line[0] - 1]);
  }
  // Unflagged nodes go back with the values read at the start, so writing all of them changes only
  // what was placed here.
  for (int32_t k = 0; k < 40; ++k)
    for (int i = 0; i < 3; ++i) a.x[3 * int64_t{nodes[k] - 1} + i] = x[k][i];
}
