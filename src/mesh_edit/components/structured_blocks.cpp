/*
 * Shapes lattices of points and ties them together for mesh generation. A block is filled as a
 * straight box, then a chosen face is alternately projected onto a sphere or cylinder and
 * smoothed, and the displacement it gained is spread through the interior; a bend takes a single
 * pass. Afterwards blocks are compared for coinciding boundary points, marked by negative entries
 * in Block::number, and those marks are resolved into node numbers. The order matters: stitching
 * compares final coordinates, and numbering reads the marks that stitching leaves.
 */
#include "mesh_edit/components/structured_blocks.h"

#include <algorithm>
#include <cmath>

#include "maths/vector_routines.h"

namespace {

constexpr int32_t projection_rounds = 1000;
constexpr int32_t smoothing_sweeps = 10;
// A point inside a face has four neighbours, so its total weight is 104 and a sweep moves it 4/104
// of the way to their mean; an edge point has two and moves 2/102.
constexpr double smoothing_weight = 100.0;
// Points at or beyond this blend weight are the projected face itself.
constexpr double face_weight = 0.999;

// The index ranges of a face (or of the whole block).
struct Range {
  int32_t lo[3], hi[3];
};

// Odd faces sit at index 0 and even ones at the upper end of direction d. Face 4 gives d = 1 and
// at = nj, so j is pinned to nj while i and k keep their full ranges.
Range face_range(const Block& block, int32_t face) {
  Range r{{0, 0, 0}, {block.ni, block.nj, block.nk}};
  if (face >= 1 && face <= 6) {
    const int d = (face - 1) / 2;
    const int32_t at = face % 2 == 1 ? 0 : r.hi[d];
    r.lo[d] = at;
    r.hi[d] = at;
  }
  return r;
}

void project_point(double p[3], int32_t k, const Range& range, int32_t mode, const double origin[3],
                   int32_t shape, const double* q) {
  if (shape == block_sphere) {
    // Keeps the direction from the centre and replaces the distance by the radius: with the centre
    // at the origin and radius 2, (0, 0, 0.5) becomes (0, 0, 2).
    double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    double length = 0.0;
    normalize3(d, length);
    for (int c = 0; c < 3; ++c) p[c] = q[c] + q[3] * d[c];
  } else if (shape == block_cylinder) {
    const double a[3] = {q[0], q[1], q[2]};
    double e[3] = {q[3] - q[0], q[4] - q[1], q[5] - q[2]};
    double length = 0.0;
    normalize3(e, length);
    const double r = q[6];
    const double pa[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    // Splits the point into a distance s along the axis and a perpendicular offset. Both modes
    // change the perpendicular part alone, so the point keeps its axial position.
    const double s = dot3(pa, e);
    double off[3] = {pa[0] - s * e[0], pa[1] - s * e[1], pa[2] - s * e[2]};
    if (mode == 0) {
      normalize3(off, length);
      for (int c = 0; c < 3; ++c) p[c] = a[c] + s * e[c] + r * off[c];
      return;
    }
    double u[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    const double axial = dot3(u, e);
    for (int c = 0; c < 3; ++c) u[c] -= axial * e[c];
    normalize3(u, length);
    const double along = dot3(u, off);
    // A ray that misses the cylinder (never so for the generators' blocks)
    // goes to its nearest approach rather than to no point.
    const double root = std::sqrt(std::max(0.0, r * r + along * along - dot3(off, off)));
    // Solves |off + t u| = r and takes the nearer of the two crossings. With r = 1 and off = 0.5
    // u, along is 0.5 and root is 1, giving t = 0.5; with off = -0.5 u it gives t = -0.5.
    const double t = along < 0.0 ? -(along + root) : root - along;
    for (int c = 0; c < 3; ++c) p[c] += t * u[c];
  } else if (shape == block_bend) {
    const double layers = static_cast<double>(range.hi[2] - range.lo[2]);
    // The angle runs from -q[0] at the first layer to 0 at the last: over four intervals, k = 1
    // gives -0.75 q[0]. The k range must span at least one interval. x serves as the radius and
    // the old z is overwritten.
    const double angle = static_cast<double>(k - range.lo[2]) * q[0] / layers - q[0];
    const double x = p[0];
    p[0] = x * std::cos(angle);
    p[2] = x * std::sin(angle);
  }
}

// One Gauss-Seidel sweep over the face: each point moves to the weighted
// mean of itself (weight 100) and its neighbours along the directions in
// which it lies strictly inside the face. Corners never move; edge points
// slide along their edge.
void smooth_sweep(Block& block, const Range& r, bool downward) {
  // Points are updated in place, so later points of a sweep already see moved neighbours; the
  // caller alternates the direction to balance that bias.
  const auto order = [downward](int32_t lo, int32_t hi, int32_t n) { return downward ? hi - n : lo + n; };
  for (int32_t a = 0; a <= r.hi[0] - r.lo[0]; ++a) {
    const int32_t i = order(r.lo[0], r.hi[0], a);
    for (int32_t b = 0; b <= r.hi[1] - r.lo[1]; ++b) {
      const int32_t j = order(r.lo[1], r.hi[1], b);
      for (int32_t c = 0; c <= r.hi[2] - r.lo[2]; ++c) {
        const int32_t k = order(r.lo[2], r.hi[2], c);
        double* p = block.point(i, j, k);
        double sum[3] = {smoothing_weight * p[0], smoothing_weight * p[1], smoothing_weight * p[2]};
        double weight = smoothing_weight;
        const int32_t index[3] = {i, j, k};
        for (int d = 0; d < 3; ++d) {
          // This also skips the face's own direction, where lo equals hi, and keeps the neighbour
          // indices inside the block.
          if (index[d] <= r.lo[d] || index[d] >= r.hi[d]) continue;
          for (int step : {-1, 1}) {
            int32_t n[3] = {i, j, k};
            n[d] += step;
            const double* q = block.point(n[0], n[1], n[2]);
            for (int e = 0; e < 3; ++e) sum[e] += q[e];
            weight += 1.0;
          }
        }
        for (int e = 0; e < 3; ++e) p[e] = sum[e] / weight;
      }
    }
  }
}

}  // namespace

// Needs resize first, which sets the interval counts and the length of x.
void Block::fill(const double start[3], const double extent[3]) {
  const int32_t n[3] = {ni, nj, nk};
  for (int32_t k = 0; k <= nk; ++k)
    for (int32_t j = 0; j <= nj; ++j)
      for (int32_t i = 0; i <= ni; ++i) {
        const int32_t index[3] = {i, j, k};
        double* p = point(i, j, k);
        for (int d = 0; d < 3; ++d) {
          const double f = n[d] == 0 ? 0.0
                                     : static_cast<double>(static_cast<float>(index[d]) /
                                                           static_cast<float>(n[d]));
          p[d] = start[d] + f * extent[d];
        }
      }
}

void block_face_project(Block& block, int32_t face, int32_t mode, const double origin[3],
                        int32_t shape, const double parameters[7]) {
  // The blend below measures each face point's movement against these coordinates.
  const std::vector<double> start = block.x;
  const Range r = face_range(block, face);
  // Bending reads x as a radius and rewrites it, so a second round would bend the block again. The
  // projections leave a point already on the shape in place and can repeat.
  const int32_t rounds = shape == block_bend ? 1 : projection_rounds;
  for (int32_t round = 1; round <= rounds; ++round) {
    for (int32_t k = r.lo[2]; k <= r.hi[2]; ++k)
      for (int32_t j = r.lo[1]; j <= r.hi[1]; ++j)
        for (int32_t i = r.lo[0]; i <= r.hi[0]; ++i)
          project_point(block.point(i, j, k), k, r, mode, origin, shape, parameters);
    // The last step is a projection, so the face ends on the shape and not where smoothing left
    // it.
    if (round == rounds) break;
    for (int32_t sweep = 1; sweep <= smoothing_sweeps; ++sweep) smooth_sweep(block, r, sweep % 2 == 1);
  }
  if (face < 1 || face > 6) return;  // the whole block moved: nothing to blend
  const int d = (face - 1) / 2;
  const int32_t n[3] = {block.ni, block.nj, block.nk};
  for (int32_t k = 0; k <= block.nk; ++k)
    for (int32_t j = 0; j <= block.nj; ++j)
      for (int32_t i = 0; i <= block.ni; ++i) {
        const int32_t index[3] = {i, j, k};
        // For face 1 with ni = 4, i = 1 gives s = -0.5 and w = 0.75. The block needs at least one
        // interval in direction d, or this divides by zero.
        const double s = 2.0 * index[d] / n[d] - 1.0;
        const double w = face % 2 == 1 ? (1.0 - s) / 2.0 : (1.0 + s) / 2.0;
        // The face already holds its moved coordinates. Adding the displacement again would count
        // it twice and change the source that the other layers read.
        if (w >= face_weight) continue;
        int32_t f[3] = {i, j, k};
        f[d] = r.lo[d];
        const size_t at = 3 * block.at(f[0], f[1], f[2]);
        double* p = block.point(i, j, k);
        for (int c = 0; c < 3; ++c) p[c] += w * (block.x[at + c] - start[at + c]);
      }
}

// The distance must be strictly below the limit, so a tolerance of 0 matches nothing. The work
// grows with the product of the two blocks' sizes.
void block_mark_coincident_nodes(const Block& a, Block& b, float tolerance) {
  const bool same = tolerance < 0.0f;
  const double limit = std::fabs(static_cast<double>(tolerance));
  const auto on_boundary = [](const Block& g, int32_t i, int32_t j, int32_t k) {
    return i == 0 || j == 0 || k == 0 || i == g.ni || j == g.nj || k == g.nk;
  };
  for (int32_t ka = 0; ka <= a.nk; ++ka)
    for (int32_t ja = 0; ja <= a.nj; ++ja)
      for (int32_t ia = 0; ia <= a.ni; ++ia) {
        // In a self-stitch a and b share their numbers, so marks made below are seen here: if
        // points 5 and 9 coincide, 9 becomes -5 and is later skipped, which leaves 5 positive.
        const size_t pa = a.at(ia, ja, ka);
        // A point demoted by an earlier match (of a self-stitch) is no master.
        if (!on_boundary(a, ia, ja, ka) || a.number[pa] < 0) continue;
        for (int32_t kb = 0; kb <= b.nk; ++kb)
          for (int32_t jb = 0; jb <= b.nj; ++jb)
            for (int32_t ib = 0; ib <= b.ni; ++ib) {
              if (!on_boundary(b, ib, jb, kb)) continue;
              // Otherwise a point would become its own duplicate and end up with no node.
              if (same && ia == ib && ja == jb && ka == kb) continue;
              const size_t pb = b.at(ib, jb, kb);
              const double dx = a.x[3 * pa] - b.x[3 * pb], dy = a.x[3 * pa + 1] - b.x[3 * pb + 1],
                           dz = a.x[3 * pa + 2] - b.x[3 * pb + 2];
              if (std::sqrt(dx * dx + dy * dy + dz * dz) < limit) b.number[pb] = -a.number[pa];
            }
      }
}

std::vector<int32_t> block_node_numbers(const std::vector<Block>& blocks, int32_t& nodes) {
  // Slot 0 is a placeholder, so that a point number indexes the array directly.
  std::vector<int32_t> current(1, 0);
  for (const Block& b : blocks) current.insert(current.end(), b.number.begin(), b.number.end());
  std::vector<int32_t> local(current.size(), 0);
  nodes = 0;
  for (size_t p = 1; p < current.size(); ++p)
    if (current[p] > 0) local[p] = ++nodes;
  for (size_t p = 1; p < current.size(); ++p) {
    size_t q = p;
    // With numbers 1, 2, -2, -3, point 4 leads to 3 and then to 2, so points 2, 3 and 4 share node
    // 2. The guard ends the walk if the marks form a loop.
    for (size_t guard = 0; current[q] < 0 && guard < current.size(); ++guard) q = static_cast<size_t>(-current[q]);
    local[p] = local[q];
  }
  return local;
}
