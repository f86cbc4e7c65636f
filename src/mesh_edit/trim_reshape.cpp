#include "mesh_edit/trim_reshape.h"

#include <bit>
#include <cmath>

#include "maths/vector_routines.h"
#include "mesh_edit/higher_order_nodes.h"

namespace {

// Corner k (0-based) as three bits: x, y and z on the upper side.
constexpr int32_t corner_bits[8] = {0b000, 0b001, 0b011, 0b010, 0b100, 0b101, 0b111, 0b110};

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

void hexc_straighten_lines(double (*x)[3], const int32_t* flags, int32_t axis) {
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

void hexc_place_straight_nodes(double (*x)[3], int32_t* flags) {
  for (int32_t k = 1; k <= 12; ++k) {
    const int32_t* ends = hex_edge_corners[k - 1];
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
      const int32_t corners[4] = {c[m], c[(m + 1) % 4], c[(m + 3) % 4], c[(m + 2) % 4]};
      const double weights[4] = {4.0 / 9.0, 2.0 / 9.0, 2.0 / 9.0, 1.0 / 9.0};
      const int32_t node = 4 * j + 28 + m + 1;
      mix(x[node - 1], x, corners, weights, 4);
      flags[node - 1] = 1;
    }
  }
  const int32_t all[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t k = 0; k < 8; ++k) {
    double weights[8];
    for (int32_t l = 0; l < 8; ++l)
      weights[l] =
          (8 >> std::popcount(static_cast<unsigned>(corner_bits[k] ^ corner_bits[l]))) / 27.0;
    mix(x[56 + k], x, all, weights, 8);
    flags[56 + k] = 1;
  }
}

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
    normalize3(a, len);
    const double along = std::fabs(dot3(a, n));
    if (along >= best) {
      best = along;
      axis = b;
    }
  }
  return axis;
}
