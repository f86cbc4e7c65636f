// The device unit of material type 42 (hoek_brown_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/hoek_brown_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(HoekBrownUnitBlock, constMatHoekBrown);

__global__ void kernel_mat_hoek_brown(const int32_t* elem_fail, const double* strain,
                                      const double* strain_inc, double* stress, double* history,
                                      uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const HoekBrownUnitBlock& c = constMatHoekBrown;
  hoek_brown::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                           history + i * hoek_brown::history_length);
}

}  // namespace material

uint32_t hoek_brown_block_threads(uint64_t n, uint64_t limit) {
  for (const uint32_t threads : {64u, 128u, 256u, 512u})
    if (n < threads * limit) return threads;
  return 1024;
}

void launch_mat_hoek_brown(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                           double* stress, double* history, const HoekBrownUnitBlock& block,
                           uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatHoekBrown, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  const uint32_t threads = hoek_brown_block_threads(n, static_cast<uint64_t>(device_grid_limit()));
  launch_checked<material::kernel_mat_hoek_brown>("kernel_mat_hoek_brown", __FILE__, __LINE__,
                                                  blocks_for(n, threads), threads, stream, elem_fail,
                                                  strain, strain_inc, stress, history, nip, n);
}

cudaError_t run_material_hoek_brown(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                    cudaStream_t stream) {
  HoekBrownUnitBlock block;
  block.point = hoek_brown::point_constants(a.mat_parm);
  launch_mat_hoek_brown(a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, block,
                        v.ips_per_element, v.ip_count, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& hoek_brown_unit_row() {
  return material::unit_row<run_material_hoek_brown, material_type_hoek_brown, false, false>();
}

void install_hoek_brown_unit() {
  set_material_unit_row(material_type_hoek_brown, &hoek_brown_unit_row());
}
