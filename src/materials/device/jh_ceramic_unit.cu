// The device unit of material type 20 (jh_ceramic_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(JhCeramicUnitBlock, constMatJhCeramic);

__global__ void kernel_mat_jh_ceramic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain_inc,
                                      double* stress, double* history, const double* volume,
                                      const double* volume0, double* tangent, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const JhCeramicUnitBlock& c = constMatJhCeramic;
  double k = 0.0;
  const bool fails = jh_ceramic::point_update(c.point, strain_inc + 6 * i, stress + 6 * i,
                                              history + i * jh_ceramic::history_length, volume[i], volume0[i],
                                              c.time_step, k);
  tangent[i] = k;
  if (fails) ip_fail[i] = 1;
}

// The host fails an element at the first of its points to fail: every live
// element with a failed point gets the unit's failure code (one thread an
// element, so the result does not depend on the order of the points).
__global__ void kernel_jh_ceramic_fail_elements(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip,
                                                uint64_t elements) {
  const uint64_t e = unit_point_index();
  if (e >= elements || elem_fail[e] > 0) return;
  for (uint64_t k = 0; k < nip; ++k)
    if (ip_fail[e * nip + k] != 0) {
      elem_fail[e] = unit_failure_code;
      return;
    }
}

}  // namespace material

namespace {

constexpr uint32_t jh_ceramic_block_threads = 256;

}  // namespace

void launch_mat_jh_ceramic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain_inc, double* stress,
                           double* history, const double* volume, const double* volume0, double* tangent,
                           const JhCeramicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatJhCeramic, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_jh_ceramic>("kernel_mat_jh_ceramic", __FILE__, __LINE__,
                                                  blocks_for(n, jh_ceramic_block_threads), jh_ceramic_block_threads,
                                                  stream, ip_fail, elem_fail, strain_inc, stress, history, volume,
                                                  volume0, tangent, nip, n);
}

cudaError_t run_material_jh_ceramic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                    cudaStream_t stream) {
  JhCeramicUnitBlock block;
  block.point = jh_ceramic::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element, type = material_type_jh_ceramic;
  launch_mat_jh_ceramic(a.ip_fail, a.elem_fail, a.strain_inc, a.stress, a.history, a.volume, a.volume0, a.ip_bulk,
                        block, nip, n, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (a.ip_plastic_strain != nullptr) launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  if (block.point.erode == 1) launch_fail_elements_with_failed_point(a.ip_fail, a.elem_fail, nip, n, stream);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

void launch_fail_elements_with_failed_point(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip,
                                            uint64_t n, cudaStream_t stream) {
  if (n == 0 || nip == 0) return;
  const uint64_t elements = n / nip;
  launch_checked<material::kernel_jh_ceramic_fail_elements>(
      "kernel_jh_ceramic_fail_elements", __FILE__, __LINE__, blocks_for(elements, jh_ceramic_block_threads),
      jh_ceramic_block_threads, stream, ip_fail, elem_fail, nip, elements);
}

const MaterialUnitRow& jh_ceramic_unit_row() {
  return material::unit_row<run_material_jh_ceramic, material_type_jh_ceramic, false, false>();
}

void install_jh_ceramic_unit() { set_material_unit_row(material_type_jh_ceramic, &jh_ceramic_unit_row()); }
