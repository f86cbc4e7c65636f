// The device unit of material type 31 (ceramic_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/ceramic_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(CeramicUnitBlock, constMatCeramic);

template <int32_t N>
__global__ void kernel_mat_ceramic(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                                   double* stress, double* history, const double* volume, const double* volume0,
                                   double* tangent, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const CeramicUnitBlock& c = constMatCeramic;
  double k = 0.0;
  ceramic::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                        history + i * ceramic::history_length, volume[i], volume0[i], k,
                        [&](const double* par, double& d, double& r, const double* s, double& equivalent, double p,
                            const double* e, double& ep, double dep) {
                          double rate = 0.0;
                          instance_damage<N>(par, c.erosion_flag, c.time_step, d, r, s, equivalent, p, e, ep, dep,
                                             rate, 0.0, 0.0, nullptr);
                        });
  tangent[i] = k;
}

}  // namespace material

namespace {

constexpr uint32_t ceramic_block_threads = 256;

}  // namespace

void launch_mat_ceramic(const int32_t* elem_fail, const double* strain, const double* strain_inc, double* stress,
                        double* history, const double* volume, const double* volume0, double* tangent,
                        const CeramicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatCeramic, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  const uint64_t grid = blocks_for(n, ceramic_block_threads);
  material::launch_damage_instance(block.damage_type, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_ceramic<N>>("kernel_mat_ceramic", __FILE__, __LINE__, grid,
                                                    ceramic_block_threads, stream, elem_fail, strain, strain_inc,
                                                    stress, history, volume, volume0, tangent, nip, n);
  });
}

cudaError_t run_material_ceramic(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  CeramicUnitBlock block;
  block.point = ceramic::point_constants(a.mat_parm);
  block.damage_type = rounded_setting(a.mat_parm[slot_damage_type - 1]);
  block.erosion_flag = rounded_setting(a.mat_parm[slot_erosion_flag - 1]);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_ceramic;
  launch_mat_ceramic(a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, a.volume, a.volume0, a.ip_bulk, block,
                     nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& ceramic_unit_row() {
  return material::unit_row<run_material_ceramic, material_type_ceramic, false, true>();
}

void install_ceramic_unit() { set_material_unit_row(material_type_ceramic, &ceramic_unit_row()); }
