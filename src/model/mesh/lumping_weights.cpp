#include "model/mesh/lumping_weights.h"

#include <initializer_list>

namespace {

// Positions first..last (1-based) get the weight.
struct Run {
  int32_t first;
  int32_t last;
  double weight;
};

// The weights of the runs, scaled so that the family's weights sum to 1.
FamilyWeights weights(std::initializer_list<Run> runs) {
  FamilyWeights w{};
  double sum = 0.0;
  for (const Run& run : runs) {
    for (int32_t i = run.first; i <= run.last; ++i) {
      w[static_cast<size_t>(i - 1)] = run.weight;
      sum += run.weight;
    }
  }
  for (double& value : w) value /= sum;
  return w;
}

const std::array<FamilyWeights, 10> table = {
    FamilyWeights{},
    weights({{1, 4, 0.25}}),
    weights({{1, 8, 0.125}}),
    weights({{1, 4, 0.15625}, {5, 10, 0.0625}}),
    // Products of 5/12 (end) and 1/6 (middle) over the three directions.
    weights({{1, 8, 125.0 / 1728.0},
             {9, 20, 50.0 / 1728.0},
             {21, 26, 20.0 / 1728.0},
             {27, 27, 8.0 / 1728.0}}),
    weights({{1, 4, 0.09}, {5, 16, 0.032}, {17, 20, 0.064}}),
    // Products of 1/3 (end) and 1/6 (inner).
    weights(
        {{1, 8, 1.0 / 27.0}, {9, 32, 1.0 / 54.0}, {33, 56, 1.0 / 108.0}, {57, 64, 1.0 / 216.0}}),
    weights({{1, 6, 1.0 / 6.0}}),
    // Quadratic triangle (corners 0, edges 1/3 of the consistent loads)
    // times the quadratic line: layers of 5/12, 1/6, 5/12 as in the
    // quadratic hexahedron; corners 5/48, edge nodes of the end triangles
    // 5/144, the middle nodes of the axial edges 1/24, side-face centres
    // 1/72.
    weights({{1, 6, 5.0 / 48.0},
             {7, 7, 5.0 / 144.0},
             {8, 8, 1.0 / 24.0},
             {9, 9, 5.0 / 144.0},
             {10, 11, 1.0 / 24.0},
             {12, 15, 5.0 / 144.0},
             {16, 18, 1.0 / 72.0}}),
    // Cubic prism: layers of 1/3, 1/6, 1/6, 1/3; the stated values sum to
    // 0.999987 and are scaled to 1.
    weights({{1, 6, 25.0 / 448.0},
             {7, 8, 5.0 / 224.0},
             {11, 12, 5.0 / 224.0},
             {17, 24, 5.0 / 224.0},
             {9, 10, 25.0 / 896.0},
             {13, 16, 25.0 / 896.0},
             {25, 36, 5.0 / 448.0},
             {37, 38, 0.03198939732142857},
             {39, 40, 0.015994977937745194}}),
};

}  // namespace

const FamilyWeights& lumping_weights(int32_t family) {
  return table[static_cast<size_t>(family)];
}
