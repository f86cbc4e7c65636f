// Device helpers of the contact kernels: the small vector records, vector
// algebra in single precision, the shape functions of the six contact face
// types with their derivatives, and the grid cell of a position. Included
// by the contact kernel files and by their tests (the helpers are host code
// too).
//
// Face types (the face type code less 1): 0 linear triangle (3 nodes),
// 1 bilinear quadrilateral (4), 2 quadratic triangle (6), 3 quadratic
// quadrilateral (9), 4 cubic triangle (10), 5 cubic quadrilateral (16).
// Triangles use (a, b) with the third area coordinate c = 1 - a - b; node 0
// lies at (1, 0), node 1 at (0, 1), node 2 at (0, 0), then the edge nodes of
// the edges 0-1, 1-2, 2-0 and the centre. Quadrilaterals use (a, b) in
// [-1, 1]: corners (-1, -1), (1, -1), (1, 1), (-1, 1), then the edge nodes of
// the four edges in that order, then the interior nodes.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/device_code.h"

namespace contact {

struct alignas(16) Vec4 {
  float x, y, z, w;
};
struct alignas(8) Vec2 {
  float x, y;
};
struct alignas(16) Int4 {
  int32_t x, y, z, w;
};
struct alignas(8) Int2 {
  int32_t x, y;
};

struct Vec3 {
  float x, y, z;
};

__host__ __device__ inline Vec3 vec3(const Vec4& v) { return {v.x, v.y, v.z}; }
__host__ __device__ inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
__host__ __device__ inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
__host__ __device__ inline Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
__host__ __device__ inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
__host__ __device__ inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
__host__ __device__ inline float length(Vec3 a) { return sqrtf(dot(a, a)); }

// Float to int as the device converts: truncation toward zero, saturating
// at the int range, NaN to 0. Cell coordinates of positions far outside a
// grid (or not numbers) stay defined this way on both builds.
__host__ __device__ inline int32_t saturating_int(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0f) return 2147483647;
  if (x <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

// The grid of one size group of the broad search: twenty 4-byte fields.
struct ContactGridParams {
  float lo_x, lo_y, lo_z;
  float hi_x, hi_y, hi_z;
  float cell_x, cell_y, cell_z;
  float size_x, size_y, size_z;
  uint32_t cells_x, cells_y, cells_z;
  int32_t multi_x, multi_y, multi_z;
  float time_step;
  float sim_time;
};
static_assert(sizeof(ContactGridParams) == 80, "the grid record is twenty 4-byte fields");

// Cell coordinates of a position in the grid.
__host__ __device__ inline void grid_cell(const ContactGridParams& g, float x, float y, float z, int32_t c[3]) {
  c[0] = saturating_int(floorf((x - g.lo_x) / g.cell_x));
  c[1] = saturating_int(floorf((y - g.lo_y) / g.cell_y));
  c[2] = saturating_int(floorf((z - g.lo_z) / g.cell_z));
}

// Key of cell coordinates; coordinates outside the grid wrap through the
// unsigned remainder.
__host__ __device__ inline uint32_t grid_key(const ContactGridParams& g, const int32_t c[3]) {
  const uint32_t x = static_cast<uint32_t>(c[0]) % g.cells_x;
  const uint32_t y = static_cast<uint32_t>(c[1]) % g.cells_y;
  const uint32_t z = static_cast<uint32_t>(c[2]) % g.cells_z;
  return (z * g.cells_y + y) * g.cells_x + x;
}

// The key of a polygon that takes part in no cell: past every real cell.
__host__ __device__ inline uint32_t inactive_key(const ContactGridParams& g) {
  return g.cells_x * g.cells_y * g.cells_z + 1;
}

// Node count of a face type index (0 to 5); 0 for any other.
__host__ __device__ inline int32_t face_type_nodes(int32_t type) {
  switch (type) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    case 3: return 9;
    case 4: return 10;
    case 5: return 16;
    default: return 0;
  }
}

// A value with its two derivatives (by a and by b): the shape functions are
// written once and give their derivatives by the product rule.
struct Dual {
  float v, da, db;
};
__host__ __device__ inline Dual operator+(Dual x, Dual y) { return {x.v + y.v, x.da + y.da, x.db + y.db}; }
__host__ __device__ inline Dual operator-(Dual x, Dual y) { return {x.v - y.v, x.da - y.da, x.db - y.db}; }
__host__ __device__ inline Dual operator*(Dual x, Dual y) {
  return {x.v * y.v, x.da * y.v + x.v * y.da, x.db * y.v + x.v * y.db};
}
__host__ __device__ inline Dual operator*(float s, Dual x) { return {s * x.v, s * x.da, s * x.db}; }
__host__ __device__ inline Dual operator+(float s, Dual x) { return {s + x.v, x.da, x.db}; }
__host__ __device__ inline Dual operator-(float s, Dual x) { return {s - x.v, -x.da, -x.db}; }

// Shape functions of the face type index at (a, b) into w[0 .. nodes - 1];
// T is float (values) or Dual (values and derivatives).
template <typename T>
__host__ __device__ inline T shape_constant(float v);
template <>
__host__ __device__ inline float shape_constant<float>(float v) {
  return v;
}
template <>
__host__ __device__ inline Dual shape_constant<Dual>(float v) {
  return {v, 0.0f, 0.0f};
}

template <typename T>
__host__ __device__ inline void quadratic_lagrange(T s, T& lm, T& l0, T& lp) {
  lm = -0.5f * (s * (1.0f - s));
  lp = 0.5f * (s * (1.0f + s));
  l0 = 1.0f - lm - lp;
}

// Cubic Lagrange polynomials of the points -1, -1/3, 1/3, 1; the last is
// one less the others, so the sixteen products sum to 1.
template <typename T>
__host__ __device__ inline void cubic_lagrange(T s, T l[4]) {
  const T s2 = s * s;
  const T s3 = s2 * s;
  l[0] = (-1.0f / 16.0f) * (9.0f * s3 - 9.0f * s2 - s + shape_constant<T>(1.0f));
  l[1] = (9.0f / 16.0f) * (3.0f * s3 - s2 - 3.0f * s + shape_constant<T>(1.0f));
  l[2] = (-9.0f / 16.0f) * (3.0f * s3 + s2 - 3.0f * s - shape_constant<T>(1.0f));
  l[3] = 1.0f - l[0] - l[1] - l[2];
}

template <typename T>
__host__ __device__ inline void shape_functions(int32_t type, T a, T b, T* w) {
  switch (type) {
    case 0: {
      w[0] = a;
      w[1] = b;
      w[2] = (1.0f - a) - b;
      break;
    }
    case 1: {
      const T um = 0.25f * (1.0f - a), up = 0.25f * (a + shape_constant<T>(1.0f));
      w[0] = (1.0f - b) * um;
      w[1] = (1.0f - b) * up;
      w[2] = (b + shape_constant<T>(1.0f)) * up;
      w[3] = (b + shape_constant<T>(1.0f)) * um;
      break;
    }
    case 2: {
      const T c = (1.0f - a) - b;
      const T m01 = 4.0f * (a * b), m12 = 4.0f * (b * c), m20 = 4.0f * (c * a);
      w[0] = a - 0.5f * (m01 + m20);
      w[1] = b - 0.5f * (m01 + m12);
      w[2] = c - 0.5f * (m12 + m20);
      w[3] = m01;
      w[4] = m12;
      w[5] = m20;
      break;
    }
    case 3: {
      T am, a0, ap, bm, b0, bp;
      quadratic_lagrange(a, am, a0, ap);
      quadratic_lagrange(b, bm, b0, bp);
      w[0] = am * bm;
      w[1] = ap * bm;
      w[2] = ap * bp;
      w[3] = am * bp;
      w[4] = a0 * bm;
      w[5] = ap * b0;
      w[6] = a0 * bp;
      w[7] = am * b0;
      w[8] = a0 * b0;
      break;
    }
    case 4: {
      const T c = (1.0f - a) - b;
      auto corner = [](T s) { return 4.5f * (s * s * s - s * s) + s; };
      w[0] = corner(a);
      w[1] = corner(b);
      w[2] = corner(c);
      const T ab = 4.5f * (a * b), bc = 4.5f * (b * c), ac = 4.5f * (a * c);
      w[3] = 13.5f * (a * a * b) - ab;
      w[4] = 13.5f * (a * b * b) - ab;
      w[5] = 13.5f * (b * b * c) - bc;
      w[6] = 13.5f * (b * c * c) - bc;
      w[7] = 13.5f * (a * c * c) - ac;
      w[8] = 13.5f * (a * a * c) - ac;
      w[9] = 27.0f * (a * b * c);
      break;
    }
    case 5: {
      T p[4], q[4];
      cubic_lagrange(a, p);
      cubic_lagrange(b, q);
      // (index in a, index in b) of each node.
      const int32_t ia[16] = {0, 3, 3, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 2, 1};
      const int32_t ib[16] = {0, 0, 3, 3, 0, 0, 1, 2, 3, 3, 2, 1, 1, 1, 2, 2};
      for (int32_t k = 0; k < 16; ++k) w[k] = p[ia[k]] * q[ib[k]];
      break;
    }
    default: break;
  }
}

// Weights of a face type at (a, b), values only.
__host__ __device__ inline void shape_weights(int32_t type, float a, float b, float* w) {
  shape_functions<float>(type, a, b, w);
}

// Values and derivatives at (a, b).
__host__ __device__ inline void shape_derivatives(int32_t type, float a, float b, Dual* w) {
  shape_functions<Dual>(type, Dual{a, 1.0f, 0.0f}, Dual{b, 0.0f, 1.0f}, w);
}

// How far (a, b) lies outside the face's parameter domain (0 inside).
__host__ __device__ inline float outside_measure(int32_t type, float a, float b) {
  float o = 0.0f;
  if (type == 1 || type == 3 || type == 5) {
    o = fmaxf(o, fabsf(a) - 1.0f);
    o = fmaxf(o, fabsf(b) - 1.0f);
  } else {
    o = fmaxf(o, a - 1.0f);
    o = fmaxf(o, b - 1.0f);
    o = fmaxf(o, -a - b);
    o = fmaxf(o, -a);
    o = fmaxf(o, -b);
    o = fmaxf(o, a + b - 1.0f);
  }
  return o;
}

// Start and end tables of sorted keys, one thread per key, blocks of
// `shared_keys` - 1 threads: each block shares its keys and the key before
// its first; a run's first element writes the run's start and the end of
// the run before it, the last element writes its run's end as n. Called by
// kernels declared barrier-using.
__device__ inline void write_start_end(uint32_t* shared_keys, uint32_t* start, uint32_t* end, const uint32_t* keys,
                                       uint32_t n) {
  const uint32_t t = threadIdx.x;
  const uint32_t i = blockIdx.x * blockDim.x + t;
  if (i < n) {
    shared_keys[t + 1] = keys[i];
    if (t == 0 && i > 0) shared_keys[0] = keys[i - 1];
  }
  __syncthreads();
  if (i < n) {
    const uint32_t k = shared_keys[t + 1];
    if (i == 0 || k != shared_keys[t]) {
      start[k] = i;
      if (i > 0) end[shared_keys[t]] = i;
    }
    if (i == n - 1) end[k] = n;
  }
}

}  // namespace contact
