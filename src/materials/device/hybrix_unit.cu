// The device unit of material type 43 (hybrix_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/hybrix_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(HybrixUnitBlock, constMatHybrix);

__global__ void kernel_mat_hybrix(const int32_t* elem_fail, double* stress, const double* strain,
                                  const double* volume, double* history, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const HybrixUnitBlock& c = constMatHybrix;
  hybrix::point_update(c.point, strain + 6 * i, stress + 6 * i, history + i * hybrix::history_length,
                       volume[i]);
}

}  // namespace material

namespace {

constexpr uint32_t hybrix_block_threads = 160;

}  // namespace

void launch_mat_hybrix(const int32_t* elem_fail, double* stress, const double* strain, const double* volume,
                       double* history, const HybrixUnitBlock& block, uint64_t nip, uint64_t n,
                       cudaStream_t stream) {
  material::upload_unit_block(material::constMatHybrix, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_hybrix>("kernel_mat_hybrix", __FILE__, __LINE__,
                                              blocks_for(n, hybrix_block_threads), hybrix_block_threads, stream,
                                              elem_fail, stress, strain, volume, history, nip, n);
}

cudaError_t run_material_hybrix(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  HybrixUnitBlock block;
  block.point = hybrix::point_constants(a.mat_parm);
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_hybrix;
  launch_mat_hybrix(a.elem_fail, a.stress, a.strain, a.volume, a.history, block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& hybrix_unit_row() {
  return material::unit_row<run_material_hybrix, material_type_hybrix, false, false>();
}

void install_hybrix_unit() { set_material_unit_row(material_type_hybrix, &hybrix_unit_row()); }
