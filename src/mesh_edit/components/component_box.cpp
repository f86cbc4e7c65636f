// Box components: a structured block of Nx x Ny x Nz hexahedra, either
// axis-parallel between two corners (*COMPONENT_BOX) or mapped onto any
// hexahedral region by its eight corners and optional points on its twelve
// edges (*COMPONENT_BOX_IRREGULAR, 20-node serendipity mapping).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "mesh_edit/components/component_support.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

constexpr int32_t type_irregular = 6;
constexpr int32_t largest_count = 1000;

// Unit-cube corners of X1..X8.
constexpr int corner_uvw[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Edges 9..20 by their corners (1-based).
constexpr int edge_corners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                     {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};

using Point = std::array<double, 3>;

// The factor of a corner coordinate c (0 or 1) at the parameter t.
double tilde(int c, double t) { return c == 0 ? 1.0 - t : t; }

// Maps a point (u, v, w) of the unit cube into the box. The edge points matter only once curved is
// set, so the axis-parallel case fills the corners alone and leaves edge unset.
struct BoxShape {
  Point corner[8];
  Point edge[12];     // edge points (midpoints unless given)
  bool given[12] = {};
  bool curved = false;

  Point at(double u, double v, double w) const {
    Point p = {0.0, 0.0, 0.0};
    const double t[3] = {u, v, w};
    for (int a = 0; a < 8; ++a) {
      const double tu = tilde(corner_uvw[a][0], u), tv = tilde(corner_uvw[a][1], v),
                   tw = tilde(corner_uvw[a][2], w);
      double n = tu * tv * tw;
      if (curved) {
        // Makes a corner's weight vanish at the edge points: at its own corner the three factors
        // are 1 and this gives 6 - 5 = 1, while halfway along an adjoining edge it gives 1 + 2 + 2
        // - 5 = 0.
        n *= 2.0 * tu + 2.0 * tv + 2.0 * tw - 5.0;
      }
      for (int c = 0; c < 3; ++c) p[c] += n * corner[a][c];
    }
    // Plain trilinear blending ends here, before edge is read, because it may hold no values when
    // curved is false.
    if (!curved) return p;
    for (int e = 0; e < 12; ++e) {
      const int* a = corner_uvw[edge_corners[e][0] - 1];
      const int* b = corner_uvw[edge_corners[e][1] - 1];
      // The edge runs along the one direction in which its corners differ.
      double n = 1.0;
      // The weight is 1 at the middle of its own edge and 0 at all corners. For edge 9, between
      // corners 1 and 2, it is 4u(1 - u)(1 - v)(1 - w).
      for (int d = 0; d < 3; ++d) n *= a[d] != b[d] ? 4.0 * t[d] * (1.0 - t[d]) : tilde(a[d], t[d]);
      for (int c = 0; c < 3; ++c) p[c] += n * edge[e][c];
    }
    return p;
  }
};

}  // namespace

// Runs once per pass: pass 1 warns and echoes, pass 2 writes nodes and elements, and both do the
// checks and report the same totals at the end.
void component_box(const ComponentEntry& entry) {
  const bool irregular = entry.type == type_irregular;
  const int32_t part = entry.integer(1, 2);
  const int32_t counts[3] = {entry.integer(1, 3), entry.integer(1, 4), entry.integer(1, 5)};
  // A count above the usual range is built as given, with a warning in the
  // counting pass.
  for (int d = 0; d < 3; ++d) {
    if (entry.pass == 1 && counts[d] > largest_count) {
      message_value = counts[d];
      input_warning(entry.code, -1, entry.line(1), 3 + d, message_component_discretization);
    }
  }
  entry.require_part(1, 2, true);
  for (int d = 0; d < 3; ++d)
    if (counts[d] < 1) entry.fail_value(1, 3 + d, message_component_discretization, counts[d]);
  // Index of the largest count, the first one on a tie, so that the size check points at that
  // field: counts 10, 40, 20 give 1, hence field 4.
  const int largest = static_cast<int>(std::max_element(counts, counts + 3) - counts);
  // The products are formed in double, since three counts of 2000 already make 8e9 cells, beyond
  // 32 bits.
  entry.require_size(1, 3 + largest, static_cast<double>(counts[0]) * counts[1] * counts[2],
                     (counts[0] + 1.0) * (counts[1] + 1.0) * (counts[2] + 1.0));

  BoxShape shape;
  double low[3] = {}, high[3] = {};
  if (!irregular) {
    for (int c = 0; c < 3; ++c) {
      const double a = entry.field(2, 1 + c), b = entry.field(2, 4 + c);
      // The two corners may come in any order: 5 and 2 become low 2 and high 5.
      low[c] = std::min(a, b);
      high[c] = low[c] + std::fabs(b - a);
    }
    // Written as a negated comparison so that a NaN extent is rejected along with a zero one.
    if (!((high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2]) > 0.0))
      entry.fail(2, 0, message_component_zero_volume);
    for (int a = 0; a < 8; ++a)
      for (int c = 0; c < 3; ++c) shape.corner[a][c] = corner_uvw[a][c] == 0 ? low[c] : high[c];
  } else {
    for (int a = 0; a < 8; ++a) {
      // Two corners share a card: a = 5 (X6) is read from card 4, fields 4 to 6.
      const int32_t card = 2 + a / 2, first = a % 2 == 0 ? 1 : 4;
      for (int c = 0; c < 3; ++c) shape.corner[a][c] = entry.field(card, first + c);
    }
    // Edge points: two per card on cards 6 to 11, up to the first edge
    // number 0; a number listed twice takes its last point.
    for (int32_t k = 0; k < 12; ++k) {
      // Each entry is an edge number followed by three coordinates: k = 3 is read from card 7,
      // number in field 5, point in fields 6 to 8.
      const int32_t card = 6 + k / 2, first = k % 2 == 0 ? 1 : 5;
      const int32_t number = entry.integer(card, first);
      if (number == 0) break;
      if (number < 9 || number > 20) entry.fail_value(card, first, message_invalid_value, number);
      const int e = number - 9;
      for (int c = 0; c < 3; ++c) shape.edge[e][c] = entry.field(card, first + 1 + c);
      shape.given[e] = true;
      // A single given point switches the whole box to the 20-node formula, which then needs a
      // point on every edge.
      shape.curved = true;
    }
    for (int e = 0; e < 12; ++e) {
      if (shape.given[e]) continue;
      const Point& a = shape.corner[edge_corners[e][0] - 1];
      const Point& b = shape.corner[edge_corners[e][1] - 1];
      // A midpoint keeps its edge straight, and with midpoints on all twelve edges the mapping
      // equals the trilinear one.
      for (int c = 0; c < 3; ++c) shape.edge[e][c] = 0.5 * (a[c] + b[c]);
    }
  }

  if (entry.pass == 1) {
    echo_heading(entry, irregular ? "irregular box" : "box       ");
    echo_int("  Part ID", part);
    echo_int("  Nx", counts[0]);
    echo_int("  Ny", counts[1]);
    echo_int("  Nz", counts[2]);
    echo_int("  Coordinate system ID", entry.integer(1, 6));
    if (!irregular) {
      echo_end_points(low, high);
    } else {
      for (int a = 0; a < 8; ++a) echo_reals("  x" + std::to_string(a + 1), shape.corner[a].data(), 3);
      for (int e = 0; e < 12; ++e)
        if (shape.given[e]) echo_reals("  x" + std::to_string(e + 9), shape.edge[e].data(), 3);
    }
    report_blank_line();
  }

  const int32_t nx = counts[0], ny = counts[1], nz = counts[2];
  // Widened before multiplying so that the total is computed in 64 bits.
  const int64_t nodes = int64_t{nx + 1} * (ny + 1) * (nz + 1);
  const int64_t solids = int64_t{nx} * ny * nz;
  const ComponentFrame frame = component_frame(entry, 6, false);
  if (entry.pass == 2) {
    // Numbers run with i fastest, then j, then k; the lambda n below relies on exactly this order.
    int32_t local = 0;
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
          const Point p = shape.at(fraction(i, nx), fraction(j, ny), fraction(k, nz));
          double x[3];
          frame.place(p.data(), x);
          write_component_node(entry, ++local, x);
        }
    // Inverse of the numbering above: with nx = 2 and ny = 1, n(1, 1, 0) = 1 + 1 + 3 = 5, the
    // fifth node written.
    const auto n = [nx, ny](int32_t i, int32_t j, int32_t k) {
      return 1 + i + (nx + 1) * j + (nx + 1) * (ny + 1) * k;
    };
    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
          // Same corner order as corner_uvw: around the k face, then around the k + 1 face.
          const int32_t cell[8] = {n(i, j, k),         n(i + 1, j, k),     n(i + 1, j + 1, k),
                                   n(i, j + 1, k),     n(i, j, k + 1),     n(i + 1, j, k + 1),
                                   n(i + 1, j + 1, k + 1), n(i, j + 1, k + 1)};
          write_component_element(part, cell, false);
        }
  }
  finish_component(entry, nodes, solids, 0);
}
