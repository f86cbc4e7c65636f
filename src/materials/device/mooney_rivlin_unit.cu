// The device unit of material type 28 (mooney_rivlin_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/mooney_rivlin_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(MooneyRivlinUnitBlock, constMatMooneyRivlin);

__global__ void kernel_mat_mooney_rivlin(const int32_t* elem_fail, const double* strain,
                                         const double* strain_inc, const double* defgrad,
                                         uint64_t stride, double* stress, double* history,
                                         double* relax, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const MooneyRivlinUnitBlock& c = constMatMooneyRivlin;
  double f[9];
  for (uint64_t k = 0; k < 9; ++k) f[k] = defgrad[i + k * stride];
  relax[i] = mooney::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, f,
                                  history + i * mooney::history_length, c.time_step);
}

}  // namespace material

namespace {

constexpr uint32_t mooney_rivlin_block_threads = 192;

}  // namespace

void launch_mat_mooney_rivlin(const int32_t* elem_fail, const double* strain,
                              const double* strain_inc, const double* defgrad, uint64_t stride,
                              double* stress, double* history, double* relax,
                              const MooneyRivlinUnitBlock& block, uint64_t nip, uint64_t n,
                              cudaStream_t stream) {
  material::upload_unit_block(material::constMatMooneyRivlin, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_mooney_rivlin>(
      "kernel_mat_mooney_rivlin", __FILE__, __LINE__, blocks_for(n, mooney_rivlin_block_threads),
      mooney_rivlin_block_threads, stream, elem_fail, strain, strain_inc, defgrad, stride, stress,
      history, relax, nip, n);
}

cudaError_t run_material_mooney_rivlin(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                       cudaStream_t stream) {
  MooneyRivlinUnitBlock block;
  block.point = mooney::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_mooney_rivlin(a.elem_fail, a.strain, a.strain_inc, a.defgrad, v.slice_ip_count,
                           a.stress, a.history, a.ip_work_d, block, nip, n, stream);
  launch_mat_stiff_min(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& mooney_rivlin_unit_row() {
  return material::unit_row<run_material_mooney_rivlin, material_type_mooney_rivlin, false, false>();
}

void install_mooney_rivlin_unit() {
  set_material_unit_row(material_type_mooney_rivlin, &mooney_rivlin_unit_row());
}
