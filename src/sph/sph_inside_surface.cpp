/*
 * Decides which points lie inside a triangulated surface and fills a part's bounding box with
 * lattice points flagged that way. Both fills lay out their points first and pass them to
 * inside_surface, which runs the directional test along z, x and y and merges the flags. Each
 * directional test orients the triangles for its view, builds a cell map and then tests the points
 * in parallel against both. The views rewrite the surface's node order in turn, so one surface
 * must not serve two calls at the same time.
 */
#include "sph/sph_inside_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "report/input_errors.h"
#include "sph/sph_lattice.h"
#include "sph/sph_stops.h"

namespace {

constexpr int64_t parallel_points = 4096;

double coord(std::span<const double> node_coord, int32_t node, int axis) {
  return node_coord[3 * static_cast<size_t>(node - 1) + static_cast<size_t>(axis)];
}

// The grid over the triangles' bounding rectangle in the A-B plane, with
// its cell lists (compressed: the triangles of cell c at start[c] ..
// start[c + 1] - 1, in triangle order).
struct TriangleMap {
  double a_min = 0, b_min = 0, cell_a = 1, cell_b = 1;
  int32_t na = 1, nb = 1;
  std::vector<int32_t> start;
  std::vector<int32_t> list;

  // Cell indices (1-based, may lie outside 1..n) of a position.
  int64_t index_a(double a) const { return static_cast<int64_t>(std::ceil((a + 1e-10 - a_min) / cell_a)); }
  // The 1e-10 shift makes a point exactly on b_min give a tiny positive quotient, so ceil yields
  // cell 1 and not 0. This holds while the coordinates are small enough for the shift to register.
  int64_t index_b(double b) const { return static_cast<int64_t>(std::ceil((b + 1e-10 - b_min) / cell_b)); }
};

// A grid count along an extent; an extent without cells (or a rectangle of
// zero area, whose cell size is 0) takes one cell.
int32_t grid_count(double extent, double cell, int32_t limit) {
  if (!(cell > 0.0)) return 1;
  const double n = std::floor(extent / cell);
  return static_cast<int32_t>(std::clamp(n, 1.0, static_cast<double>(std::max(limit, 1))));
}

// Two passes over the triangles: the first counts entries per cell, the second places them at the
// offsets summed from those counts. Both must use the same seen and block tests, or offsets and
// entries no longer match.
TriangleMap build_map(const SphSurface& s, std::span<const double> node_coord, int32_t n_nodes,
                      const std::array<int, 3>& axes) {
  TriangleMap m;
  const size_t n_tri = s.nodes.size();
  double a_max = -1e300, b_max = -1e300;
  m.a_min = 1e300;
  m.b_min = 1e300;
  for (const auto& t : s.nodes)
    for (int32_t node : t) {
      const double a = coord(node_coord, node, axes[0]), b = coord(node_coord, node, axes[1]);
      m.a_min = std::min(m.a_min, a);
      a_max = std::max(a_max, a);
      m.b_min = std::min(m.b_min, b);
      b_max = std::max(b_max, b);
    }
  if (n_tri == 0) return m;
  // Square cells of this size would number one per node: a 4 by 1 rectangle with 16 nodes has cell
  // 0.5 and so 8 by 2 cells.
  const double cell = std::sqrt((a_max - m.a_min) * (b_max - m.b_min) / std::max(n_nodes, 1));
  m.na = grid_count(a_max - m.a_min, cell, n_nodes);
  m.nb = grid_count(b_max - m.b_min, cell, n_nodes);
  // The extra 1e-9 exceeds the 1e-10 shift of the index functions, so a node at the maximum stays
  // in the last cell: extent 1 in 4 cells gives a quotient just under 4, rounded up to 4. It also
  // keeps the cell size above zero for a flat extent.
  m.cell_a = (a_max - m.a_min + 1e-9) / m.na;
  m.cell_b = (b_max - m.b_min + 1e-9) / m.nb;
  const int64_t cells = int64_t{m.na} * m.nb;
  // The block of cells a triangle covers, clamped to the grid.
  const auto block = [&](size_t t, int64_t lo[2], int64_t hi[2]) {
    lo[0] = lo[1] = INT64_MAX;
    hi[0] = hi[1] = INT64_MIN;
    for (int32_t node : s.nodes[t]) {
      const int64_t ia = m.index_a(coord(node_coord, node, axes[0]));
      const int64_t ib = m.index_b(coord(node_coord, node, axes[1]));
      lo[0] = std::min(lo[0], ia);
      hi[0] = std::max(hi[0], ia);
      lo[1] = std::min(lo[1], ib);
      hi[1] = std::max(hi[1], ib);
    }
    lo[0] = std::max<int64_t>(lo[0], 1);
    lo[1] = std::max<int64_t>(lo[1], 1);
    hi[0] = std::min<int64_t>(hi[0], m.na);
    hi[1] = std::min<int64_t>(hi[1], m.nb);
  };
  // A triangle seen edge-on covers no area in this view, and the point test divides by its normal
  // component along C. Leaving it out of the lists keeps that divisor at 1e-11 or more in
  // magnitude.
  const auto seen = [&](size_t t) { return std::fabs(s.normals[t][static_cast<size_t>(axes[2])]) >= 1e-11; };
  std::vector<int32_t> count(static_cast<size_t>(cells) + 1, 0);
  for (size_t t = 0; t < n_tri; ++t) {
    if (!seen(t)) continue;
    int64_t lo[2], hi[2];
    block(t, lo, hi);
    for (int64_t i = lo[0]; i <= hi[0]; ++i)
      for (int64_t j = lo[1]; j <= hi[1]; ++j) ++count[static_cast<size_t>((i - 1) * m.nb + j)];
  }
  m.start.assign(static_cast<size_t>(cells) + 1, 0);
  // Counts 2, 0, 3 give starts 0, 2, 2, 5: an empty cell has equal start and end, and the last
  // element is the length of the list.
  for (int64_t c = 1; c <= cells; ++c) m.start[static_cast<size_t>(c)] = m.start[static_cast<size_t>(c - 1)] + count[static_cast<size_t>(c)];
  m.list.assign(static_cast<size_t>(m.start.back()), 0);
  std::vector<int32_t> filled(static_cast<size_t>(cells), 0);
  for (size_t t = 0; t < n_tri; ++t) {
    if (!seen(t)) continue;
    int64_t lo[2], hi[2];
    block(t, lo, hi);
    for (int64_t i = lo[0]; i <= hi[0]; ++i)
      for (int64_t j = lo[1]; j <= hi[1]; ++j) {
        const size_t c = static_cast<size_t>((i - 1) * m.nb + j - 1);
        // The fill pass places exactly what the count pass counted.
        if (filled[c] >= count[c + 1]) sph_stop("Error: Box2tMap too small");
        m.list[static_cast<size_t>(m.start[c] + filled[c]++)] = static_cast<int32_t>(t);
      }
  }
  return m;
}

}  // namespace

// Leaves the normals alone, so the side a face points to is still read from its normal. The order
// holds for one view; another axis order needs a new call.
void orient_triangles(SphSurface& surface, std::span<const double> node_coord, const std::array<int, 3>& axes) {
  for (auto& t : surface.nodes) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = coord(node_coord, t[static_cast<size_t>(k)], axes[0]);
      b[k] = coord(node_coord, t[static_cast<size_t>(k)], axes[1]);
    }
    const double ga = (a[0] + a[1] + a[2]) / 3.0, gb = (b[0] + b[1] + b[2]) / 3.0;
    // Cross product of nodes 1 and 2 seen from the centroid, a third of twice the signed area.
    // Nodes (0, 0), (0, 1), (1, 0) give -2/9 - 1/9 = -1/3, clockwise, so the first two are
    // swapped.
    const double s = (a[0] - ga) * (b[1] - gb) - (b[0] - gb) * (a[1] - ga);
    if (s < 0.0) std::swap(t[0], t[1]);
  }
}

void inside_surface_along_axis(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                               std::span<const double> points, const std::array<int, 3>& axes,
                               std::vector<int32_t>& flags) {
  const int64_t n_pts = static_cast<int64_t>(points.size() / 3);
  flags.assign(static_cast<size_t>(n_pts), 0);
  if (surface.nodes.empty()) return;
  orient_triangles(surface, node_coord, axes);
  const TriangleMap m = build_map(surface, node_coord, n_nodes, axes);
  const size_t A = static_cast<size_t>(axes[0]), B = static_cast<size_t>(axes[1]), C = static_cast<size_t>(axes[2]);
#pragma omp parallel for schedule(static) if (n_pts > parallel_points)
  for (int64_t p = 0; p < n_pts; ++p) {
    const double a = points[3 * static_cast<size_t>(p) + A], b = points[3 * static_cast<size_t>(p) + B],
                 c = points[3 * static_cast<size_t>(p) + C];
    const int64_t ia = m.index_a(a), ib = m.index_b(b);
    if (ia < 1 || ia > m.na || ib < 1 || ib > m.nb) continue;
    const size_t cell = static_cast<size_t>((ia - 1) * m.nb + ib - 1);
    // These start values stand for no triangle found: their product is positive, which the final
    // test reads as outside.
    double best = 1e17, sign = 1.0;
    for (int32_t q = m.start[cell]; q < m.start[cell + 1]; ++q) {
      const size_t t = static_cast<size_t>(m.list[static_cast<size_t>(q)]);
      const auto& tri = surface.nodes[t];
      const double a1 = coord(node_coord, tri[0], axes[0]), b1 = coord(node_coord, tri[0], axes[1]),
                   c1 = coord(node_coord, tri[0], axes[2]);
      const double a2 = coord(node_coord, tri[1], axes[0]), b2 = coord(node_coord, tri[1], axes[1]);
      const double a3 = coord(node_coord, tri[2], axes[0]), b3 = coord(node_coord, tri[2], axes[1]);
      // One half-plane test per edge, positive to the left of a counter-clockwise edge. Only
      // negative values reject, so a point exactly on a shared edge counts for both neighbours and
      // does not slip between them.
      if ((a - a1) * (b1 - b2) + (b - b1) * (a2 - a1) < 0.0) continue;
      if ((a - a2) * (b2 - b3) + (b - b2) * (a3 - a2) < 0.0) continue;
      if ((b3 - b1) * (a - a1) + (b - b1) * (a1 - a3) < 0.0) continue;
      const auto& n = surface.normals[t];
      // Signed distance along C from the triangle's plane to the point, positive when the point is
      // higher. The plane's height at (a, b) is solved from the normal and node 1.
      const double d = c - (c1 * n[C] - (a - a1) * n[A] - (b - b1) * n[B]) / n[C];
      if (std::fabs(d) < std::fabs(best)) {
        best = d;
        sign = n[C];
      }
    }
    // In a box from c = 0 to 1, a point at 0.25 has the floor nearest: d = 0.25, normal -1,
    // product -0.25, inside. At 1.5 the top gives d = 0.5, normal 1, product 0.5, outside.
    if (best * sign <= 0.0) flags[static_cast<size_t>(p)] = -1;
  }
}

std::vector<int32_t> inside_surface(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                                    std::span<const double> points, bool require_all) {
  // The start value is the neutral one for the chosen rule: all begin inside and a single 0 clears
  // a point, or all begin outside and a single -1 sets it.
  std::vector<int32_t> combined(points.size() / 3, require_all ? -1 : 0), flags;
  for (const auto& axes : {sph_view_along_z, sph_view_along_x, sph_view_along_y}) {
    inside_surface_along_axis(surface, node_coord, n_nodes, points, axes, flags);
    for (size_t p = 0; p < combined.size(); ++p) {
      if (require_all && flags[p] == 0) combined[p] = 0;
      if (!require_all && flags[p] == -1) combined[p] = -1;
    }
  }
  return combined;
}

namespace {

void surface_box(const SphSurface& s, std::span<const double> node_coord, double lo[3], double hi[3]) {
  for (int a = 0; a < 3; ++a) {
    lo[a] = 1e300;
    hi[a] = -1e300;
  }
  for (const auto& t : s.nodes)
    for (int32_t node : t)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], coord(node_coord, node, a));
        hi[a] = std::max(hi[a], coord(node_coord, node, a));
      }
  if (s.nodes.empty())
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = 0.0;
}

// Counts and top of the uniform part lattice.
void part_counts(const SphSurface& s, std::span<const double> node_coord, double dx, double fill_level,
                 double lo[3], double hi[3], int32_t n[3]) {
  surface_box(s, node_coord, lo, hi);
  // An exact comparison: dx itself is the marker for no fill level, so a level that differs from
  // it only by rounding is taken as a real height.
  if (fill_level != dx) hi[2] = fill_level;
  for (int a = 0; a < 3; ++a) {
    // With extent 1 and dx 0.25 there are 4 points, whose actual spacing is 1/3 because they
    // include both ends. The clamp gives a flat extent one point and keeps the conversion to 32
    // bits in range.
    const double count = std::ceil((hi[a] - lo[a]) / dx);
    n[a] = static_cast<int32_t>(std::clamp(count, 1.0, 2.0e9));
  }
  if (s.nodes.empty()) n[0] = n[1] = n[2] = 0;
}

// Positions along an axis of n points spanning lo..hi; a single point at
// the centre.
double lattice_position(double lo, double hi, int32_t n, int32_t i) {
  if (n <= 1) return 0.5 * (lo + hi);
  return lo + i * (hi - lo) / (n - 1);
}

}  // namespace

// Shares part_counts with the fill, so both agree for the same arguments. Points that the fill
// flags as outside are counted too.
int64_t part_lattice_point_count(const SphSurface& surface, std::span<const double> node_coord, double dx,
                                 double fill_level) {
  double lo[3], hi[3];
  int32_t n[3];
  part_counts(surface, node_coord, dx, fill_level, lo, hi, n);
  return int64_t{n[0]} * n[1] * n[2];
}

SphPartLattice fill_part_lattice(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                                 double dx, double fill_level, int32_t& dimension) {
  double lo[3], hi[3];
  int32_t n[3];
  part_counts(surface, node_coord, dx, fill_level, lo, hi, n);
  SphPartLattice out;
  const int64_t total = int64_t{n[0]} * n[1] * n[2];
  if (total <= 0) return out;
  if (n[2] == 1) dimension = 2;
  out.points.resize(3 * static_cast<size_t>(total));
#pragma omp parallel for schedule(static) if (total > parallel_points)
  for (int64_t q = 0; q < total; ++q) {
    // z runs fastest, then y, then x: with counts 2, 3, 4, q = 17 gives k = 1, j = 1, i = 1. The
    // indices follow from q alone, so the threads need no shared counter.
    const int32_t k = static_cast<int32_t>(q % n[2]);
    const int32_t j = static_cast<int32_t>((q / n[2]) % n[1]);
    const int32_t i = static_cast<int32_t>(q / (int64_t{n[1]} * n[2]));
    double* p = &out.points[3 * static_cast<size_t>(q)];
    p[0] = lattice_position(lo[0], hi[0], n[0], i);
    p[1] = lattice_position(lo[1], hi[1], n[1], j);
    // A single z layer lies in the plane z = 0.
    p[2] = n[2] == 1 ? 0.0 : lattice_position(lo[2], hi[2], n[2], k);
  }
  // Tested after the points are final, so a single layer is flagged for the plane z = 0 and not
  // for its original height.
  out.flags = inside_surface(surface, node_coord, n_nodes, out.points, true);
  return out;
}

SphPartLattice fill_part_lattice_graded(SphSurface& surface, std::span<const double> node_coord,
                                        int32_t n_nodes, double dx, int32_t grading) {
  double lo[3], hi[3];
  surface_box(surface, node_coord, lo, hi);
  SphPartLattice out;
  if (surface.nodes.empty()) return out;
  bool graded[3];
  sph_graded_axes(grading, graded);
  SphSpacingTable table[3];
  int32_t n[3];
  for (int a = 0; a < 3; ++a) {
    int32_t count = static_cast<int32_t>(std::clamp(std::ceil((hi[a] - lo[a]) / dx), 1.0, 2.0e9));
    // Made odd before the ratio is formed from it: extent 10 with dx 1 gives 10, then 9, and a
    // graded ratio of 5^(2/9), about 1.43.
    if (count % 2 == 0) --count;
    const double ratio = graded[a] ? static_cast<double>(std::pow(5.0f, 2.0f / static_cast<float>(count)))
                                   : sph_ratio_ungraded;
    table[a] = sph_graded_spacing(hi[a] - lo[a], count, ratio);
    n[a] = static_cast<int32_t>(table[a].position.size());
    if (a < 2) {
      std::printf(" graded_start= %.15g %s %.15g\n", table[a].first_interval, a == 0 ? "grad_x=" : "grad_y=", ratio);
    }
  }
  std::fflush(stdout);
  const int64_t total = int64_t{n[0]} * n[1] * n[2];
  out.points.resize(3 * static_cast<size_t>(total));
  out.spacing.resize(3 * static_cast<size_t>(total));
#pragma omp parallel for schedule(static) if (total > parallel_points)
  for (int64_t q = 0; q < total; ++q) {
    const int32_t idx[3] = {static_cast<int32_t>(q / (int64_t{n[1]} * n[2])),
                            static_cast<int32_t>((q / n[2]) % n[1]), static_cast<int32_t>(q % n[2])};
    for (int a = 0; a < 3; ++a) {
      const size_t i = static_cast<size_t>(idx[a]);
      // A single point lies at the centre of its extent.
      const double centre = n[a] == 1 ? 0.5 * (hi[a] - lo[a]) : 0.0;
      out.points[3 * static_cast<size_t>(q) + static_cast<size_t>(a)] = lo[a] + table[a].position[i] + centre;
      out.spacing[3 * static_cast<size_t>(q) + static_cast<size_t>(a)] = table[a].spacing[i];
    }
  }
  out.flags = inside_surface(surface, node_coord, n_nodes, out.points, true);
  return out;
}
