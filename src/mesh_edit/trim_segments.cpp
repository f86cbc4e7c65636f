/*
 * Scores points against the segments of a trim line and decides whether the swept surface cuts an
 * element and which corners must move. classify_trim_element drives the work: for each corner,
 * nearest_trim_segment tries every segment and keeps the best position, and trim_projected_point
 * turns that position, with the frame stored in it, into the corner's target. The seed side must
 * be known beforehand, because it gives the corner distances their sign.
 */
#include "mesh_edit/trim_segments.h"

#include <cmath>

#include "maths/vector_routines.h"

namespace {

// Tolerance on the ends of a segment, as a fraction of its length.
constexpr double end_tolerance = 0.001;

}  // namespace

TrimSegmentFrame trim_segment_frame(const double a[3], const double b[3], const double n[3]) {
  TrimSegmentFrame f{};
  for (int i = 0; i < 3; ++i) {
    f.a[i] = a[i];
    f.d[i] = b[i] - a[i];
  }
  normalize3(f.d, f.length);
  double len = 0.0;
  // n need not have unit length, so c is normalised too; otherwise beta would not be a true
  // distance.
  cross3(f.d, n, f.c);
  normalize3(f.c, len);
  return f;
}

void trim_segment_position(const TrimSegmentFrame& frame, const double n[3], const double x[3],
                           TrimSegmentPosition& out) {
  const double r[3] = {x[0] - frame.a[0], x[1] - frame.a[1], x[2] - frame.a[2]};
  // c is normal to n and d, so beta is its own component; alpha and gamma
  // solve the 2 x 2 system of what is left in the plane of n and d.
  out.beta = dot3(r, frame.c);
  const double rest[3] = {r[0] - out.beta * frame.c[0], r[1] - out.beta * frame.c[1],
                          r[2] - out.beta * frame.c[2]};
  const double nn = dot3(n, n), nd = dot3(n, frame.d);
  const double rn = dot3(rest, n), rd = dot3(rest, frame.d);
  // d . d is 1, which leaves nn - nd * nd as the determinant; it vanishes when n is parallel to d.
  const double det = nn - nd * nd;
  out.gamma = (nn * rd - nd * rn) / det;
  const double l = frame.length;
  if (out.gamma < -end_tolerance * l) {
    // The weight 6 favours a segment the point lies beside: beta 3 with an overshoot of 2 measures
    // sqrt(9 + 24), about 5.7, against 3 without overshoot.
    out.measure = std::sqrt(out.beta * out.beta + 6.0 * out.gamma * out.gamma);
  } else if (out.gamma > (1.0 + end_tolerance) * l) {
    const double over = out.gamma - l;
    out.measure = std::sqrt(out.beta * out.beta + 6.0 * over * over);
  } else {
    out.measure = std::fabs(out.beta);
  }
  out.frame = frame;
}

TrimSegmentPosition nearest_trim_segment(const double* points, int32_t point_count,
                                         const double n[3], const double x[3]) {
  TrimSegmentPosition best;
  best.measure = 1e20;
  for (int32_t i = 1; i < point_count; ++i) {
    const double* a = points + 3 * int64_t{i - 1};
    TrimSegmentPosition here;
    trim_segment_position(trim_segment_frame(a, a + 3, n), n, x, here);
    if (here.measure < best.measure) {
      best = here;
      best.segment = i;
    }
  }
  // No segment was taken, so the 1e20 start value must not reach the caller as a distance.
  if (best.segment == 0) best.measure = 0.0;
  return best;
}

int32_t trim_seed_side(const double* points, int32_t point_count, const double n[3],
                       const double* seed) {
  if (seed == nullptr || point_count < 2) return 0;
  return nearest_trim_segment(points, point_count, n, seed).beta < 0.0 ? -1 : 1;
}

void trim_projected_point(const TrimSegmentPosition& position, const double m[3], const double x[3],
                          double p[3]) {
  const TrimSegmentFrame& f = position.frame;
  for (int i = 0; i < 3; ++i) p[i] = x[i] - position.beta * f.c[i];
  double over = 0.0;
  if (position.gamma < -end_tolerance * f.length) {
    over = position.gamma;
  } else if (position.gamma > (1.0 + end_tolerance) * f.length) {
    over = position.gamma - f.length;
  }
  const double dm = dot3(f.d, m);
  if (over == 0.0 || std::fabs(dm) < 1e-12) return;
  // Dividing by d . m makes the step along d equal the overshoot: d = (1, 0, 0), m = (0.8, 0.6, 0)
  // and over = 2 move the point back by (2, 1.5, 0).
  for (int i = 0; i < 3; ++i) p[i] -= over * m[i] / dm;
}

void classify_trim_element(const double (*x)[3], int32_t corner_count, const int32_t* exterior,
                           const double (*normals)[3], const double* points, int32_t point_count,
                           const double n[3], int32_t seed_side, TrimElementClass& out) {
  out = TrimElementClass{};
  double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
  for (int32_t l = 0; l < corner_count; ++l) {
    const TrimSegmentPosition near = nearest_trim_segment(points, point_count, n, x[l]);
    const double sigma = near.beta < 0.0 ? -1.0 : 1.0;
    // With a seed side of 0 every s is zero, qmax stays 0 and the element is not cut.
    out.s[l] = near.measure * seed_side * sigma;
    out.segment[l] = near.segment;
    for (int i = 0; i < 3; ++i) out.c[l][i] = near.frame.c[i];
    double m[3] = {near.frame.d[0], near.frame.d[1], near.frame.d[2]};
    if (exterior[l] == 1) {
      double len = 0.0;
      // N x c is normal to c, so sliding along it leaves the point on the segment's surface.
      cross3(normals[l], near.frame.c, m);
      normalize3(m, len);
    }
    if (near.segment > 0) {
      trim_projected_point(near, m, x[l], out.p[l]);
    } else {
      for (int i = 0; i < 3; ++i) out.p[l][i] = x[l][i];
    }
    for (int i = 0; i < 3; ++i) {
      low[i] = std::fmin(low[i], x[l][i]);
      high[i] = std::fmax(high[i], x[l][i]);
    }
  }
  out.diag =
      std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                (high[2] - low[2]) * (high[2] - low[2]));
  for (int32_t l = 0; l < corner_count; ++l) {
    if (out.s[l] > 0.0) {
      out.qmax = std::fmax(out.qmax, out.s[l]);
      ++out.positive;
    } else {
      out.qmin = std::fmin(out.qmin, out.s[l]);
    }
  }
  out.cut = out.qmin <= 0.0 && out.qmax > 0.0 && out.qmax < 2.0 * out.diag &&
            std::fmax(0.0, -out.qmin) < 2.0 * out.diag;
  if (!out.cut) return;
  // With a diagonal of 10, four positive corners and qmax 5 keep the element (5 > 4), while qmax 3
  // fails it. A corner at exactly s = 0 moves only in a failed element.
  out.fails = !(out.positive >= 4 && out.qmax > 0.4 * out.diag);
  for (int32_t l = 0; l < corner_count; ++l) out.moves[l] = out.fails || out.s[l] < 0.0;
}
