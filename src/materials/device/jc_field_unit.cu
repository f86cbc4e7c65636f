// The device unit of material type 29 (jc_field_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/jc_field_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(JcFieldUnitBlock, constMatJcField);

__global__ void kernel_mat_jc_field(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                    const double* strain_inc, double* stress, double* history, uint64_t nip,
                                    uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const JcFieldUnitBlock& c = constMatJcField;
  if (jc_field::point_update(strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                             history + i * jc_field::history_length, c.erosion_flag, c.time_step))
    ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t jc_field_block_threads = 256;

}  // namespace

void launch_mat_jc_field(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                         const double* strain_inc, double* stress, double* history,
                         const JcFieldUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatJcField, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_jc_field>("kernel_mat_jc_field", __FILE__, __LINE__,
                                                blocks_for(n, jc_field_block_threads), jc_field_block_threads,
                                                stream, ip_fail, elem_fail, strain, strain_inc, stress, history,
                                                nip, n);
}

cudaError_t run_material_jc_field(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                  cudaStream_t stream) {
  JcFieldUnitBlock block;
  block.erosion_flag = rounded_setting(a.mat_parm[slot_erosion_flag - 1]);
  block.time_step = v.time_step;
  return material::run_unit_steps(a, v, stream, material_type_jc_field, block.erosion_flag, true, [&] {
    launch_mat_jc_field(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, block,
                        v.ips_per_element, v.ip_count, stream);
  });
}

const MaterialUnitRow& jc_field_unit_row() {
  return material::unit_row<run_material_jc_field, material_type_jc_field, false, false>();
}

void install_jc_field_unit() { set_material_unit_row(material_type_jc_field, &jc_field_unit_row()); }
