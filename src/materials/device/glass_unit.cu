// The device unit of material type 47 (glass_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/glass_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(GlassUnitBlock, constMatGlass);

__global__ void kernel_mat_glass(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                                 double* stress, double* history, double* decay, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const GlassUnitBlock& c = constMatGlass;
  double k4 = 0.0;
  glass::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                      history + i * glass::history_length, c.time_step, k4);
  decay[i] = k4;
}

// The host stores the element's k4 as its points leave it: the last
// point's value (every point of the element gives the same).
__global__ void kernel_glass_stiffness(const int32_t* elem_fail, const double* decay, double* elem_stiffness,
                                       uint64_t nip, uint64_t elements) {
  const uint64_t e = unit_point_index();
  if (e >= elements || elem_fail[e] > 0) return;
  elem_stiffness[6 * e + 3] = decay[(e + 1) * nip - 1];
}

}  // namespace material

namespace {

constexpr uint32_t glass_block_threads = 192;

}  // namespace

void launch_mat_glass(const int32_t* elem_fail, const double* strain, const double* strain_inc, double* stress,
                      double* history, double* decay, double* elem_stiffness, const GlassUnitBlock& block,
                      uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatGlass, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_glass>("kernel_mat_glass", __FILE__, __LINE__, blocks_for(n, glass_block_threads),
                                             glass_block_threads, stream, elem_fail, strain, strain_inc, stress,
                                             history, decay, nip, n);
  const uint64_t elements = n / nip;
  launch_checked<material::kernel_glass_stiffness>("kernel_glass_stiffness", __FILE__, __LINE__,
                                                   blocks_for(elements, glass_block_threads), glass_block_threads,
                                                   stream, elem_fail, decay, elem_stiffness, nip, elements);
}

cudaError_t run_material_glass(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  GlassUnitBlock block;
  block.point = glass::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_glass(a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, a.ip_work_d, a.elem_stiffness, block,
                   nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr)
    launch_mat_extract_damage(a.ip_damage, a.history, n, material_type_glass, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& glass_unit_row() {
  return material::unit_row<run_material_glass, material_type_glass, false, false>();
}

void install_glass_unit() { set_material_unit_row(material_type_glass, &glass_unit_row()); }
