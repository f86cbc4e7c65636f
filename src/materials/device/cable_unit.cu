// The device unit of material type 35 (cable_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/cable_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(CableUnitBlock, constMatCable);

__global__ void kernel_mat_cable(const int32_t* elem_fail, const double* strain, const double* stretch,
                                 double* stress, double* ip_bulk, double* ip_shear, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const CableUnitBlock& c = constMatCable;
  double shear = 0.0, bulk = 0.0;
  cable::point_update(c.point, strain + 6 * i, stretch + 6 * i, stress + 6 * i, shear, bulk);
  // The host raises the element's words from 0.
  ip_shear[i] = 0.0 < shear ? shear : 0.0;
  ip_bulk[i] = 0.0 < bulk ? bulk : 0.0;
}

}  // namespace material

namespace {

constexpr uint32_t cable_block_threads = 192;

}  // namespace

void launch_mat_cable(const int32_t* elem_fail, const double* strain, const double* stretch, double* stress,
                      double* ip_bulk, double* ip_shear, const CableUnitBlock& block, uint64_t nip, uint64_t n,
                      cudaStream_t stream) {
  material::upload_unit_block(material::constMatCable, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_cable>("kernel_mat_cable", __FILE__, __LINE__,
                                             blocks_for(n, cable_block_threads), cable_block_threads, stream,
                                             elem_fail, strain, stretch, stress, ip_bulk, ip_shear, nip, n);
}

cudaError_t run_material_cable(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  CableUnitBlock block;
  block.point = cable::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_cable(a.elem_fail, a.strain, a.stretch, a.stress, a.ip_bulk, a.ip_shear, block, nip, n, stream);
  launch_mat_stiff_max(a.ip_shear, a.elem_stiffness, 0, nip, n, v.family_code, stream);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& cable_unit_row() {
  return material::unit_row<run_material_cable, material_type_cable, false, false>();
}

void install_cable_unit() { set_material_unit_row(material_type_cable, &cable_unit_row()); }
