/*
 * Generates the particle points of boxes, spheres and pipes, and the graded spacing tables used
 * along single axes. Each shape first fixes counts, spacings and a start point, then hands a
 * function of the indices to full_lattice, which keeps every point, or to kept_lattice, which
 * drops those the shape rejects. A point carries its smoothing length h and its volume, both
 * derived from the actual spacings and not from the requested ones. The uniform and the graded box
 * both begin with box_layout, so they start from the same counts, dimension and start point.
 */
#include "sph/sph_lattice.h"

#include <algorithm>
#include <cmath>

namespace {

// Lattices this large share their points out among the threads.
constexpr int64_t parallel_points = 4096;

// Spacing and start of a uniform axis with a possible symmetry plane at its
// minimum side: s = L / ((n - 1) + 0.5 f) (the denominator in single
// precision), start = min + 0.5 s f. A single layer with no plane (the
// denominator 0) lies at the centre with the extent as spacing.
void uniform_axis(double lo, double extent, int32_t n, int32_t flag, double& s, double& start) {
  // With the plane, the first point sits half a spacing off it and the last on the far side:
  // extent 9, n = 5, flag 1 give s = 9 / 4.5 = 2 and points at 1, 3, 5, 7, 9. Without it, both
  // ends carry a point.
  const float denominator = static_cast<float>(n - 1) + 0.5f * static_cast<float>(flag);
  if (denominator == 0.0f) {
    s = extent;
    start = lo + 0.5 * extent;
    return;
  }
  s = extent / static_cast<double>(denominator);
  start = lo + 0.5 * s * flag;
}

// The uniform box's counts, spacings, start point, smoothing length and
// dimension (the part shared with the graded box).
struct BoxLayout {
  int32_t n[3] = {1, 1, 1};
  double s[3] = {0, 0, 0};
  double start[3] = {0, 0, 0};
  double h = 0.0;
  int32_t dimension = 3;
};

// The dimension follows from the counts: one layer in both y and z is a line, one in z alone a
// plane, anything else a solid, including one layer in y with several in z.
BoxLayout box_layout(const double box[6], double dx, double dy, double dz, const int32_t symmetry[3]) {
  BoxLayout b;
  const double d[3] = {dx, dy, dz};
  double extent[3];
  for (int a = 0; a < 3; ++a) {
    extent[a] = box[a + 3] - box[a];
    b.n[a] = sph_lattice_count(extent[a], d[a]);
  }
  if (b.n[2] == 1 && b.n[1] == 1) {
    b.dimension = 1;
    // On a line the points are cell centres and the symmetry flags play no part: extent 10 with 5
    // points gives spacing 2, points at 1, 3, 5, 7, 9 and h = 4.
    b.s[0] = extent[0] / b.n[0];
    b.s[1] = extent[1];
    b.s[2] = extent[2];
    b.start[0] = box[0] + 0.5 * b.s[0];
    b.start[1] = box[1] + 0.5 * extent[1];
    b.start[2] = box[2] + 0.5 * extent[2];
    b.h = 2.0 * b.s[0];
  } else if (b.n[2] == 1) {
    b.dimension = 2;
    for (int a = 0; a < 2; ++a) uniform_axis(box[a], extent[a], b.n[a], symmetry[a], b.s[a], b.start[a]);
    b.s[2] = extent[2];
    b.start[2] = box[2] + 0.5 * extent[2];
    b.h = sph_factor_2d * std::max(b.s[0], b.s[1]);
  } else {
    b.dimension = 3;
    for (int a = 0; a < 3; ++a) uniform_axis(box[a], extent[a], b.n[a], symmetry[a], b.s[a], b.start[a]);
    b.h = sph_factor_3d * std::max({b.s[0], b.s[1], b.s[2]});
  }
  return b;
}

// Points of a full lattice of n0 x n1 x n2 (i outermost) made by point(i,
// j, k), per point in parallel.
template <class Point>
std::vector<SphLatticePoint> full_lattice(const int32_t n[3], Point&& point) {
  const int64_t total = int64_t{n[0]} * n[1] * n[2];
  std::vector<SphLatticePoint> points(static_cast<size_t>(std::max<int64_t>(total, 0)));
#pragma omp parallel for schedule(static) if (total > parallel_points)
  for (int64_t q = 0; q < total; ++q) {
    const int32_t k = static_cast<int32_t>(q % n[2]);
    const int32_t j = static_cast<int32_t>((q / n[2]) % n[1]);
    const int32_t i = static_cast<int32_t>(q / (int64_t{n[1]} * n[2]));
    points[static_cast<size_t>(q)] = point(i, j, k);
  }
  return points;
}

// The kept points of a lattice of candidates (keep(i, j, k, point) decides),
// in lattice order: flags per point in parallel, then one ordered sweep.
template <class Candidate>
std::vector<SphLatticePoint> kept_lattice(const int32_t n[3], Candidate&& candidate) {
  const int64_t total = int64_t{n[0]} * n[1] * n[2];
  if (total <= 0) return {};
  std::vector<SphLatticePoint> all(static_cast<size_t>(total));
  // Bytes instead of std::vector<bool>, whose packed bits would make threads that set neighbouring
  // points write to the same word.
  std::vector<char> keep(static_cast<size_t>(total), 0);
#pragma omp parallel for schedule(static) if (total > parallel_points)
  for (int64_t q = 0; q < total; ++q) {
    const int32_t k = static_cast<int32_t>(q % n[2]);
    const int32_t j = static_cast<int32_t>((q / n[2]) % n[1]);
    const int32_t i = static_cast<int32_t>(q / (int64_t{n[1]} * n[2]));
    keep[static_cast<size_t>(q)] = candidate(i, j, k, all[static_cast<size_t>(q)]) ? 1 : 0;
  }
  std::vector<SphLatticePoint> points;
  for (int64_t q = 0; q < total; ++q)
    if (keep[static_cast<size_t>(q)] != 0) points.push_back(all[static_cast<size_t>(q)]);
  return points;
}

}  // namespace

int32_t sph_lattice_count(double extent, double spacing) {
  // Both limits apply before the conversion: a result below 1 becomes one point, and a huge
  // quotient stops at 2e9, which fits 32 bits.
  const double n = std::trunc(extent / spacing + sph_count_offset);
  return n < 1.0 ? 1 : static_cast<int32_t>(std::min(n, 2.0e9));
}

SphLattice sph_box_lattice(const double box[6], double dx, double dy, double dz, const int32_t symmetry[3]) {
  const BoxLayout b = box_layout(box, dx, dy, dz, symmetry);
  SphLattice lattice;
  lattice.h = b.h;
  lattice.dimension = b.dimension;
  const double volume = b.s[0] * b.s[1] * b.s[2];
  lattice.points = full_lattice(b.n, [&](int32_t i, int32_t j, int32_t k) {
    return SphLatticePoint{b.start[0] + i * b.s[0], b.start[1] + j * b.s[1], b.start[2] + k * b.s[2], b.h,
                           volume};
  });
  return lattice;
}

SphLattice sph_sphere_lattice(const double centre[3], double outer, double inner, double dx, double dy,
                              double dz, bool& counts_ok) {
  const double rm = std::max(outer, inner), diameter = 2.0 * rm;
  const double d[3] = {dx, dy, dz};
  int32_t n[3];
  double s[3], start[3];
  // Cleared when an axis holds fewer than two layers; the lattice is built regardless, so acting
  // on it is left to the caller.
  counts_ok = true;
  for (int a = 0; a < 3; ++a) {
    n[a] = sph_lattice_count(diameter, d[a]);
    if (n[a] < 2) {
      // One layer through the centre, the diameter as its spacing.
      counts_ok = false;
      s[a] = diameter;
      start[a] = centre[a];
    } else {
      s[a] = diameter / (n[a] - 1);
      start[a] = centre[a] - rm;
    }
  }
  SphLattice lattice;
  lattice.dimension = 3;
  const double h = sph_factor_3d * std::max({s[0], s[1], s[2]});
  const double volume = s[0] * s[1] * s[2];
  lattice.points = kept_lattice(n, [&](int32_t i, int32_t j, int32_t k, SphLatticePoint& p) {
    p = {start[0] + i * s[0], start[1] + j * s[1], start[2] + k * s[2], h, volume};
    const double r = std::sqrt((p.x - centre[0]) * (p.x - centre[0]) + (p.y - centre[1]) * (p.y - centre[1]) +
                               (p.z - centre[2]) * (p.z - centre[2]));
    // The margins keep points on either surface despite rounding: with outer 1 and 5 points per
    // axis the face centres at r = 1 stay, while the corners at 1.73 go.
    return 0.999999 * inner <= r && r < 1.000001 * outer;
  });
  if (!lattice.points.empty()) lattice.h = h;
  return lattice;
}

void sph_pipe_frame(const double e1[3], double e2[3], double e3[3]) {
  // The cross product of (1, 1, -1) with e1, hence perpendicular to e1 and zero only when the two
  // are parallel. For e1 = (0, 0, 1) it is (1, -1, 0), which leads to e3 = (0.707, 0.707, 0). e1
  // must have unit length, or e3 does not.
  double v[3] = {e1[1] + e1[2], -(e1[2] + e1[0]), e1[1] - e1[0]};
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length < 1e-6) {
    // The axis runs along (1, 1, -1): cross it with the coordinate axis it
    // is least aligned with.
    int least = 0;
    for (int a = 1; a < 3; ++a)
      if (std::fabs(e1[a]) < std::fabs(e1[least])) least = a;
    double axis[3] = {0, 0, 0};
    // Crossing a unit vector with its least aligned axis gives a length of at least sqrt(2/3), so
    // the division below stays well away from zero.
    axis[least] = 1.0;
    v[0] = e1[1] * axis[2] - e1[2] * axis[1];
    v[1] = e1[2] * axis[0] - e1[0] * axis[2];
    v[2] = e1[0] * axis[1] - e1[1] * axis[0];
    length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  for (int a = 0; a < 3; ++a) e2[a] = v[a] / length;
  e3[0] = e1[1] * e2[2] - e1[2] * e2[1];
  e3[1] = e1[2] * e2[0] - e1[0] * e2[2];
  e3[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

SphLattice sph_pipe_lattice(const double a[3], const double b[3], double outer_a, double inner_a,
                            double outer_b, double inner_b, double dx, double dy) {
  SphLattice lattice;
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double rm = std::max(outer_a, outer_b);
  // A zero radius at end b means the same as at end a, so a taper down to nothing cannot be given
  // as exactly 0.
  if (outer_b == 0.0) outer_b = outer_a;
  if (inner_b == 0.0) inner_b = inner_a;
  if (!(length > 0.0)) return lattice;
  const double e1[3] = {d[0] / length, d[1] / length, d[2] / length};
  double e2[3], e3[3];
  sph_pipe_frame(e1, e2, e3);
  const int32_t na = static_cast<int32_t>(std::trunc(length / dx));
  const int32_t nr = static_cast<int32_t>(std::trunc(2.0 * rm / dy));
  if (na <= 0 || nr <= 0) return lattice;
  // A single point across lies on the axis, with the diameter as spacing.
  const double sr = nr > 1 ? 2.0 * rm / (nr - 1) : 2.0 * rm;
  // Shifts the index range to run from -rm to rm: rm = 1 with dy = 0.5 gives 4 points spaced 2/3,
  // at -1, -1/3, 1/3 and 1.
  const double offset = nr > 1 ? rm : 0.0;
  const double sa = na > 1 ? length / (na - 1) : length;
  const auto keep = [&](const SphLatticePoint& p) {
    const double q[3] = {p.x - a[0], p.y - a[1], p.z - a[2]};
    // t is the distance along the axis and s its fraction of the length, at which both radii are
    // interpolated: outer radii 2 and 1 give 1.5 halfway.
    const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / length;
    const double s = t / length;
    // Rounding can turn this difference slightly negative for a point on the axis, hence the
    // maximum with 0 before the root.
    const double radial = std::sqrt(std::max(0.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - t * t));
    const double ro = outer_a * (1.0 - s) + outer_b * s, ri = inner_a * (1.0 - s) + inner_b * s;
    // Without the margins, rounding could drop the end layers at t = 0 and t = length and points
    // on the walls.
    return -0.00001 * length <= t && t < length + 0.00001 * length && radial <= ro + 0.00001 * ro &&
           ri - 0.00001 * ro <= radial;
  };
  // A single layer makes a disc: its volume is the area sr * sr, without the length, and it takes
  // x and y from end a but z from midway between the ends.
  if (na == 1) {
    lattice.dimension = 2;
    const double h = sph_factor_2d * sr, volume = sr * sr;
    const int32_t n[3] = {1, nr, nr};
    lattice.points = kept_lattice(n, [&](int32_t, int32_t j, int32_t k, SphLatticePoint& p) {
      const double u = j * sr - offset, v = k * sr - offset;
      p = {a[0] + u * e2[0] + v * e3[0], a[1] + u * e2[1] + v * e3[1], 0.5 * (a[2] + b[2]) + u * e2[2] + v * e3[2],
           h, volume};
      return keep(p);
    });
    if (!lattice.points.empty()) lattice.h = h;
    return lattice;
  }
  lattice.dimension = 3;
  const double h = sph_factor_3d * std::max(sa, sr), volume = sa * sr * sr;
  const int32_t n[3] = {na, nr, nr};
  lattice.points = kept_lattice(n, [&](int32_t i, int32_t j, int32_t k, SphLatticePoint& p) {
    const double u = j * sr - offset, v = k * sr - offset, w = i * sa;
    p = {a[0] + w * e1[0] + u * e2[0] + v * e3[0], a[1] + w * e1[1] + u * e2[1] + v * e3[1],
         a[2] + w * e1[2] + u * e2[2] + v * e3[2], h, volume};
    return keep(p);
  });
  if (!lattice.points.empty()) lattice.h = h;
  return lattice;
}

// Distances are measured from coordinate 0, and the first matching axis in the order x, y, z is
// returned as 1 to 3, with 0 for none. With h = 0.5 a point at 1.9 matches, one at 2.0 does not.
int32_t sph_ghost_axis(const SphLatticePoint& p, const int32_t symmetry[3]) {
  const double c[3] = {p.x, p.y, p.z};
  for (int a = 0; a < 3; ++a)
    if (symmetry[a] == 1 && std::fabs(c[a]) < 4.0 * p.h) return a + 1;
  return 0;
}

// The intervals mirror each other about a middle point and change by ratio from there outwards,
// which is why the count must be odd. Extent 6, count 5, ratio 2 give intervals 2, 1, 1, 2,
// positions 0, 2, 3, 4, 6 and spacings 2, 1.5, 1, 1.5, 2.
SphSpacingTable sph_graded_spacing(double extent, int32_t count, double ratio) {
  SphSpacingTable t;
  int32_t n = count % 2 == 0 ? count - 1 : count;
  if (n <= 1) {
    // A single point: no interval; it takes the whole extent.
    t.position = {0.0};
    t.spacing = {extent};
    t.first_interval = extent;
    return t;
  }
  const int32_t half = (n - 1) / 2;
  const auto power = [ratio](int32_t k) {
    double v = 1.0;
    for (int32_t m = 0; m < k; ++m) v *= ratio;
    return v;
  };
  // Half the extent equals the geometric sum s0 (1 - ratio^half) / (1 - ratio), solved here for
  // s0. A ratio of exactly 1 would divide 0 by 0, so callers must pass a value off 1 even for a
  // nearly even axis. s0 is the interval beside the middle point, not the one at the end.
  const double s0 = extent * (1.0 - ratio) / (2.0 * (1.0 - power(half)));
  t.first_interval = s0;
  t.interval.assign(static_cast<size_t>(n - 1), 0.0);
  for (int32_t m = 1; m <= half; ++m) {
    const double q = s0 * power(m - 1);
    t.interval[static_cast<size_t>(half - m)] = q;      // q(half + 1 - m)
    t.interval[static_cast<size_t>(half + m - 1)] = q;  // q(half + m)
  }
  t.position.assign(static_cast<size_t>(n), 0.0);
  for (int32_t m = 1; m < n; ++m)
    t.position[static_cast<size_t>(m)] = t.position[static_cast<size_t>(m - 1)] + t.interval[static_cast<size_t>(m - 1)];
  t.spacing.assign(static_cast<size_t>(n), 0.0);
  // An end point has one neighbour and takes that interval whole; the others take the mean of
  // their two.
  t.spacing.front() = t.interval.front();
  t.spacing.back() = t.interval.back();
  for (int32_t m = 1; m < n - 1; ++m)
    t.spacing[static_cast<size_t>(m)] =
        0.5 * (t.interval[static_cast<size_t>(m - 1)] + t.interval[static_cast<size_t>(m)]);
  return t;
}

void sph_graded_axes(int32_t grading, bool graded[3]) {
  static constexpr bool table[8][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                       {false, false, true},  {true, true, false},  {true, false, true},
                                       {false, true, true},   {true, true, true}};
  // A code outside 0 to 7 falls back to no graded axis.
  const int32_t g = grading >= 0 && grading <= 7 ? grading : 0;
  for (int a = 0; a < 3; ++a) graded[a] = table[g][a];
}

SphLattice sph_graded_box_lattice(const double box[6], double dx, double dy, double dz, const int32_t symmetry[3],
                                  int32_t grading, double& h0) {
  const BoxLayout b = box_layout(box, dx, dy, dz, symmetry);
  h0 = b.h;
  bool graded[3];
  sph_graded_axes(grading, graded);
  SphSpacingTable table[3];
  int32_t n[3];
  for (int a = 0; a < 3; ++a) {
    table[a] = sph_graded_spacing(box[a + 3] - box[a], b.n[a], graded[a] ? sph_ratio_graded_box : sph_ratio_ungraded);
    // Read back from the table, since an even count loses one point there.
    n[a] = static_cast<int32_t>(table[a].position.size());
  }
  SphLattice lattice;
  lattice.dimension = b.dimension;
  lattice.points = full_lattice(n, [&](int32_t i, int32_t j, int32_t k) {
    const double wx = table[0].spacing[static_cast<size_t>(i)], wy = table[1].spacing[static_cast<size_t>(j)],
                 wz = table[2].spacing[static_cast<size_t>(k)];
    // h follows the local spacings and so can differ from point to point; on a line the uniform
    // value stays.
    double h = b.h;
    if (b.dimension == 2) h = sph_factor_2d * std::max(wx, wy);
    if (b.dimension == 3) h = sph_factor_3d * std::max({wx, wy, wz});
    return SphLatticePoint{b.start[0] + table[0].position[static_cast<size_t>(i)],
                           b.start[1] + table[1].position[static_cast<size_t>(j)],
                           b.start[2] + table[2].position[static_cast<size_t>(k)], h, wx * wy * wz};
  });
  // The lattice reports the h of its last point, the far corner, while h0 holds the uniform
  // layout's value.
  lattice.h = lattice.points.empty() ? b.h : lattice.points.back().h;
  return lattice;
}
