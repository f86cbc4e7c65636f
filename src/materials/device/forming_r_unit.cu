// The device unit of material type 33 (forming_r_unit.h).
#include "gpu/cuda_checks.h"
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/forming_r_unit.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(FormingRUnitBlock, constMatFormingR);

template <int32_t N>
__global__ void kernel_mat_forming_r(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                                     const double* curve_points, const double* strain, const double* strain_inc,
                                     double* stress, double* history, double* residual, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n) return;
  if (residual != nullptr) residual[i] = 0.0;
  if (elem_fail[i / nip] > 0) return;
  const FormingRUnitBlock& c = constMatFormingR;
  const forming_r::PointResult r = forming_r::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, history + i * forming_r::history_length,
      DeviceCurveTables{curve_head, curve_points},
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev,
          const double* axes) {
        instance_damage<N>(c.damage.parameters, c.damage.erosion_flag, c.time_step, d, state, s, equivalent, p, e,
                           plastic_strain, increment, rate, temperature, ev, axes);
      });
  if (residual != nullptr) residual[i] = r.residual;
  if (r.failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t forming_r_block_threads = 256;

}  // namespace

void launch_mat_forming_r(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                          const double* curve_points, const double* strain, const double* strain_inc, double* stress,
                          double* history, double* residual, const FormingRUnitBlock& block, uint64_t nip,
                          uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatFormingR, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  const uint64_t grid = blocks_for(n, forming_r_block_threads);
  material::launch_damage_instance(block.damage.type, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_forming_r<N>>("kernel_mat_forming_r", __FILE__, __LINE__, grid,
                                                      forming_r_block_threads, stream, ip_fail, elem_fail,
                                                      curve_head, curve_points, strain, strain_inc, stress,
                                                      history, residual, nip, n);
  });
}

cudaError_t run_material_forming_r(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                   cudaStream_t stream) {
  FormingRUnitBlock block;
  block.point = forming_r::point_constants(a.mat_parm);
  block.damage = damage_point::constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  // Failure is the host's first failed point, not the framework's quarter.
  material::run_unit_steps(a, v, stream, material_type_forming_r, 0, true, [&] {
    launch_mat_forming_r(a.ip_fail, a.elem_fail, a.curve_head, a.curve_points, a.strain, a.strain_inc, a.stress,
                         a.history, a.ip_work_c, block, nip, n, stream);
  });
  if (block.point.erosion == 1) launch_fail_elements_with_failed_point(a.ip_fail, a.elem_fail, nip, n, stream);
  if (a.notice != nullptr && a.ip_work_c != nullptr && n > 0)
    check_cuda(cudaMemcpyAsync(a.notice, a.ip_work_c, n * sizeof(double), cudaMemcpyDeviceToHost, stream), __FILE__,
               __LINE__);
  return cudaGetLastError();
}

const MaterialUnitRow& forming_r_unit_row() {
  return material::unit_row<run_material_forming_r, material_type_forming_r, false, true>();
}

void install_forming_r_unit() { set_material_unit_row(material_type_forming_r, &forming_r_unit_row()); }
