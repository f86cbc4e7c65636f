// Geometry of a trim line's segments for the classification of nodes: the
// frame of a segment, a point's signed distance from the swept surface and
// its position along the segment, the nearest segment, the seed side and
// the point projected onto the trim surface.
//
// A segment runs from point A to point B of the line; with the trim
// direction n (as stored, not normalised) its frame is d = unit(B - A),
// c = unit(d x n), and a point X splits as X - A = alpha n + beta c +
// gamma d: beta is the signed distance from the segment's surface (c is
// normal to n and d), gamma the position along the segment. The set-up
// refuses zero-length segments, segments along n and a zero n, so every
// frame here is regular. Points are three reals each; segment i (1-based)
// runs from point i to point i + 1. Nothing here allocates.
#pragma once

#include <cstdint>

struct TrimSegmentFrame {
  double a[3];    // first point A
  double d[3];    // unit(B - A)
  double c[3];    // unit(d x n), the in-surface normal
  double length;  // |B - A|
};

struct TrimSegmentPosition {
  int32_t segment = 0;   // 1-based; 0 when the line has no segment
  double beta = 0.0;     // signed distance from the surface
  double gamma = 0.0;    // position along the segment from A
  double measure = 0.0;  // |beta|, or with 6 times the squared overshoot past an end
  TrimSegmentFrame frame{};
};

TrimSegmentFrame trim_segment_frame(const double a[3], const double b[3], const double n[3]);

// beta, gamma and the distance measure of x for one segment.
void trim_segment_position(const TrimSegmentFrame& frame, const double n[3], const double x[3],
                           TrimSegmentPosition& out);

// The segment with the smallest distance measure, the first of equals;
// segment 0 for fewer than two points.
TrimSegmentPosition nearest_trim_segment(const double* points, int32_t point_count,
                                         const double n[3], const double x[3]);

// +1 or -1 by the sign of the seed's beta at its nearest segment (beta 0
// counts as +1); 0 without a seed (seed null) or with fewer than two points.
int32_t trim_seed_side(const double* points, int32_t point_count, const double n[3],
                       const double* seed);

// x moved onto the surface of its nearest segment (x - beta c); past an
// end of the segment it slides back along m (unit) by the overshoot over
// d . m. An m nearly normal to d (|d . m| below 1e-12) slides nothing.
void trim_projected_point(const TrimSegmentPosition& position, const double m[3], const double x[3],
                          double p[3]);

// The classification of one selected cubic element against a trim line
// (corners 8 for a hexahedron, 6 for a prism): per corner the signed trim
// distance s (the nearest segment's distance measure, positive on the seed
// side), the point projected onto the trim surface, the nearest segment and
// its normal c; whether the surface cuts the element (corners on both sides,
// neither side reaching further than twice the corners' bounding-box
// diagonal), and for a cut element whether it keeps its material (at least
// four corners on the seed side reaching further than 0.4 diagonals) or
// fails. A kept element moves its corners with s < 0 onto the surface, a
// failed one all its corners.
struct TrimElementClass {
  double s[8] = {};
  double p[8][3] = {};
  int32_t segment[8] = {};
  double c[8][3] = {};
  double qmax = 0.0, qmin = 1.0, diag = 0.0;
  int32_t positive = 0;  // corners with s > 0
  bool cut = false;
  bool fails = false;
  bool moves[8] = {};  // corners to project
};

// x: the corners' current coordinates; exterior: 1 for a corner on the
// exterior surface, whose point slides past a line end along unit(N x c)
// with N its node normal (normals, three reals per corner); other corners
// slide along the segment.
void classify_trim_element(const double (*x)[3], int32_t corner_count, const int32_t* exterior,
                           const double (*normals)[3], const double* points, int32_t point_count,
                           const double n[3], int32_t seed_side, TrimElementClass& out);
