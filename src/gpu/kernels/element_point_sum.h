// The element point sum of the element kernels: the values of the P points
// of one element, held in shared memory, added in place in a fixed tree so
// that the element's point 0 ends with the sum. Every thread of the block
// must call it (it holds block barriers), with `v` at its element's first
// slot and `l` its point's number in the element. A barrier follows every
// step: the lanes of a warp are not ordered without one.
#pragma once

#include <cstdint>

#include "platform/device_code.h"

namespace element_sum {

// One step: points l < bound add the values `offsets` further on.
struct Step {
  uint32_t bound;
  uint32_t offsets[3];
};

// The steps of the tree for P points (P = 1, 4, 6, 8, 9, 10, 27, 28, 64).
template <uint32_t P>
constexpr uint32_t tree_step_count() {
  return P == 1 ? 0 : P == 4 || P == 6 || P == 9 ? 2 : P == 8 || P == 10 || P == 27 ? 3 : P == 28 ? 4 : 6;
}
template <uint32_t P>
constexpr Step tree_step(uint32_t s) {
  static_assert(P == 1 || P == 4 || P == 6 || P == 8 || P == 9 || P == 10 || P == 27 || P == 28 || P == 64);
  switch (P) {
    case 4: return s == 0 ? Step{2, {2, 0, 0}} : Step{1, {1, 0, 0}};
    case 6: return s == 0 ? Step{3, {3, 0, 0}} : Step{1, {1, 2, 0}};
    case 8: return Step{4u >> s, {4u >> s, 0, 0}};
    case 9: return s == 0 ? Step{3, {3, 6, 0}} : Step{1, {1, 2, 0}};
    case 10: return s == 0 ? Step{5, {5, 0, 0}} : s == 1 ? Step{2, {2, 0, 0}} : Step{1, {1, 4, 0}};
    case 27: return s == 0 ? Step{9, {9, 18, 0}} : s == 1 ? Step{3, {3, 6, 0}} : Step{1, {1, 2, 0}};
    case 28:
      return s == 0 ? Step{14, {14, 0, 0}} : s == 1 ? Step{7, {7, 0, 0}} : s == 2 ? Step{3, {3, 0, 0}}
                                                                                  : Step{1, {1, 2, 6}};
    case 64: return Step{32u >> s, {32u >> s, 0, 0}};
    default: return Step{0, {0, 0, 0}};
  }
}

// Adds the element's P values into v[0]; `live` false for a thread past the
// launch's points (it still meets the barriers).
template <uint32_t P, typename T>
__device__ inline void element_point_sum(T* v, uint32_t l, bool live) {
  if constexpr (P > 1) {
    for (uint32_t s = 0; s < tree_step_count<P>(); ++s) {
      const Step step = tree_step<P>(s);
      if (live && l < step.bound) {
        T sum = v[l];
        for (uint32_t k = 0; k < 3 && step.offsets[k] != 0; ++k) sum += v[l + step.offsets[k]];
        v[l] = sum;
      }
      __syncthreads();
    }
  } else {
    (void)v;
    (void)l;
    (void)live;
  }
}

}  // namespace element_sum
