// The device unit of material type 40 (bergstrom_boyce_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/bergstrom_boyce_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(BergstromBoyceUnitBlock, constMatBergstromBoyce);

__global__ void kernel_mat_bergstrom_boyce(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                           const double* strain_inc, const double* defgrad, uint64_t stride,
                                           double* stress, double* history, const double* volume, double* relax,
                                           uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const BergstromBoyceUnitBlock& c = constMatBergstromBoyce;
  double f[9];
  for (uint64_t k = 0; k < 9; ++k) f[k] = defgrad[i + k * stride];
  bool failed = false;
  relax[i] = bergstrom_boyce::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, f,
                                           history + i * bergstrom_boyce::history_length, volume[i], c.time_step,
                                           failed);
  ip_fail[i] = failed ? 1 : 0;
}

}  // namespace material

namespace {

constexpr uint32_t bergstrom_boyce_block_threads = 192;

}  // namespace

void launch_mat_bergstrom_boyce(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                const double* strain_inc, const double* defgrad, uint64_t stride, double* stress,
                                double* history, const double* volume, double* relax,
                                const BergstromBoyceUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatBergstromBoyce, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_bergstrom_boyce>(
      "kernel_mat_bergstrom_boyce", __FILE__, __LINE__, blocks_for(n, bergstrom_boyce_block_threads),
      bergstrom_boyce_block_threads, stream, ip_fail, elem_fail, strain, strain_inc, defgrad, stride, stress,
      history, volume, relax, nip, n);
}

cudaError_t run_material_bergstrom_boyce(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                         cudaStream_t stream) {
  BergstromBoyceUnitBlock block;
  block.point = bergstrom_boyce::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_bergstrom_boyce;
  launch_mat_bergstrom_boyce(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.defgrad, v.slice_ip_count, a.stress,
                             a.history, a.volume, a.ip_work_d, block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (block.point.erode == 1) launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  launch_mat_stiff_max(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& bergstrom_boyce_unit_row() {
  return material::unit_row<run_material_bergstrom_boyce, material_type_bergstrom_boyce, false, false>();
}

void install_bergstrom_boyce_unit() {
  set_material_unit_row(material_type_bergstrom_boyce, &bergstrom_boyce_unit_row());
}
