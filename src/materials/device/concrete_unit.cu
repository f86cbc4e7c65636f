// The device units of material types 34 and 51 (concrete_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/concrete_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(ConcreteUnitBlock, constMatConcrete);

__global__ void kernel_mat_concrete(const int32_t* elem_fail, const double* strain,
                                    const double* strain_inc, double* stress, double* history,
                                    double* bulk, double* filter, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const ConcreteUnitBlock& c = constMatConcrete;
  const concrete::PointResult r =
      concrete::point_update(c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
                             history + i * concrete::history_length, c.time_step, c.sim_time);
  bulk[i] = r.bulk;
  // The host's element value stays 0 while the filter does not run.
  filter[i] = r.filtered ? r.filter : 0.0;
}

}  // namespace material

namespace {

constexpr uint32_t concrete_block_threads = 192;

}  // namespace

void launch_mat_concrete(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                         double* stress, double* history, double* bulk, double* filter,
                         const ConcreteUnitBlock& block, uint64_t nip, uint64_t n,
                         cudaStream_t stream) {
  material::upload_unit_block(material::constMatConcrete, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_concrete>(
      "kernel_mat_concrete", __FILE__, __LINE__, blocks_for(n, concrete_block_threads),
      concrete_block_threads, stream, elem_fail, strain, strain_inc, stress, history, bulk, filter,
      nip, n);
}

namespace {

// The driver of both concretes: the same kernel, the point constants of
// type 34 or of type 51 (power-law rate terms, its tensile damage and
// search limits).
template <bool Revision>
cudaError_t run_concrete_unit(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                              cudaStream_t stream) {
  ConcreteUnitBlock block;
  block.point = concrete::point_constants(a.mat_parm, Revision);
  block.time_step = v.time_step;
  block.sim_time = v.sim_time;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  const uint64_t type = Revision ? material_type_concrete_2018 : material_type_concrete;
  launch_mat_concrete(a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, a.ip_bulk,
                      a.ip_work_d, block, nip, n, stream);
  if (a.ip_plastic_strain != nullptr)
    launch_mat_extract_eps(a.ip_plastic_strain, a.history, n, type, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr)
    launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (rounded_setting(a.mat_parm[slot_erosion_flag - 1]) > 0)
    launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  launch_mat_stiff_max(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

}  // namespace

cudaError_t run_material_concrete(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                  cudaStream_t stream) {
  return run_concrete_unit<false>(a, v, stream);
}

cudaError_t run_material_concrete_2018(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                       cudaStream_t stream) {
  return run_concrete_unit<true>(a, v, stream);
}

const MaterialUnitRow& concrete_unit_row() {
  return material::unit_row<run_material_concrete, material_type_concrete, false, false>();
}

void install_concrete_unit() {
  set_material_unit_row(material_type_concrete, &concrete_unit_row());
}

const MaterialUnitRow& concrete_2018_unit_row() {
  return material::unit_row<run_material_concrete_2018, material_type_concrete_2018, false, false>();
}

void install_concrete_2018_unit() {
  set_material_unit_row(material_type_concrete_2018, &concrete_2018_unit_row());
}
