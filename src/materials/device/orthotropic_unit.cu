// The device unit of material type 9 (orthotropic_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/device/material_point_block.h"
#include "materials/device/orthotropic_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(OrthotropicUnitBlock, constMatOrtho);

__global__ void kernel_mat_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress,
                                       const double* strain, const double* strain_inc, double* history,
                                       double* relax, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const OrthotropicUnitBlock& c = constMatOrtho;
  double r = 0.0;
  const bool fails = orthotropic::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                                               history + i * orthotropic::history_length, c.time_step, r);
  relax[i] = r;
  ip_fail[i] = fails ? 1 : 0;
}

}  // namespace material

namespace {

constexpr uint32_t orthotropic_block_threads = 192;

}  // namespace

void launch_mat_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress, const double* strain,
                            const double* strain_inc, double* history, double* relax,
                            const OrthotropicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatOrtho, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_orthotropic>("kernel_mat_orthotropic", __FILE__, __LINE__,
                                                   blocks_for(n, orthotropic_block_threads),
                                                   orthotropic_block_threads, stream, ip_fail, elem_fail, stress,
                                                   strain, strain_inc, history, relax, nip, n);
}

cudaError_t run_material_orthotropic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                     cudaStream_t stream) {
  OrthotropicUnitBlock block;
  block.point = orthotropic::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_orthotropic(a.ip_fail, a.elem_fail, a.stress, a.strain, a.strain_inc, a.history, a.ip_work_d, block,
                         nip, n, stream);
  if (block.point.mode == 1) launch_fail_elements_with_failed_point(a.ip_fail, a.elem_fail, nip, n, stream);
  launch_mat_stiff_max(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& orthotropic_unit_row() {
  return material::unit_row<run_material_orthotropic, material_type_orthotropic, false, false>();
}

void install_orthotropic_unit() { set_material_unit_row(material_type_orthotropic, &orthotropic_unit_row()); }
