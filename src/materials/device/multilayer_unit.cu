// The device unit of material type 26 (multilayer_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/multilayer_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(MultilayerUnitBlock, constMatMLOrtho);

__global__ void kernel_mat_ml_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress,
                                          const double* strain, const double* strain_inc, double* history,
                                          uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const MultilayerUnitBlock& c = constMatMLOrtho;
  const bool failed =
      multilayer::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                               history + i * multilayer::history_length, c.time_step, c.time_step > 1e-20);
  ip_fail[i] = failed ? 1 : 0;
}

}  // namespace material

namespace {

constexpr uint32_t multilayer_block_threads = 192;

}  // namespace

void launch_mat_ml_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress, const double* strain,
                               const double* strain_inc, double* history, const MultilayerUnitBlock& block,
                               uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatMLOrtho, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_ml_orthotropic>("kernel_mat_ml_orthotropic", __FILE__, __LINE__,
                                                      blocks_for(n, multilayer_block_threads),
                                                      multilayer_block_threads, stream, ip_fail, elem_fail, stress,
                                                      strain, strain_inc, history, nip, n);
}

cudaError_t run_material_ml_orthotropic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                        cudaStream_t stream) {
  MultilayerUnitBlock block;
  block.point = multilayer::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_multilayer;
  launch_mat_ml_orthotropic(a.ip_fail, a.elem_fail, a.stress, a.strain, a.strain_inc, a.history, block, nip, n,
                            stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (block.point.erode > 0) launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  return cudaGetLastError();
}

const MaterialUnitRow& multilayer_unit_row() {
  return material::unit_row<run_material_ml_orthotropic, material_type_multilayer, false, false>();
}

void install_multilayer_unit() { set_material_unit_row(material_type_multilayer, &multilayer_unit_row()); }
