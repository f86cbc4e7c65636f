// A device unit that is the host model's point update and nothing else:
// one kernel instance a damage type, each calling the update on the point's
// strain, strain increment, stress and history with the damage model of its
// type, and failing the point when the update says so; no stiffness output.
// The unit's own file keeps what must live there: its constant symbol (a
// device constant belongs to the file of the kernels that read it) and the
// file and kernel name its errors report. It describes its model as
//
//   struct Model {
//     using Block = ...;  // the unit's block: point constants `point`, `time_step`
//     static constexpr uint64_t history_length = ...;
//     __device__ static const Block& block();  // the unit's symbol
//     template <typename Damage>
//     __device__ static bool update(const Block& c, const double* strain,
//                                   const double* strain_inc, double* stress,
//                                   double* history, Damage damage);
//   };
// Device code: included by the units' kernel files only.
#pragma once

#include <cstdint>

#include "materials/device/material_point_block.h"

namespace material {

template <typename Model, int32_t N>
__global__ void kernel_mat_damage_point(int32_t* ip_fail, const int32_t* elem_fail,
                                        const double* strain, const double* strain_inc,
                                        double* stress, double* history, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  // The element by integer division: exact for every point count.
  if (i >= n || elem_fail[i / nip] > 0) return;
  const typename Model::Block& c = Model::block();
  const bool failed = Model::update(
      c, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, history + i * Model::history_length,
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                           ev, nullptr);
      });
  if (failed) ip_fail[i] = 1;
}

inline constexpr uint32_t damage_point_block_threads = 256;

// Uploads the block to the unit's symbol and launches the instance of its
// damage type over the n points of a group (nip an element), checked under
// the unit's kernel label; file and line are the unit's (upload errors name
// them, launch errors the file).
template <typename Model, typename Symbol>
void launch_damage_point_unit(Symbol& symbol, const char* label, const char* file, int32_t line,
                              int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                              const double* strain_inc, double* stress, double* history,
                              const typename Model::Block& block, uint64_t nip, uint64_t n,
                              cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, damage_point_block_threads);
  launch_unit_instance(symbol, block, n, stream, file, line, [&]<int32_t N>() {
    launch_checked<kernel_mat_damage_point<Model, N>>(label, file, line, grid,
                                                      damage_point_block_threads, stream, ip_fail,
                                                      elem_fail, strain, strain_inc, stress,
                                                      history, nip, n);
  });
}

// The unit's driver for material type `type`: the block of the group's
// constants and step, launched by launch (the unit's launch function) within
// the thermal bracket, damage output, failure check and plastic-strain
// output.
template <typename Block, typename Launch>
cudaError_t run_damage_point_unit(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                  cudaStream_t stream, uint64_t type, const Block& block,
                                  Launch launch) {
  return run_unit_steps(a, v, stream, type, block.point.damage.erosion_flag, true, [&] {
    launch(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, block,
           v.ips_per_element, v.ip_count, stream);
  });
}

}  // namespace material
