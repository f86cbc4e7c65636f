// Pieces every device material unit of this folder shares: the point of a
// thread, the damage step of a kernel instance, the choice of the instance
// of a damage type at launch, the upload of a unit's constant block and
// its row of the dispatch table.
#pragma once

#include <cstdint>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/material_global.h"
#include "gpu/material_units.h"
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

// Copies a unit's constant block to the unit's device symbol on the stream;
// a failed copy stops the run naming the caller's file and line (the
// callers pass __FILE__ and __LINE__: not every compiler of the device
// files has the standard library's source locations).
template <typename Symbol, typename Block>
void upload_unit_block(Symbol& symbol, const Block& block, cudaStream_t stream, const char* file,
                       int32_t line) {
  check_cuda(cudaMemcpyToSymbolAsync(symbol, &block, sizeof(Block), 0, cudaMemcpyHostToDevice, stream), file,
             line);
}

// The launch of a unit with one kernel instance a damage type: its block
// uploaded to its symbol, then, for n > 0 points, launch.template
// operator()<N>() for the instance N of the block's damage type (nothing
// for a type without one).
template <typename Symbol, typename Block, typename Launch>
void launch_unit_instance(Symbol& symbol, const Block& block, uint64_t n, cudaStream_t stream, const char* file,
                          int32_t line, Launch&& launch) {
  upload_unit_block(symbol, block, stream, file, line);
  if (n == 0) return;
  launch_damage_instance(block.point.damage.type, launch);
}

// A unit's row of the dispatch table: its driver, the traits of material
// type Type, whether a part's equation of state replaces the unit's mean
// stress after it, and whether it has one kernel instance a damage type.
template <MaterialDriver Driver, auto Type, bool TakesEos, bool DamageInstances>
const MaterialUnitRow& unit_row() {
  static const MaterialUnitRow row{Driver, material_unit_traits(static_cast<int32_t>(Type)), TakesEos,
                                   DamageInstances};
  return row;
}

// The driver steps around a unit's kernel, on the group's stream: the
// thermal bracket (the point temperatures into the history of material
// type `type` and back), launch() (the block upload and the kernel), the
// damage output, the failure check when the erosion flag is above 0 and,
// for a unit with a plastic strain, its output copy. Returns the status of
// the last call.
template <typename Launch>
cudaError_t run_unit_steps(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                           cudaStream_t stream, uint64_t type, int32_t erosion_flag,
                           bool plastic_strain, Launch&& launch) {
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  const bool bracket = v.thermal != 0 && a.temperature != nullptr;
  if (bracket) launch_mat_modify_thermal(a.temperature, a.history, n, type, stream);
  launch();
  if (bracket) launch_mat_extract_thermal(a.temperature, a.history, n, type, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr)
    launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (erosion_flag > 0) launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  if (plastic_strain && a.ip_plastic_strain != nullptr)
    launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  return cudaGetLastError();
}

}  // namespace material
