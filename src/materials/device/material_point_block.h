// Pieces every device material unit of this folder shares: the point of a
// thread, the damage step of a kernel instance and the choice of the
// instance of a damage type at launch.
#pragma once

#include <cstdint>

#include "gpu/kernels/kernel_launch.h"
#include "materials/damage_point.h"
#include "platform/device_code.h"

namespace material {

// The point of the calling thread in a one-dimensional grid.
__device__ inline uint64_t unit_point_index() {
  return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
}

// The damage step of kernel instance N (the damage type): the host's damage
// model, capped for erosion flags 0 and 1; instance 0 has none. A point
// that keeps no material axes passes null: the damage models that read
// axes then measure along the global ones.
template <int32_t N>
__device__ inline void instance_damage(const double par[10], int32_t erosion_flag, double dt,
                                       double& d, double& r, const double s[6], double& equivalent,
                                       double p, const double strain[6], double plastic_strain,
                                       double dep, double& rate, double temperature,
                                       double volumetric_strain, const double axes[9]) {
  if constexpr (N != 0) {
    const double global[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    damage_point::step(N, par, dt, d, r, s, equivalent, p, strain, plastic_strain, dep, rate,
                       temperature, volumetric_strain, axes != nullptr ? axes : global);
    damage_point::cap(erosion_flag, d);
  }
}

// Whether damage type N has a kernel instance: 0 (none) and the types with a
// device form.
constexpr bool has_instance(int32_t n) {
  return n == 0 || (n >= 1 && n <= 12 && n != 4);
}

// Calls launch.template operator()<N>() for the instance N = damage_type;
// false (nothing launched) for a type without one.
template <int32_t N = 0, typename Launch>
bool launch_damage_instance(int32_t damage_type, Launch&& launch) {
  if constexpr (N > 12) {
    return false;
  } else {
    if (damage_type == N) {
      if constexpr (has_instance(N)) {
        launch.template operator()<N>();
        return true;
      } else {
        return false;
      }
    }
    return launch_damage_instance<N + 1>(damage_type, launch);
  }
}

}  // namespace material
