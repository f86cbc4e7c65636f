// The device unit of material type 44 (fabric_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/fabric_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(FabricUnitBlock, constMatFabric);

template <int32_t N>
__global__ void kernel_mat_fabric(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                  const double* strain_inc, const double* stretch, const double* volume,
                                  double* stress, double* history, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const FabricUnitBlock& c = constMatFabric;
  const bool failed = fabric::point_update<N>(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                                              history + i * fabric::history_length, volume[i], stretch + 6 * i,
                                              c.time_step, c.sim_time);
  ip_fail[i] = failed ? 1 : 0;
}

}  // namespace material

namespace {

constexpr uint32_t fabric_block_threads = 128;

template <int32_t N>
void launch_fabric_instance(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                            const double* strain_inc, const double* stretch, const double* volume, double* stress,
                            double* history, uint64_t nip, uint64_t n, cudaStream_t stream) {
  launch_checked<material::kernel_mat_fabric<N>>("kernel_mat_fabric", __FILE__, __LINE__,
                                                 blocks_for(n, fabric_block_threads), fabric_block_threads, stream,
                                                 ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress,
                                                 history, nip, n);
}

}  // namespace

void launch_mat_fabric(int32_t* ip_fail, const int32_t* elem_fail, const double* strain, const double* strain_inc,
                       const double* stretch, const double* volume, double* stress, double* history,
                       const FabricUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatFabric, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  switch (block.point.highest) {
    case 0:
      launch_fabric_instance<0>(ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress, history, nip, n,
                                stream);
      break;
    case 1:
      launch_fabric_instance<1>(ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress, history, nip, n,
                                stream);
      break;
    case 2:
      launch_fabric_instance<2>(ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress, history, nip, n,
                                stream);
      break;
    case 3:
      launch_fabric_instance<3>(ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress, history, nip, n,
                                stream);
      break;
    default:
      launch_fabric_instance<4>(ip_fail, elem_fail, strain, strain_inc, stretch, volume, stress, history, nip, n,
                                stream);
      break;
  }
}

cudaError_t run_material_fabric(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  FabricUnitBlock block;
  block.point = fabric::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  block.sim_time = v.sim_time;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_fabric;
  launch_mat_fabric(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stretch, a.volume, a.stress, a.history, block,
                    nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  if (a.ip_plastic_strain != nullptr) launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& fabric_unit_row() {
  return material::unit_row<run_material_fabric, material_type_fabric, false, false>();
}

void install_fabric_unit() { set_material_unit_row(material_type_fabric, &fabric_unit_row()); }
