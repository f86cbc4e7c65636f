// The device unit of material type 45 (viscous_foam_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/viscous_foam_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(ViscousFoamUnitBlock, constMatViscousFoam);

__global__ void kernel_mat_viscous_foam(const int32_t* elem_fail, const int32_t* curve_head,
                                        const double* curve_points, const double* strain_inc,
                                        const double* stretch, double* stress, double* history,
                                        const double* volume, double* relax, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const ViscousFoamUnitBlock& c = constMatViscousFoam;
  const DeviceCurveTables curves{curve_head, curve_points};
  double factor = 0.0;
  viscous_foam::point_update(c.point, strain_inc + 6 * i, stretch + 6 * i, stress + 6 * i,
                             history + i * viscous_foam::history_length, volume[i], c.time_step, factor,
                             [&](int32_t record, double x) { return curves.value(record, x); });
  relax[i] = factor;
}

}  // namespace material

namespace {

constexpr uint32_t viscous_foam_block_threads = 192;

}  // namespace

void launch_mat_viscous_foam(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                             const double* strain_inc, const double* stretch, double* stress, double* history,
                             const double* volume, double* relax, const ViscousFoamUnitBlock& block, uint64_t nip,
                             uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatViscousFoam, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_viscous_foam>(
      "kernel_mat_viscous_foam", __FILE__, __LINE__, blocks_for(n, viscous_foam_block_threads),
      viscous_foam_block_threads, stream, elem_fail, curve_head, curve_points, strain_inc, stretch, stress,
      history, volume, relax, nip, n);
}

cudaError_t run_material_viscous_foam(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                      cudaStream_t stream) {
  ViscousFoamUnitBlock block;
  block.point = viscous_foam::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_viscous_foam;
  launch_mat_viscous_foam(a.elem_fail, a.curve_head, a.curve_points, a.strain_inc, a.stretch, a.stress, a.history,
                          a.volume, a.ip_work_d, block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  launch_mat_stiff_min(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& viscous_foam_unit_row() {
  return material::unit_row<run_material_viscous_foam, material_type_viscous_foam, false, false>();
}

void install_viscous_foam_unit() {
  set_material_unit_row(material_type_viscous_foam, &viscous_foam_unit_row());
}
