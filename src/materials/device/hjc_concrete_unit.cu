// The device unit of material type 21 (hjc_concrete_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/hjc_concrete_unit.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(HjcConcreteUnitBlock, constMatHJCConcrete);

__global__ void kernel_mat_hjc_concrete(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                                        const double* curve_points, const double* strain,
                                        const double* strain_inc, double* stress, double* history, double* bulk,
                                        uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const HjcConcreteUnitBlock& c = constMatHJCConcrete;
  double k = 0.0;
  const bool fails = hjc::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                                       history + i * hjc::history_length, c.time_step,
                                       DeviceCurveTables{curve_head, curve_points}, k);
  bulk[i] = k;
  if (fails) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t hjc_concrete_block_threads = 256;

}  // namespace

void launch_mat_hjc_concrete(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                             const double* curve_points, const double* strain, const double* strain_inc,
                             double* stress, double* history, double* bulk, const HjcConcreteUnitBlock& block,
                             uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatHJCConcrete, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_hjc_concrete>(
      "kernel_mat_hjc_concrete", __FILE__, __LINE__, blocks_for(n, hjc_concrete_block_threads),
      hjc_concrete_block_threads, stream, ip_fail, elem_fail, curve_head, curve_points, strain, strain_inc, stress,
      history, bulk, nip, n);
}

cudaError_t run_material_hjc_concrete(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                      cudaStream_t stream) {
  HjcConcreteUnitBlock block;
  block.point = hjc::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_hjc_concrete;
  launch_mat_hjc_concrete(a.ip_fail, a.elem_fail, a.curve_head, a.curve_points, a.strain, a.strain_inc, a.stress,
                          a.history, a.ip_bulk, block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (a.ip_plastic_strain != nullptr) launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  if (block.point.erode == 1) launch_fail_elements_with_failed_point(a.ip_fail, a.elem_fail, nip, n, stream);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& hjc_concrete_unit_row() {
  return material::unit_row<run_material_hjc_concrete, material_type_hjc_concrete, false, false>();
}

void install_hjc_concrete_unit() { set_material_unit_row(material_type_hjc_concrete, &hjc_concrete_unit_row()); }
