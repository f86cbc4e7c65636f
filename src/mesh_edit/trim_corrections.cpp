/*
 * Moves hexahedron corners where trimming has left sharp, flattened or folded shapes. Three
 * routines work on the corners of one hexahedron held in a TrimCorners, pick their case by which
 * corners are projected, and return whether they moved something. The collapse works instead on
 * the shared node coordinates, face by face, and then eases neighbouring hexahedra through nudge.
 * Corners, edges and nodes count from 1 in the tables, hence the many subtractions of 1.
 */
#include "mesh_edit/trim_corrections.h"

#include <cmath>

#include "maths/vector_routines.h"
#include "mesh_edit/higher_order_nodes.h"
#include "state/family_codes.h"

namespace {

// The edge opposite each corner pair of hex_edge_corners, by pair.
constexpr int32_t opposite_edge[12] = {7, 8, 5, 6, 3, 4, 1, 2, 11, 12, 9, 10};

// Per edge: corners p, q, r tested and s, t, v moved with them.
constexpr int32_t collinear_rows[12][6] = {
    {7, 3, 6, 8, 4, 5}, {8, 4, 7, 5, 1, 6}, {5, 1, 8, 6, 2, 7}, {6, 2, 5, 7, 3, 8},
    {3, 2, 7, 4, 1, 8}, {4, 3, 8, 1, 2, 5}, {1, 4, 5, 2, 3, 6}, {2, 1, 6, 3, 4, 7},
    {3, 2, 4, 7, 6, 8}, {4, 1, 3, 8, 5, 7}, {1, 2, 4, 5, 6, 8}, {2, 1, 3, 6, 5, 7}};

int32_t projected_count(const TrimCorners& c) {
  int32_t n = 0;
  for (int32_t j = 0; j < 8; ++j) n += c.projected[j] != 0 ? 1 : 0;
  return n;
}

// The unit vector points from b to a.
void unit_difference(const double a[3], const double b[3], double u[3]) {
  double len = 0.0;
  for (int i = 0; i < 3; ++i) u[i] = a[i] - b[i];
  normalize3(u, len);
}

}  // namespace

bool trim_sharpen_corner(TrimCorners& c, const double* points, int32_t point_count) {
  if (projected_count(c) != 6) return false;
  int32_t lo = 100000, hi = 0;
  double mindot = 1.0;
  for (int32_t j = 0; j < 8; ++j) {
    if (c.projected[j] == 0) continue;
    if (c.segment[j] < lo) lo = c.segment[j];
    if (c.segment[j] > hi) hi = c.segment[j];
    for (int32_t k = j + 1; k < 8; ++k)
      if (c.projected[k] != 0) {
        // The smallest dot product over all projected pairs finds the widest angle between
        // normals; below 0.5 means more than 60 degrees apart.
        const double dot = dot3(c.normal[j], c.normal[k]);
        if (dot < mindot) mindot = dot;
      }
  }
  if (!(mindot < 0.5)) return false;
  // Stays 0 when no edge has both ends on segment 0, and then nothing is moved.
  int32_t code = 0;
  for (int32_t p = 0; p < 12; ++p)
    if (c.segment[hex_edge_corners[p][0] - 1] == 0 && c.segment[hex_edge_corners[p][1] - 1] == 0)
      code = opposite_edge[p];
  if (hi - lo > 1 || code == 0) return false;
  bool moved = false;
  for (int32_t end = 0; end < 2; ++end) {
    const int32_t j = hex_edge_corners[code - 1][end] - 1;
    // With two neighbouring segments both ends head for the point they share: for lo = 3 and hi =
    // 4, a corner on segment 3 takes points 3 to 4 and one on segment 4 takes 5 to 4. With a
    // single segment 3, a corner on it takes 4 to 3.
    const int32_t r = c.segment[j];
    int32_t from = 0, to = 0;  // points A' and Q
    if (r == lo && hi == lo + 1) {
      from = lo, to = lo + 1;
    } else if (r == lo && hi == lo) {
      from = lo + 1, to = lo;
    } else if (hi == lo + 1) {
      from = hi + 1, to = hi;
    } else {
      from = hi, to = hi + 1;
    }
    // An end whose points fall off the list stays put, while the other end may still move.
    if (from < 1 || to < 1 || from > point_count || to > point_count) continue;
    const double* a = points + 3 * int64_t{from - 1};
    const double* q = points + 3 * int64_t{to - 1};
    double d[3];
    unit_difference(q, a, d);
    double* x = c.x[j];
    // Slides the corner parallel to the line until it is level with Q, keeping its offset from the
    // line: from A' = (0,0,0) to Q = (2,0,0), a corner at (1.5,0,3) goes to (2,0,3).
    const double along = (q[0] - x[0]) * d[0] + (q[1] - x[1]) * d[1] + (q[2] - x[2]) * d[2];
    for (int i = 0; i < 3; ++i) x[i] += along * d[i];
    moved = true;
  }
  return moved;
}

bool trim_fix_collinear(TrimCorners& c) {
  if (projected_count(c) != 6) return false;
  int32_t positive = 0;
  for (int32_t j = 0; j < 8; ++j) positive += c.side[j] == 1 ? 1 : 0;
  if (positive < 4) return false;
  for (int32_t e = 0; e < 12; ++e) {
    // Six projected corners leave just two others, so at most one edge gets past this test.
    if (c.projected[hex_edge_corners[e][0] - 1] != 0 ||
        c.projected[hex_edge_corners[e][1] - 1] != 0)
      continue;
    // The first row tests corner 7 between 3 and 6, and moves 8 between 4 and 5 along with it.
    const int32_t* row = collinear_rows[e];
    double* xp = c.x[row[0] - 1];
    const double* xq = c.x[row[1] - 1];
    const double* xr = c.x[row[2] - 1];
    double u[3], w[3];
    unit_difference(xp, xq, u);
    unit_difference(xr, xp, w);
    // u runs from q to p and w from p to r, so 1 is a straight line and -1 a fold back on itself;
    // 0.9 is about 26 degrees from either. Only p is tested, but s moves too.
    const double cosine = dot3(u, w);
    if (!(cosine >= 0.9 || cosine <= -0.9)) continue;
    for (int i = 0; i < 3; ++i) xp[i] = 0.5 * (xq[i] + xr[i]);
    double* xs = c.x[row[3] - 1];
    const double* xt = c.x[row[4] - 1];
    const double* xv = c.x[row[5] - 1];
    for (int i = 0; i < 3; ++i) xs[i] = 0.5 * (xt[i] + xv[i]);
    return true;
  }
  return false;
}

bool trim_repair_folded_faces(TrimCorners& c, const double (*face_normals)[3]) {
  const int32_t projected = projected_count(c);
  if (projected < 1 || projected > 7) return false;
  bool moved = false;
  for (int32_t i = 0; i < 3; ++i) {
    const double* n1 = face_normals[2 * i];
    const double* n2 = face_normals[2 * i + 1];
    // A zero normal gives no orientation to compare with, so the whole pair of opposite faces is
    // passed over.
    if (!(dot3(n1, n1) > 0.0) || !(dot3(n2, n2) > 0.0)) continue;
    // Both faces are copied before a corner moves, so the tests within a pair do not depend on
    // their order; the next pair does see the moved corners.
    double read[2][4][3];
    for (int32_t f = 0; f < 2; ++f)
      for (int32_t j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) read[f][j][k] = c.x[hex_face_corners[2 * i + f][j] - 1][k];
    for (int32_t f = 0; f < 2; ++f) {
      const double* normal = f == 0 ? n1 : n2;
      double o[3];
      for (int k = 0; k < 3; ++k)
        o[k] = 0.25 * (read[f][0][k] + read[f][1][k] + read[f][2][k] + read[f][3][k]);
      // Each side forms a triangle with the face centre. If its normal opposes the face normal,
      // the side is folded and both its ends go to its middle. When two neighbouring sides fold,
      // their shared corner keeps the later middle.
      for (int32_t j = 0; j < 4; ++j) {
        const int32_t next = (j + 1) % 4;
        double a[3], b[3], w[3], len = 0.0;
        for (int k = 0; k < 3; ++k) {
          a[k] = read[f][j][k] - o[k];
          b[k] = read[f][next][k] - read[f][j][k];
        }
        cross3(a, b, w);
        normalize3(w, len);
        if (!(dot3(w, normal) < 0.0)) continue;
        for (int k = 0; k < 3; ++k) {
          const double middle = 0.5 * (read[f][j][k] + read[f][next][k]);
          c.x[hex_face_corners[2 * i + f][j] - 1][k] = middle;
          c.x[hex_face_corners[2 * i + f][next] - 1][k] = middle;
        }
        moved = true;
      }
    }
  }
  return moved;
}

namespace {

// The three edges (numbers in hex_edges) at each hexahedron corner.
constexpr int32_t corner_edges[8][3] = {{1, 4, 9}, {1, 2, 10}, {2, 3, 11}, {3, 4, 12},
                                        {5, 8, 9}, {5, 6, 10}, {6, 7, 11}, {7, 8, 12}};

// Cosines within this of 0 count as right angles in the edge collapse.
constexpr double right_angle_margin = 1e-6;

double* node_x(const TrimCollapseArrays& a, int32_t node) {
  return a.x + 3 * int64_t{node - 1};
}

// Pulls the node a tenth of the edge length towards projected neighbours that lie against v, in
// hexahedra that do not hold the other node of the collapsed edge.
void nudge(const TrimCollapseArrays& a, const double n[3], int32_t node, const double v[3],
           int32_t other) {
  // ccon1 gives the node's range of entries in ccon2, each an element and its family.
  for (int32_t p = a.ccon1[node - 1]; p < a.ccon1[node]; ++p) {
    const int32_t element = a.ccon2[2 * int64_t{p - 1}];
    const int32_t family = a.ccon2[2 * int64_t{p - 1} + 1];
    if (family % 2 != 0 || family < family_hexl || family > family_hexc || element <= 0) continue;
    int32_t corners[8];
    int32_t at = -1;
    bool holds_other = false;
    for (int32_t k = 0; k < 8; ++k) {
      corners[k] = a.corner(element, family, k + 1);
      if (corners[k] == node) at = k;
      if (corners[k] == other) holds_other = true;
    }
    if (at < 0 || holds_other) continue;
    for (int32_t e : corner_edges[at]) {
      const int32_t e1 = corners[hex_edge_corners[e - 1][0] - 1],
                    e2 = corners[hex_edge_corners[e - 1][1] - 1];
      const double* x1 = node_x(a, e1);
      const double* x2 = node_x(a, e2);
      double w[3] = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]}, len = 0.0;
      normalize3(w, len);
      // Edges running nearly along n are left out.
      if (std::fabs(dot3(w, n)) > 0.8) continue;
      double* x = node_x(a, node);
      // w points from e2 to e1, so the sign of the move depends on which end is the node.
      // Positions are read afresh for each edge, so moves add up: a node at 10 with its neighbour
      // at 0 goes to 9, and a second visit takes it to 8.1.
      if (e1 == node && a.projected[e2 - 1] == 1 && dot3(v, w) > 0.1) {
        for (int i = 0; i < 3; ++i) x[i] -= 0.1 * len * w[i];
      } else if (e2 == node && a.projected[e1 - 1] == 1 && -dot3(v, w) > 0.1) {
        for (int i = 0; i < 3; ++i) x[i] += 0.1 * len * w[i];
      }
    }
  }
}

}  // namespace

void trim_collapse_quad_edges(const TrimCollapseArrays& a, const double n[3]) {
  for (int32_t f = 0; f < a.face_count; ++f) {
    const int32_t* record = a.face_table + 6 * int64_t{f};
    if (record[4] % 2 != 0) continue;
    for (int32_t i = 0; i < 4; ++i) {
      // Walks the face as d, b, at, c, looking for a projected side b-at between two corners that
      // are not projected; at most one start i of a face fits.
      const int32_t d = record[(i + 3) % 4], b = record[i], at = record[(i + 1) % 4],
                    c = record[(i + 2) % 4];
      if (d <= 0 || b <= 0 || at <= 0 || c <= 0) continue;
      if (a.projected[at - 1] != 1 || a.projected[b - 1] != 1 || a.projected[c - 1] != 0 ||
          a.projected[d - 1] != 0)
        continue;
      // The three directions follow the walk, so a cosine of 1 at a joint means straight on. Bends
      // of 70 and 80 degrees (0.34 and 0.17) collapse the side; 30 and 40 degrees (0.87 and 0.77)
      // do not.
      double u1[3], u2[3], u3[3];
      unit_difference(node_x(a, b), node_x(a, d), u1);
      unit_difference(node_x(a, at), node_x(a, b), u2);
      unit_difference(node_x(a, c), node_x(a, at), u3);
      const double c1 = dot3(u1, u2), c2 = dot3(u2, u3);
      // A right angle at both joints (a rectangular cut) is no bend: the
      // margin keeps rounding in the trial positions from collapsing it.
      if (!(std::fmin(c1, c2) < 0.5 && std::fmax(c1, c2) > right_angle_margin)) continue;
      double* xa = node_x(a, at);
      double* xb = node_x(a, b);
      // Both nodes land on the same point in the shared coordinates, so faces later in the table
      // see the move.
      for (int k = 0; k < 3; ++k) xa[k] = xb[k] = 0.5 * (xa[k] + xb[k]);
      // u3 is reversed so that, like u1 for b, the vector points from the unprojected neighbour to
      // the node. Both were taken before the collapse.
      const double back[3] = {-u3[0], -u3[1], -u3[2]};
      nudge(a, n, b, u1, at);
      nudge(a, n, at, back, b);
    }
  }
}
