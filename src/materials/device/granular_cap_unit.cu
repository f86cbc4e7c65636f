// The device unit of material type 27 (granular_cap_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/granular_cap_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(GranularCapUnitBlock, constMatGranularCap);

__global__ void kernel_mat_granular_cap(const int32_t* elem_fail, const int32_t* curve_head,
                                        const double* curve_points, const double* strain,
                                        const double* strain_inc, double* stress, double* history,
                                        uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const GranularCapUnitBlock& c = constMatGranularCap;
  const DeviceCurveTables curves{curve_head, curve_points};
  granular_cap::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                             history + i * granular_cap::history_length, curves);
}

}  // namespace material

namespace {

constexpr uint32_t granular_cap_block_threads = 192;

}  // namespace

void launch_mat_granular_cap(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                             const double* strain, const double* strain_inc, double* stress, double* history,
                             const GranularCapUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatGranularCap, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_granular_cap>("kernel_mat_granular_cap", __FILE__, __LINE__,
                                                    blocks_for(n, granular_cap_block_threads),
                                                    granular_cap_block_threads, stream, elem_fail, curve_head,
                                                    curve_points, strain, strain_inc, stress, history, nip, n);
}

cudaError_t run_material_granular_cap(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                      cudaStream_t stream) {
  GranularCapUnitBlock block;
  block.point = granular_cap::point_constants(a.mat_parm);
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_granular_cap;
  launch_mat_granular_cap(a.elem_fail, a.curve_head, a.curve_points, a.strain, a.strain_inc, a.stress,
                          a.history, block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (a.ip_plastic_strain != nullptr) launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& granular_cap_unit_row() {
  return material::unit_row<run_material_granular_cap, material_type_granular_cap, false, false>();
}

void install_granular_cap_unit() { set_material_unit_row(material_type_granular_cap, &granular_cap_unit_row()); }
