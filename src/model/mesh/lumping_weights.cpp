#include "model/mesh/lumping_weights.h"

#include <initializer_list>

namespace {

// Positions first..last (1-based) get the weight.
struct Run {
  int32_t first;
  int32_t last;
  double weight;
};

FamilyWeights weights(std::initializer_list<Run> runs) {
  FamilyWeights w{};
  for (const Run& run : runs) {
    for (int32_t i = run.first; i <= run.last; ++i) w[static_cast<size_t>(i - 1)] = run.weight;
  }
  return w;
}

// The cubic prism is the same in both tables.
const FamilyWeights cubic_prism = weights({{1, 6, 25.0 / 448.0},
                                           {7, 8, 5.0 / 224.0},
                                           {11, 12, 5.0 / 224.0},
                                           {17, 24, 5.0 / 224.0},
                                           {9, 10, 25.0 / 896.0},
                                           {13, 16, 25.0 / 896.0},
                                           {25, 36, 5.0 / 448.0},
                                           {37, 38, 0.03198939732142857},
                                           {39, 40, 0.015994977937745194}});
const FamilyWeights quadratic_prism =
    weights({{1, 6, 0.088235}, {7, 15, 0.031372}, {16, 18, 0.062745}});

const std::array<FamilyWeights, 10> setup_table = {
    FamilyWeights{},
    weights({{1, 4, 0.25}}),
    weights({{1, 8, 0.125}}),
    weights({{1, 4, 0.15625}, {5, 10, 0.0625}}),
    weights({{1, 8, 0.07233796296296297},
             {9, 20, 0.028935185185185185},
             {21, 26, 0.011574074074074073},
             {27, 27, 0.004629629629629629}}),
    weights({{1, 4, 0.09}, {5, 16, 0.032}, {17, 20, 0.064}}),
    weights({{1, 8, 0.037037037037037035},
             {9, 32, 0.018518518518518517},
             {33, 56, 0.009259259259259259},
             {57, 64, 0.004629629629629629}}),
    weights({{1, 6, 0.16666666666666666}}),
    quadratic_prism,
    cubic_prism,
};

// Quadratic hexahedron: products of the one-dimensional weights 3/8 (end)
// and 1/4 (middle); cubic hexahedron: of 1/3 (end) and 1/6 (inner).
const std::array<FamilyWeights, 10> element_table = {
    FamilyWeights{},
    weights({{1, 4, 0.25}}),
    weights({{1, 8, 0.125}}),
    weights({{1, 4, 0.15625}, {5, 10, 0.0625}}),
    weights({{1, 8, 0.052734375}, {9, 20, 0.03515625}, {21, 26, 0.0234375}, {27, 27, 0.015625}}),
    weights({{1, 4, 0.080153}, {5, 16, 0.034335}, {17, 20, 0.066843}}),
    weights({{1, 8, 1.0 / 27.0}, {9, 32, 1.0 / 54.0}, {33, 56, 1.0 / 108.0}, {57, 64, 1.0 / 216.0}}),
    weights({{1, 6, 0.166667}}),
    quadratic_prism,
    cubic_prism,
};

}  // namespace

const FamilyWeights& setup_lumping_weights(int32_t family) { return setup_table[static_cast<size_t>(family)]; }

const FamilyWeights& element_lumping_weights(int32_t family) {
  return element_table[static_cast<size_t>(family)];
}
