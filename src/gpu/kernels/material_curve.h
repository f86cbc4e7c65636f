// The piecewise-linear curve look-up of the device material kernels, over
// the slice's curve tables: curve_head holds ten int32 a curve, of which
// the second and third are the one-based numbers of the curve's first and
// last point pair; curve_points holds the (abscissa, ordinate) pairs. The
// same code serves the host's tests.
#pragma once

#include <cstdint>

#ifndef KESTOVA_HOST_DEVICE
#if defined(__CUDACC__)
#define KESTOVA_HOST_DEVICE __host__ __device__
#else
#define KESTOVA_HOST_DEVICE
#endif
#endif

// The value of curve c (zero-based) at x: on the segment that ends at the
// first pair at or beyond x (the last pair when none is); below the first
// and above the last abscissa the end segments extrapolate. Two equal
// abscissas give the segment's end value. The curve has two points or more
// (the reader refuses a curve of one).
KESTOVA_HOST_DEVICE inline double device_curve_lookup(const int32_t* curve_head, const double* curve_points,
                                                      int32_t c, double x) {
  const int32_t f = curve_head[10 * c + 1], l = curve_head[10 * c + 2];
  int32_t p = l;
  for (int32_t q = f + 1; q <= l; ++q)
    if (curve_points[2 * (q - 1)] >= x) {
      p = q;
      break;
    }
  const double x0 = curve_points[2 * (p - 2)], y0 = curve_points[2 * (p - 2) + 1];
  const double x1 = curve_points[2 * (p - 1)], y1 = curve_points[2 * (p - 1) + 1];
  const double phi = x1 == x0 ? 1.0 : (x - x0) / (x1 - x0);
  return y1 * phi + y0 * (1.0 - phi);
}


// The abscissa at which tabulated curve c (zero-based) reaches the value v,
// and the slope there: the pairs searched on their ordinates (a rising curve
// is expected) for the first at or above v (the last pair when none is),
// on the segment that ends there; beyond the ends the end segments extend.
// The host's inverse of a tabulated curve.
KESTOVA_HOST_DEVICE inline void device_curve_inverse(const int32_t* curve_head, const double* curve_points,
                                                     int32_t c, double v, double& slope, double& abscissa) {
  const int32_t f = curve_head[10 * c + 1], l = curve_head[10 * c + 2];
  int32_t i = f + 1;
  while (i <= l && curve_points[2 * (i - 1) + 1] < v) ++i;
  const int32_t r = i < l ? i : l;
  const double x0 = curve_points[2 * (r - 2)], y0 = curve_points[2 * (r - 2) + 1];
  const double x1 = curve_points[2 * (r - 1)], y1 = curve_points[2 * (r - 1) + 1];
  const double t = y1 != y0 ? (v - y0) / (y1 - y0) : 0.0;
  abscissa = (1.0 - t) * x0 + t * x1;
  slope = (y1 - y0) / (x1 - x0);
}

// The slice's tabulated curves as a point function of a material reads
// them: value(record, x) and inverse(record, v, slope, abscissa, step) (the
// march step of a function's inverse is not needed here), records counted
// from 1. at_point takes the point's state for curves a function gives;
// those stay on the host, so tabulated curves need none of it.
struct DeviceCurveTables {
  const int32_t* head;
  const double* points;
  KESTOVA_HOST_DEVICE double value(int32_t record, double x) const {
    return device_curve_lookup(head, points, record - 1, x);
  }
  KESTOVA_HOST_DEVICE void inverse(int32_t record, double v, double& slope, double& abscissa, double) const {
    device_curve_inverse(head, points, record - 1, v, slope, abscissa);
  }
  KESTOVA_HOST_DEVICE void at_point(double, double, double, double, double, double) const {}
};
