// The equation-of-state unit (material_eos.h).
#include "gpu/kernels/material_eos.h"

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/material_global.h"
#include "maths/equation_of_state.h"

namespace {

KESTOVA_DEVICE_CONSTANT(EosBlock, const_eos_block);

__device__ inline uint64_t point_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

__global__ void kernel_update_eos(const double* deps, double* dvol, const double* volume, double* eos_data,
                                  uint64_t stride, bool work, bool store, uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n) return;
  const double* d = deps + 6 * i;
  const double dv = d[0] + d[1] + d[2];
  // As the host books it: energy -= p 0.5 tr(deps) V.
  if (work) eos_data[stride + i] -= eos_data[i] * 0.5 * dv * volume[i];
  if (store) dvol[i] = dv;
}

__global__ void kernel_eos_pressure(const int32_t* fail, const double* deps, double* stress, const double* volume,
                                    const double* volume0, double* eos_data, const double* history,
                                    double* stiff1, double* stiff2, const double* stiffness, uint64_t stride,
                                    uint64_t nip, uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n) return;
  const uint64_t e = i / nip;
  const double* record = stiffness + 6 * e;
  // An element its unit failed in this step takes the pressure as the
  // host's update does (compression only); one failed before, or by this
  // step's erosion checks, keeps its points and records.
  if (fail[e] > 0 && fail[e] != unit_failure_code) {
    // The reductions that follow leave the element's words as they are.
    stiff1[i] = record[1];
    stiff2[i] = record[2];
    return;
  }
  const EosBlock& c = const_eos_block;
  const bool compression_only =
      c.failed_compression_only != 0 && c.damage_slot >= 0 &&
      history[i * static_cast<uint64_t>(c.history_length) + static_cast<uint64_t>(c.damage_slot)] >= 1.0;
  const EosPointUpdate u =
      eos_point_pressure(stress + 6 * i, deps + 6 * i, volume[i], volume0[i], c.eos_type, c.eos, c.density,
                         c.bulk_modulus, c.shear_modulus, eos_data[stride + i], eos_data[2 * stride + i],
                         compression_only, c.sim_time, c.time_step);
  eos_data[i] = u.pressure;
  stiff1[i] = 0.0 < u.modulus ? u.modulus : 0.0;
  // The viscous step term falls by at most 1 % a step: a term that came
  // and went with the sign of the rate made a breathing element's step
  // alternate, which pumps energy into it.
  const double held = 0.99 * record[2];
  stiff2[i] = u.has_viscous && held < u.viscous ? u.viscous : held;
}

}  // namespace

void launch_update_eos(const double* deps, double* dvol, const double* volume, double* eos_data,
                       uint64_t plane_stride, bool work, bool store, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  launch_checked<kernel_update_eos>("kernel_update_eos", __FILE__, __LINE__, blocks_for(n, 256), 256, stream, deps,
                                    dvol, volume, eos_data, plane_stride, work, store, n);
}

void launch_eos_pressure(const EosBlock& block, const int32_t* elem_fail, const double* deps, double* stress,
                         const double* volume, const double* volume0, double* eos_data, const double* history,
                         double* ip_stiff1, double* ip_stiff2, double* elem_stiffness, uint64_t plane_stride,
                         uint64_t nip, uint64_t n, uint64_t family, cudaStream_t stream) {
  if (n == 0) return;
  check_cuda(cudaMemcpyToSymbolAsync(const_eos_block, &block, sizeof(EosBlock), 0, cudaMemcpyHostToDevice, stream),
             __FILE__, __LINE__);
  launch_checked<kernel_eos_pressure>("kernel_eos_pressure", __FILE__, __LINE__, blocks_for(n, 256), 256, stream,
                                      elem_fail, deps, stress, volume, volume0, eos_data, history, ip_stiff1,
                                      ip_stiff2, static_cast<const double*>(elem_stiffness), plane_stride, nip, n);
  launch_mat_stiff_max(ip_stiff1, elem_stiffness, 1, nip, n, family, stream);
  launch_mat_stiff_max(ip_stiff2, elem_stiffness, 2, nip, n, family, stream);
}
