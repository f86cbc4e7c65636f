#include "mesh_edit/trim_reshape.h"

#include <bit>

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

}  // namespace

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
